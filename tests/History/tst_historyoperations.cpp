// SCRIVO_TEST_NEEDS_DISPLAY: the clipboard is read back by xclip from another process.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "History/SBMItem.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include "RawStore.h"
#include "StdoutCapture.h"
#include "DesktopTools.h"
#include "HistoryTestTools.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Drives saving, deleting and clearing through AppDelegate, with a new delegate and store file for
// each test. Results are checked in three places: the working set through history(), the file
// through RawStore, and the clipboard through DesktopTools.
class HistoryOperationsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<AppDelegate> m_delegate;

    // fetchAll() without a store reads the history of the current delegate, so m_delegate must
    // exist when this is called.
    QStringList history() { return HistoryTestTools::titlesOf(SBMItem::fetchAll()); }

    // Saves e1 first, so e1 is the oldest and the highest number comes first in the listing.
    void saveNumbered(int count)
    {
        for (int i = 1; i <= count; ++i)
            m_delegate->saveItem(QStringLiteral("e%1").arg(i));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite"));
        // Removes a limit left by an earlier test or data row, so each one starts with the default
        // of 15.
        UserDefaults::standard().remove(AppSettings::Keys::copyHistoryCount);
        m_delegate = std::make_unique<AppDelegate>(m_path);
    }

    void cleanup()
    {
        // The delegate has to go before the next init() replaces m_dir, which deletes the folder
        // its store lies in.
        m_delegate.reset();
    }

    void savesNewestFirstAndTrims_data()
    {
        // An invalid QVariant means that the setting is not written at all, which differs from the
        // row that writes 0.
        QTest::addColumn<QVariant>("limit");
        QTest::addColumn<int>("existing");
        QTest::addColumn<QStringList>("expected");

        QStringList fifteen{QStringLiteral("new")};
        // "new" followed by e15 down to e2 makes fifteen titles; e1 is the sixteenth and is
        // dropped.
        for (int i = 15; i >= 2; --i)
            fifteen.append(QStringLiteral("e%1").arg(i));
        QTest::newRow("default 15 drops the oldest") << QVariant() << 15 << fifteen;
        QTest::newRow("at the limit") << QVariant(qint64(3)) << 3 << QStringList{"new", "e3", "e2"};
        // Six records plus the new one make seven, and a single save must remove four to get down
        // to three.
        QTest::newRow("lowered limit trims all excess at once") << QVariant(qint64(3)) << 6
                                                                 << QStringList{"new", "e6", "e5"};
        QTest::newRow("count 0 reads as the default") << QVariant(qint64(0)) << 3
                                                      << QStringList{"new", "e3", "e2", "e1"};
        QTest::newRow("negative count reads as the default") << QVariant(qint64(-4)) << 3
                                                             << QStringList{"new", "e3", "e2", "e1"};
    }

    void savesNewestFirstAndTrims()
    {
        QFETCH(QVariant, limit);
        QFETCH(int, existing);
        QFETCH(QStringList, expected);
        // The existing entries are saved while the default limit still applies. If the row's limit
        // were set first, the "lowered limit" row would never reach its six entries.
        saveNumbered(existing);
        if (limit.isValid())
            UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, limit.toLongLong());

        StdoutCapture out;
        m_delegate->saveItem(QStringLiteral("new"));
        QCOMPARE(out.lines(), QStringList{QStringLiteral("Item saved successfully")});
        QCOMPARE(history(), expected);
        QCOMPARE(RawStore(m_path).count(), qint64(expected.size()));
    }

    void savesCapturedTable()
    {
        ScrivoTable table;
        table.rows = {{ScrivoTableCell{QStringLiteral("Name"), 1, 2}},
                      {ScrivoTableCell{QStringLiteral("Ada"), 1, 1}, ScrivoTableCell{QStringLiteral("36"), 1, 1}}};
        StdoutCapture out;
        m_delegate->saveCapturedTable(table);
        m_delegate->saveItem(QStringLiteral("after"));
        // Two saves but one line: saving the table prints nothing, and the line comes from the
        // "after" entry.
        QCOMPARE(out.lines(), QStringList{QStringLiteral("Item saved successfully")});
        const QList<SBMItem> entries = SBMItem::fetchAll();
        QCOMPARE(HistoryTestTools::titlesOf(entries), (QStringList{QStringLiteral("after"), table.historyTitle()}));
        // The table must come back equal to the one saved, not just as its title, while the plain
        // text entry carries no table.
        QCOMPARE(entries[1].table, std::optional<ScrivoTable>(table));
        QVERIFY(!entries[0].table);
    }

    void deletesTheChosenEntry_data()
    {
        QTest::addColumn<int>("count");
        // An index into the listing, newest first: with three entries, 0 is e3 and 2 is e1.
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("clipboardAfter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest empties the clipboard") << 3 << 0 << QString() << QStringList{"e2", "e1"};
        QTest::newRow("older leaves the clipboard") << 3 << 2 << QStringLiteral("on the clipboard")
                                                    << QStringList{"e3", "e2"};
        // Deleting the last entry goes further than removing one record: the content table is
        // emptied too.
        QTest::newRow("the only entry clears the store") << 1 << 0 << QString() << QStringList();
    }

    void deletesTheChosenEntry()
    {
        QFETCH(int, count);
        QFETCH(int, chosen);
        QFETCH(QString, clipboardAfter);
        QFETCH(QStringList, expected);
        saveNumbered(count);
        RawStore raw(m_path);
        // This extra row shows which way the deletion went. It survives the removal of a single
        // entry, giving a count of 1, and disappears when the whole store is cleared, giving 0.
        QVERIFY(!raw.db.execute("INSERT INTO SBMenuItemContent (type) VALUES ('declared')"));
        // The text differs from all the titles, so the clipboard is emptied because the newest
        // entry was deleted and not because the texts match.
        QVERIFY(Pasteboard::general().setString(QStringLiteral("on the clipboard")));

        const QList<SBMItem> listed = SBMItem::fetchAll();
        // Counts the completion calls. The check comes directly after deleteItem() with no event
        // loop in between, so the completion has to run exactly once before the call returns.
        int calls = 0;
        m_delegate->deleteItem(listed[chosen].identity, [&] { ++calls; });
        QCOMPARE(calls, 1);
        QCOMPARE(history(), expected);
        QCOMPARE(raw.count(), qint64(expected.size()));
        QCOMPARE(raw.count("SELECT count(*) FROM SBMenuItemContent"), expected.isEmpty() ? 0 : 1);
        QCOMPARE(DesktopTools::clipboardText(), clipboardAfter);
    }

    void deleteAfterTheHistoryChanged()
    {
        saveNumbered(3);
        const QList<SBMItem> listed = SBMItem::fetchAll();
        QCOMPARE(HistoryTestTools::titlesOf(listed), (QStringList{"e3", "e2", "e1"}));
        // The clipboard monitor records a copy while the popover shows the old listing.
        m_delegate->saveItem(QStringLiteral("copied meanwhile"));

        int calls = 0;
        // listed[1] is e2, which the new copy has meanwhile pushed to position 2. Deleting by
        // position would remove e3 instead, so the identity has to decide.
        m_delegate->deleteItem(listed[1].identity, [&] { ++calls; });
        QCOMPARE(calls, 1);
        QCOMPARE(history(), (QStringList{"copied meanwhile", "e3", "e1"}));

        // The same entry once more: it is gone, so nothing is deleted.
        m_delegate->deleteItem(listed[1].identity, [&] { ++calls; });
        // The completion runs even when there is nothing to delete.
        QCOMPARE(calls, 2);
        QCOMPARE(history(), (QStringList{"copied meanwhile", "e3", "e1"}));
    }

    void failedDeleteIsReportedAfterTheCompletionAndWrittenLater()
    {
        saveNumbered(3);
        const QList<SBMItem> listed = SBMItem::fetchAll();
        // Another program holds the write lock.
        RawStore other(m_path);
        // BEGIN IMMEDIATE takes SQLite's write lock at once. Other connections can still read, so
        // the delegate's listing works while its delete cannot be written.
        QVERIFY(!other.db.execute("BEGIN IMMEDIATE"));

        StdoutCapture out;
        QStringList linesAtCompletion;
        // Copies the output as it stands when the completion runs; it is still empty then, which
        // proves that the error line is printed afterwards.
        m_delegate->deleteItem(listed[1].identity, [&] { linesAtCompletion = out.lines(); });
        QCOMPARE(linesAtCompletion, QStringList());
        QCOMPARE(out.lines(), QStringList{QStringLiteral("deleting item failed")});
        // The entry is already gone from the working set while the file, counted on the next line,
        // still has all three records.
        QCOMPARE(history(), (QStringList{"e3", "e1"}));
        QCOMPARE(other.count(), qint64(3));

        QVERIFY(!other.db.execute("ROLLBACK"));
        // This save writes the waiting delete along with the new entry, so the file goes from e1,
        // e2, e3 to e1, e3, e4.
        m_delegate->saveItem(QStringLiteral("e4"));
        QCOMPARE(RawStore(m_path).titles(), (QStringList{"e1", "e3", "e4"}));
    }

    void clearingDropsWhatWaitsToBeSaved()
    {
        m_delegate->saveItem(QStringLiteral("old"));
        RawStore other(m_path);
        QVERIFY(!other.db.execute("BEGIN IMMEDIATE"));
        {
            // The block ends this capture before a second one starts further down.
            StdoutCapture out;
            m_delegate->saveItem(QStringLiteral("secret"));
            QCOMPARE(out.lines().size(), 1);
            QVERIFY2(out.lines().first().startsWith(QLatin1String("Failed to save item: The history store ")),
                     qPrintable(out.lines().first()));
        }
        // "secret" is listed although it never reached the file, so it is still waiting to be
        // saved when the history is cleared.
        QCOMPARE(history(), (QStringList{"secret", "old"}));
        QVERIFY(!other.db.execute("ROLLBACK"));

        QVERIFY(Pasteboard::general().setString(QStringLiteral("secret")));
        StdoutCapture out;
        m_delegate->clearHistory();
        QCOMPARE(out.lines(), QStringList());
        QCOMPARE(history(), QStringList());
        QCOMPARE(DesktopTools::clipboardText(), QString());

        // A further save would write whatever was still waiting. If clearing had emptied the file
        // alone, "secret" would turn up here next to "after".
        m_delegate->saveItem(QStringLiteral("after"));
        QCOMPARE(RawStore(m_path).titles(), QStringList{QStringLiteral("after")});
    }

    void clearingGoesOnWhenOneEntityFails()
    {
        saveNumbered(2);
        // Without its table, deleting the records of this entity must fail, while the table of
        // menu items is still intact.
        QVERIFY(!RawStore(m_path).db.execute("DROP TABLE SBMenuItemContent"));
        QVERIFY(Pasteboard::general().setString(QStringLiteral("on the clipboard")));

        StdoutCapture out;
        m_delegate->clearHistory();
        const QStringList lines = out.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(
                     QLatin1String("Failed to clear the SQLite store for entity SBMenuItemContent: ")),
                 qPrintable(lines.first()));
        // The failure is reported for the one entity, yet the menu items are deleted and the
        // clipboard is emptied all the same.
        QCOMPARE(RawStore(m_path).count(), qint64(0));
        QCOMPARE(DesktopTools::clipboardText(), QString());
    }
};

SCRIVO_TEST_MAIN(HistoryOperationsTest)
#include "tst_historyoperations.moc"
