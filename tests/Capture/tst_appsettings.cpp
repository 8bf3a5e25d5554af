#include "Capture/AppSettings.h"
#include "Platform/Defaults/UserDefaults.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

using Value = UserDefaults::Value;
Q_DECLARE_METATYPE(Value)

namespace {
struct Accessor {
    QString key;
    std::function<QVariant()> read;
};
}
Q_DECLARE_METATYPE(Accessor)

class AppSettingsTest : public QObject
{
    Q_OBJECT

    UserDefaults &defaults() { return UserDefaults::standard(); }

private slots:
    void init()
    {
        QDir(QFileInfo(UserDefaults::standardFilePath()).absolutePath()).removeRecursively();
        defaults().reload();
    }

    void readRules_data()
    {
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<Value>("stored");
        QTest::addColumn<QVariant>("expected");

        const auto count = Accessor{AppSettings::Keys::copyHistoryCount, [] { return QVariant(AppSettings::copyHistoryCount()); }};
        QTest::newRow("count absent") << count << Value() << QVariant(qint64(15));
        QTest::newRow("count 40") << count << Value(qint64(40)) << QVariant(qint64(40));
        QTest::newRow("count 0 kept") << count << Value(qint64(0)) << QVariant(qint64(0));
        QTest::newRow("count string 20") << count << Value(QStringLiteral("20")) << QVariant(qint64(15));
        QTest::newRow("count real 20.5") << count << Value(20.5) << QVariant(qint64(15));
        QTest::newRow("count bool") << count << Value(true) << QVariant(qint64(15));

        const struct {
            const char *name;
            QString key;
            bool fallback;
            bool (*read)();
        } booleans[] = {
            {"updates", AppSettings::Keys::checkForAutomaticUpdates, true, AppSettings::checkForAutomaticUpdates},
            {"qr", AppSettings::Keys::isQRDetectionEnabled, true, AppSettings::isQRDetectionEnabled},
            {"capture sound", AppSettings::Keys::captureSound, true, AppSettings::captureSound},
            {"copy sound", AppSettings::Keys::playSoundOnCopy, true, AppSettings::playSoundOnCopy},
            {"notices", AppSettings::Keys::captureSuccessNotification, true, AppSettings::captureSuccessNotification},
            {"clear on quit", AppSettings::Keys::clearHistoryOnQuit, false, AppSettings::clearHistoryOnQuit},
            {"open at login", AppSettings::Keys::openAtLogin, false, AppSettings::openAtLogin},
            {"line breaks", AppSettings::Keys::keepLineBreaks, true, AppSettings::keepLineBreaks},
            {"open urls", AppSettings::Keys::openURLFromCopied, false, AppSettings::openURLFromCopied},
        };
        for (const auto &b : booleans) {
            const Accessor a{b.key, [read = b.read] { return QVariant(read()); }};
            const QByteArray n(b.name);
            QTest::newRow(n + " absent") << a << Value() << QVariant(b.fallback);
            QTest::newRow(n + " opposite kept") << a << Value(!b.fallback) << QVariant(!b.fallback);
            QTest::newRow(n + " same") << a << Value(b.fallback) << QVariant(b.fallback);
            QTest::newRow(n + " integer") << a << Value(qint64(!b.fallback)) << QVariant(b.fallback);
            QTest::newRow(n + " string") << a << Value(QStringLiteral("false")) << QVariant(b.fallback);
            QTest::newRow(n + " date") << a << Value(QDateTime::currentDateTimeUtc()) << QVariant(b.fallback);
        }

        const auto format = Accessor{AppSettings::Keys::tableCopyFormat,
                                     [] { return QVariant(AppSettings::tableCopyFormat().rawValue()); }};
        QTest::newRow("format absent") << format << Value() << QVariant(QStringLiteral("richTable"));
        QTest::newRow("format htmlSource") << format << Value(QStringLiteral("htmlSource")) << QVariant(QStringLiteral("htmlSource"));
        QTest::newRow("format html") << format << Value(QStringLiteral("html")) << QVariant(QStringLiteral("richTable"));
        QTest::newRow("format HTML") << format << Value(QStringLiteral("HTML")) << QVariant(QStringLiteral("richTable"));
        QTest::newRow("format empty") << format << Value(QString()) << QVariant(QStringLiteral("richTable"));
        QTest::newRow("format word") << format << Value(QStringLiteral("excel")) << QVariant(QStringLiteral("richTable"));
        QTest::newRow("format csv") << format << Value(QStringLiteral("csv")) << QVariant(QStringLiteral("csv"));
        QTest::newRow("format markdown") << format << Value(QStringLiteral("markdown")) << QVariant(QStringLiteral("markdown"));
        QTest::newRow("format number") << format << Value(qint64(3)) << QVariant(QStringLiteral("richTable"));
    }

    void readRules()
    {
        QFETCH(Accessor, accessor);
        QFETCH(Value, stored);
        QFETCH(QVariant, expected);
        if (!std::holds_alternative<std::monostate>(stored))
            QVERIFY(defaults().set(accessor.key, stored));
        QCOMPARE(accessor.read(), expected);
        // Read from the file as a fresh process would.
        defaults().reload();
        QCOMPARE(accessor.read(), expected);
    }

    void tableFormatSetterStoresRawValues()
    {
        for (TableCopyFormat format : TableCopyFormat::allCases()) {
            AppSettings::setTableCopyFormat(format);
            QCOMPARE(std::get<QString>(defaults().value(AppSettings::Keys::tableCopyFormat)), format.rawValue());
            QCOMPARE(AppSettings::tableCopyFormat(), format);
        }
        AppSettings::setTableCopyFormat(TableCopyFormat::html);
        QCOMPARE(std::get<QString>(defaults().value(AppSettings::Keys::tableCopyFormat)), QStringLiteral("htmlSource"));
    }

    void onboardingMigration_data()
    {
        QTest::addColumn<Value>("shown");
        QTest::addColumn<Value>("legacy");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both absent") << Value() << Value() << false;
        QTest::newRow("legacy true") << Value() << Value(true) << true;
        QTest::newRow("legacy false") << Value() << Value(false) << false;
        QTest::newRow("shown wins over legacy") << Value(false) << Value(true) << false;
        QTest::newRow("shown true") << Value(true) << Value() << true;
    }

    void onboardingMigration()
    {
        QFETCH(Value, shown);
        QFETCH(Value, legacy);
        QFETCH(bool, expected);
        if (!std::holds_alternative<std::monostate>(shown))
            defaults().set(AppSettings::Keys::onboardingShown, shown);
        if (!std::holds_alternative<std::monostate>(legacy))
            defaults().set(AppSettings::Keys::clearHistoryAlertDoNotShowAgain, legacy);
        QCOMPARE(AppSettings::onboardingShown(), expected);
        // The value is stored, so later reads no longer consult the legacy key.
        QCOMPARE(std::get<bool>(defaults().value(AppSettings::Keys::onboardingShown)), expected);
        defaults().set(AppSettings::Keys::clearHistoryAlertDoNotShowAgain, Value(!expected));
        QCOMPARE(AppSettings::onboardingShown(), expected);
    }

    void brokenFileReadsDefaultsAndIsKept()
    {
        const QByteArray broken = "{\"CopyHistoryCountKey\": {\"integer\": 3}, oops";
        QDir().mkpath(QFileInfo(UserDefaults::standardFilePath()).absolutePath());
        QFile f(UserDefaults::standardFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
        f.close();
        defaults().reload();
        QCOMPARE(AppSettings::copyHistoryCount(), qint64(15));
        QDir dir(QFileInfo(UserDefaults::standardFilePath()).absolutePath());
        const QStringList aside = dir.entryList({QStringLiteral("defaults.json.broken-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
    }
};

SCRIVO_TEST_MAIN(AppSettingsTest)
#include "tst_appsettings.moc"
