/*
 * Checks how settings are read from the stored defaults: absent or wrongly typed entries give the
 * fallback, an older flag is carried over to the onboarding flag, and damaged data is not lost.
 * The tests share the one standard store, so its folder is deleted and the store reloaded before
 * each run. Values go in either through the store or as raw JSON written straight to its file, and
 * come back through AppSettings. After a direct write to the file, reload() has to come before the
 * read, or the store would not see the change.
 */
#include "Capture/AppSettings.h"
#include "Platform/Defaults/UserDefaults.h"

#include "RawDefaults.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>
#include <limits>

using Value = UserDefaults::Value;
// Test data columns carry values as QVariant, which needs this declaration for a custom type such
// as this variant.
Q_DECLARE_METATYPE(Value)

namespace {
// Pairs a key with a reader that returns a QVariant, so one test body can check integer, boolean
// and string settings alike.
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
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // what an earlier one stored.
    void init()
    {
        // Removes the whole folder and not just the file, so broken files set aside earlier go
        // too.
        QDir(QFileInfo(UserDefaults::standardFilePath()).absolutePath()).removeRecursively();
        // The store lives as long as the process, so it must be told to read again after its file
        // has gone.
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
        // Zero is a real choice and must not be mistaken for a missing value.
        QTest::newRow("count 0 kept") << count << Value(qint64(0)) << QVariant(qint64(0));
        // Values are not converted between types: the text "20", the real 20.5 and true all give
        // the default of 15.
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
            // Copies the function pointer into the lambda. The table and the loop variable are
            // gone by the time the test body calls it.
            const Accessor a{b.key, [read = b.read] { return QVariant(read()); }};
            const QByteArray n(b.name);
            QTest::newRow(n + " absent") << a << Value() << QVariant(b.fallback);
            // Only a stored value can give this result, so the row proves that the entry is read
            // and not just the fallback.
            QTest::newRow(n + " opposite kept") << a << Value(!b.fallback) << QVariant(!b.fallback);
            QTest::newRow(n + " same") << a << Value(b.fallback) << QVariant(b.fallback);
            // Stores the opposite of the fallback as a number, 0 where the default is true and 1
            // where it is false. A reader that turned numbers into booleans would return the wrong
            // answer here.
            QTest::newRow(n + " integer") << a << Value(qint64(!b.fallback)) << QVariant(b.fallback);
            QTest::newRow(n + " string") << a << Value(QStringLiteral("false")) << QVariant(b.fallback);
            QTest::newRow(n + " date") << a << Value(QDateTime::currentDateTimeUtc()) << QVariant(b.fallback);
        }

        const auto format = Accessor{AppSettings::Keys::tableCopyFormat,
                                     [] { return QVariant(AppSettings::tableCopyFormat().rawValue()); }};
        QTest::newRow("format absent") << format << Value() << QVariant(QStringLiteral("richTable"));
        QTest::newRow("format htmlSource") << format << Value(QStringLiteral("htmlSource")) << QVariant(QStringLiteral("htmlSource"));
        // The stored name of this format is "htmlSource", so "html" counts as unknown and gives
        // richTable. Matching is exact, so capitals do not help either.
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
        // An empty variant stands for an absent entry: nothing is written and the key stays
        // missing.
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
            // Looks at the stored entry itself, since a setter and getter that shared a mistake
            // would still agree with each other. std::get throws if the entry is not a string.
            QCOMPARE(std::get<QString>(defaults().value(AppSettings::Keys::tableCopyFormat)), format.rawValue());
            QCOMPARE(AppSettings::tableCopyFormat(), format);
        }
        // Spells out one stored name. The loop compares against rawValue() and so would not notice
        // if that name changed and existing files stopped matching.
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
        // An entry under the new key decides even when it is false; the legacy flag counts only if
        // that entry is absent.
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
        // This first read does the migration, so it must come before the check of the stored
        // entry. With both keys absent it stores false.
        QCOMPARE(AppSettings::onboardingShown(), expected);
        // The value is stored, so later reads no longer consult the legacy key.
        QCOMPARE(std::get<bool>(defaults().value(AppSettings::Keys::onboardingShown)), expected);
        // Turns the legacy flag against the expected answer. In the row "legacy true" it becomes
        // false, and the setting must still read true.
        defaults().set(AppSettings::Keys::clearHistoryAlertDoNotShowAgain, Value(!expected));
        QCOMPARE(AppSettings::onboardingShown(), expected);
    }

    // Entries as another program or an older version might leave them.
    void entriesTheStoreCannotRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("beyond the 64-bit range") << QByteArray(R"({"integer": 1e30})") << qint64(15);
        // This is 2^63, while the largest qint64 is 2^63 - 1. The entry is rejected, not clamped
        // to the limit.
        QTest::newRow("one past the largest") << QByteArray(R"({"integer": 9223372036854775808})") << qint64(15);
        QTest::newRow("far below the range") << QByteArray(R"({"integer": -1e30})") << qint64(15);
        // A double cannot hold this number and would round it up to 2^63, so the row passes only
        // if the digits are read as an integer.
        QTest::newRow("the largest") << QByteArray(R"({"integer": 9223372036854775807})")
                                     << std::numeric_limits<qint64>::max();
        // The negative side reaches one further than the positive side, so -2^63 is still valid.
        QTest::newRow("the smallest") << QByteArray(R"({"integer": -9223372036854775808})")
                                      << std::numeric_limits<qint64>::min();
        // The notation does not matter under the integer tag: 2e1 is the whole number 20 and is
        // accepted.
        QTest::newRow("written as a real") << QByteArray(R"({"integer": 2e1})") << qint64(20);
        QTest::newRow("a string under integer") << QByteArray(R"({"integer": "20"})") << qint64(15);
        QTest::newRow("an unknown type") << QByteArray(R"({"colour": 20})") << qint64(15);
        // Without the object that names its type, even a plain 20 is not a valid entry.
        QTest::newRow("a bare number") << QByteArray("20") << qint64(15);
    }

    void entriesTheStoreCannotRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        // Writes the JSON directly into the file, because the store's own setters take typed
        // values and could not produce these entries.
        QVERIFY(RawDefaults::writeEntry(UserDefaults::standardFilePath(), AppSettings::Keys::copyHistoryCount, json));
        defaults().reload();
        QCOMPARE(AppSettings::copyHistoryCount(), expected);
    }

    // A value the store cannot read is the answer (false), and stays as it was.
    void onboardingMigrationKeepsWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("a string under bool") << QByteArray(R"({"bool": "yes"})");
        QTest::newRow("an unknown type") << QByteArray(R"({"flag": true})");
        QTest::newRow("a bare boolean") << QByteArray("true");
    }

    void onboardingMigrationKeepsWhatItCannotRead()
    {
        QFETCH(QByteArray, json);
        const QString file = UserDefaults::standardFilePath();
        // With the legacy flag true, a migration would answer true. The expected false therefore
        // shows that an unreadable entry is not treated as an absent one.
        QVERIFY(defaults().setBool(AppSettings::Keys::clearHistoryAlertDoNotShowAgain, true));
        QVERIFY(RawDefaults::writeEntry(file, AppSettings::Keys::onboardingShown, json));
        // Taken back through the same helper used later, so the comparison does not depend on how
        // the file lays out its JSON.
        const QByteArray stored = RawDefaults::entry(file, AppSettings::Keys::onboardingShown);
        defaults().reload();
        QCOMPARE(AppSettings::onboardingShown(), false);
        // Reading the setting must not write its answer over the entry.
        QCOMPARE(RawDefaults::entry(file, AppSettings::Keys::onboardingShown), stored);
        // Repeats the check from the file, as at a second start of the program.
        defaults().reload();
        QCOMPARE(AppSettings::onboardingShown(), false);
        QCOMPARE(RawDefaults::entry(file, AppSettings::Keys::onboardingShown), stored);
    }

    void brokenFileReadsDefaultsAndIsKept()
    {
        // The first entry is complete and holds 3, but the file as a whole is not valid JSON, so
        // the count must be 15 and not 3.
        const QByteArray broken = "{\"CopyHistoryCountKey\": {\"integer\": 3}, oops";
        // The folder was removed before the test, and QFile does not create missing folders.
        QDir().mkpath(QFileInfo(UserDefaults::standardFilePath()).absolutePath());
        QFile f(UserDefaults::standardFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
        // Closing flushes the bytes to disk, so the reload below sees the whole text.
        f.close();
        defaults().reload();
        QCOMPARE(AppSettings::copyHistoryCount(), qint64(15));
        QDir dir(QFileInfo(UserDefaults::standardFilePath()).absolutePath());
        const QStringList aside = dir.entryList({QStringLiteral("defaults.json.broken-*")});
        // The file is set aside once, and its bytes must be unchanged so that its contents can
        // still be recovered.
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
    }
};

SCRIVO_TEST_MAIN(AppSettingsTest)
#include "tst_appsettings.moc"
