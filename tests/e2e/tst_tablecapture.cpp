// SCRIVO_TEST_NEEDS_DISPLAY: the real application, pressed with xdotool, read back with xclip.
#include "Capture/AppSettings.h"
#include "Capture/ScrivoTable.h"
#include "History/HistoryStore.h"
#include "Platform/Defaults/UserDefaults.h"

#include "DesktopTools.h"
#include "RawStore.h"
#include "RuledTableImage.h"
#include "ScrivoProcess.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString captureTableKeys = QStringLiteral("shift+super+1");
const QString successNotice = QStringLiteral("Table Captured");

const QList<QStringList> kCities = {
    {"City", "Country", "Code"},
    {"Paris", "France", "33"},
    {"Berlin", "Germany", "49"},
    {"Madrid", "Spain", "34"},
};
const QString kCitiesTitle = QStringLiteral("Table · 4 × 3 · City, Country, Code");

ScrivoTable cities()
{
    ScrivoTable table;
    for (const QStringList &row : kCities) {
        QList<ScrivoTableCell> cells;
        for (const QString &text : row)
            cells.append({text, 1, 1});
        table.rows.append(cells);
    }
    return table;
}

// The region picker's stand-in: it hands over region.png as the picked
// region. While the file "hold" exists it waits, as a user still choosing.
const char *pickerScript = R"(#!/bin/sh
for out; do :; done
if [ -e "$SCRIVO_E2E_DIR/hold" ]; then
  touch "$SCRIVO_E2E_DIR/holding"
  while [ -e "$SCRIVO_E2E_DIR/hold" ]; do sleep 0.05; done
fi
cp "$SCRIVO_E2E_DIR/region.png" "$out"
)";

// Oldest first.
QStringList storedTitles()
{
    if (!QFile::exists(HistoryStore::defaultPath()))
        return {};
    return RawStore(HistoryStore::defaultPath()).titles();
}

}

class TableCaptureTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString file(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<ScrivoProcess> startScrivo()
    {
        QProcessEnvironment added;
        added.insert(QStringLiteral("SCRIVO_SCREENCAPTURE"), file(QStringLiteral("picker")));
        added.insert(QStringLiteral("SCRIVO_E2E_DIR"), m_dir->path());
        auto scrivo = std::make_unique<ScrivoProcess>(added);
        if (!scrivo->start())
            return nullptr;
        return scrivo;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QFile picker(file(QStringLiteral("picker")));
        QVERIFY(picker.open(QIODevice::WriteOnly));
        picker.write(pickerScript);
        picker.close();
        QVERIFY(picker.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(RuledTableImage::draw(kCities).save(file(QStringLiteral("region.png"))));
        ScrivoProcess::resetSettingsAndHistory();
    }

    void shortcutCopiesTheTable_data()
    {
        QTest::addColumn<QString>("stored"); // null: nothing stored
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("plainText");

        const QString tableJSON = QStringLiteral("com.halvern.scrivo.table-json");
        QTest::newRow("rich table, nothing stored")
            << QString() << QStringList{tableJSON, "text/html", "text/rtf", "text/tab-separated-values"}
            << QStringLiteral("City\tCountry\tCode\nParis\tFrance\t33\nBerlin\tGermany\t49\nMadrid\tSpain\t34");
        QTest::newRow("CSV") << QStringLiteral("csv") << QStringList{tableJSON, "text/csv"}
                             << QStringLiteral("City,Country,Code\nParis,France,33\nBerlin,Germany,49\nMadrid,Spain,34");
    }

    // Capture Table puts the table on the clipboard in the stored format and
    // into the history; its text is not recorded again as a copied text.
    void shortcutCopiesTheTable()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, types);
        QFETCH(QString, plainText);
        if (!stored.isNull())
            QVERIFY(UserDefaults::standard().setString(AppSettings::Keys::tableCopyFormat, stored));

        auto scrivo = startScrivo();
        QVERIFY(scrivo);

        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), captureTableKeys}));
        QVERIFY(scrivo->waitForLine(QStringLiteral("Notice: ") + successNotice));
        QTRY_VERIFY_WITH_TIMEOUT(DesktopTools::hasVisibleWindow(successNotice), 60000);

        const QStringList offered = DesktopTools::clipboardText(QStringLiteral("TARGETS")).split(QLatin1Char('\n'));
        for (const QString &type : types)
            QVERIFY2(offered.contains(type), qPrintable(type + QStringLiteral(" in ") + offered.join(QLatin1Char(' '))));
        QCOMPARE(DesktopTools::clipboardText(), plainText);
        QCOMPARE(DesktopTools::clipboardText(types.last()), plainText);
        QCOMPARE(ScrivoTable::decode(DesktopTools::clipboardText(types.first()).toUtf8()),
                 std::optional<ScrivoTable>(cities()));
        QCOMPARE(storedTitles(), QStringList{kCitiesTitle});

        // The table's text offered again by another program is still the
        // table's own: once Scrivo has read it, it is not in the history.
        QVERIFY(DesktopTools::copyReadOnce(plainText));
        QVERIFY(DesktopTools::copyReadOnce(QStringLiteral("copied afterwards")));
        QTRY_COMPARE_WITH_TIMEOUT(storedTitles().size(), 2, 60000);
        QCOMPARE(storedTitles(), (QStringList{kCitiesTitle, "copied afterwards"}));
        QVERIFY(scrivo->stop());
    }

    // Quitting while the user is still choosing ends the picker, and Scrivo
    // ends cleanly without waiting for the choice.
    void quitWhileChoosing()
    {
        QFile hold(file(QStringLiteral("hold")));
        QVERIFY(hold.open(QIODevice::WriteOnly));
        hold.close();
        auto scrivo = startScrivo();
        QVERIFY(scrivo);

        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), captureTableKeys}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file(QStringLiteral("holding"))), 60000);
        QVERIFY(scrivo->stop());
        QVERIFY(hold.exists());
        QCOMPARE(storedTitles(), QStringList());
    }
};

SCRIVO_TEST_MAIN(TableCaptureTest)
#include "tst_tablecapture.moc"
