// SCRIVO_TEST_NEEDS_DISPLAY: other programs copy to the real clipboard with xclip.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "Capture/ScrivoTable.h"
#include "History/ClipboardMonitor.h"
#include "History/SBMItem.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include "LogRecorder.h"
#include "StdoutCapture.h"
#include "HistoryTestTools.h"
#include "ForeignClipboard.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// ownTableCopyIsNotRecorded() spells out the tab-separated form of these cells by hand, so the two
// must be changed together.
ScrivoTable twoByTwo()
{
    ScrivoTable table;
    table.rows = {{{QStringLiteral("Name")}, {QStringLiteral("Qty")}},
                  {{QStringLiteral("Pens")}, {QStringLiteral("4")}}};
    return table;
}

}

// Each test, and each data row, gets a new store file and a new AppDelegate from init(). The usual
// course is that m_clipboard copies as another program, poll() lets the delegate look at the
// clipboard, and history() reads the stored titles, newest first. A copy that is not polled before
// the next one replaces it is never seen.
class ClipboardMonitorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir and therefore destroyed before it, so the folder with the store
    // outlives the delegate that uses it.
    std::unique_ptr<AppDelegate> m_delegate;
    ForeignClipboard m_clipboard;

    QStringList history() { return HistoryTestTools::titlesOf(SBMItem::fetchAll()); }
    // A failed poll would make later checks of the history meaningless, so the result may not be
    // dropped and the tests wrap it in QVERIFY.
    [[nodiscard]] bool poll() { return HistoryTestTools::pollClipboard(*m_delegate); }


private slots:
    void initTestCase()
    {
        UserDefaults::standard().setBool(AppSettings::Keys::playSoundOnCopy, false);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Set before the delegate is made. 20 leaves room for the longest case in
        // recordsNewTexts(), which ends with 11 entries.
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, 20);
        m_delegate = std::make_unique<AppDelegate>(m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite")));
    }

    void cleanup()
    {
        // The delegate goes first, so it is no longer there when the clipboard is emptied, and
        // init() can replace the folder without a store still open in it.
        m_delegate.reset();
        m_clipboard.clear();
    }

    void recordsNewTexts_data()
    {
        QTest::addColumn<QStringList>("existing"); // oldest first
        QTest::addColumn<QStringList>("copies");   // one poll after each
        QTest::addColumn<QStringList>("expected"); // newest first

        QStringList nine, ten;
        for (int i = 1; i <= 10; ++i)
            (i <= 9 ? nine : ten).append(QStringLiteral("e%1").arg(i));
        // Until here "ten" holds just e10. Now it holds e1 to e10, while "nine" stays e1 to e9.
        ten = nine + ten;
        // The list is taken by value, so reversing it leaves "nine" and "ten" in their
        // oldest-first order for the rows below.
        auto newestFirst = [](QStringList list) {
            std::reverse(list.begin(), list.end());
            return list;
        };

        QTest::newRow("into an empty history") << QStringList{} << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("the same text twice") << QStringList{} << QStringList{"a", "a"} << QStringList{"a"};
        QTest::newRow("the newest again") << QStringList{"a", "b"} << QStringList{"b"} << QStringList{"b", "a"};
        // Positions count from 0 at the newest entry: after saving a, b, c, "c" is at 0, "b" at 1
        // and "a" at 2.
        QTest::newRow("position 1 moves to the top")
            << QStringList{"a", "b", "c"} << QStringList{"b"} << QStringList{"b", "c", "a"};
        // Of nine entries e9 is at position 0 and e1 at 8, the last place where a match is still
        // moved instead of added again.
        QTest::newRow("position 8 moves to the top")
            << nine << QStringList{"e1"} << (QStringList{"e1"} + newestFirst(nine.mid(1)));
        // With ten entries e1 is at position 9, out of reach of the duplicate search. It stays at
        // the bottom and a second e1 goes on top, 11 entries in all.
        QTest::newRow("position 9 stays, the text is added")
            << ten << QStringList{"e1"} << (QStringList{"e1"} + newestFirst(ten));
        QTest::newRow("an empty text") << QStringList{"a"} << QStringList{""} << QStringList{"a"};
        // The empty text must not count as a new newest entry: "a" copied after it still matches
        // the stored "a" and adds nothing.
        QTest::newRow("an empty text, then the same text again")
            << QStringList{"a"} << QStringList{"", "a"} << QStringList{"a"};
        // U+00E9 and "e" with U+0301 are the same letter in two spellings. A match with the newest
        // entry changes nothing, so the stored spelling stays.
        QTest::newRow("canonically equivalent to the newest")
            << QStringList{QStringLiteral("caf\u00E9")} << QStringList{QStringLiteral("cafe\u0301")}
            << QStringList{QStringLiteral("caf\u00E9")};
        // Further down, a match moves to the top and takes the spelling just copied. QCOMPARE
        // tells the two spellings apart, so the expected list has to use the new one.
        QTest::newRow("canonically equivalent to position 1")
            << QStringList{QStringLiteral("caf\u00E9"), "b"} << QStringList{QStringLiteral("cafe\u0301")}
            << QStringList{QStringLiteral("cafe\u0301"), "b"};
    }

    void recordsNewTexts()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, copies);
        QFETCH(QStringList, expected);
        // These entries go in through saveItem() and never touch the clipboard, so the first poll
        // meets the first text of "copies".
        for (const QString &text : std::as_const(existing))
            m_delegate->saveItem(text);
        for (const QString &text : std::as_const(copies)) {
            QVERIFY(m_clipboard.copyText(text));
            QVERIFY(poll());
        }
        QCOMPARE(history(), expected);
    }

    void recordsNothingWithoutText()
    {
        m_delegate->saveItem(QStringLiteral("a"));
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(TestImages::blank(QSize(8, 8)).save(&buffer, "PNG"));
        }
        QVERIFY(m_clipboard.copy(png, QStringLiteral("image/png")));
        // Confirms that the image is offered without any text, so that the unchanged history below
        // is due to that.
        QVERIFY(!Pasteboard::general().string());
        QVERIFY(poll());
        QCOMPARE(history(), QStringList{"a"});
    }

    void neverStoresSecrets()
    {
        auto *item = new QMimeData;
        item->setText(QStringLiteral("hunter2"));
        // This format with the value "secret" is the mark that password managers set for KDE's
        // clipboard history. The text itself is offered as usual, so only the mark can keep it
        // out.
        item->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        QVERIFY(Pasteboard::general().writeItem(item));
        QVERIFY(poll());
        // The second poll checks that the skipped text is not picked up later, when the clipboard
        // is unchanged.
        QVERIFY(poll());
        QCOMPARE(history(), QStringList{});

        // The next text after it is recorded as usual.
        QVERIFY(m_clipboard.copyText(QStringLiteral("plain")));
        QVERIFY(poll());
        QCOMPARE(history(), QStringList{"plain"});
    }

    // With the newest entry dated ahead of the clock, the copied text never
    // becomes the newest; it must still be recorded once, not at every poll.
    void unchangedClipboardIsRecordedOnce()
    {
        HistoryStore &store = m_delegate->persistentContainer();
        SBMenuItem ahead;
        ahead.title = QStringLiteral("from the future");
        ahead.copiedDate = QDateTime::currentDateTimeUtc().addDays(1);
        store.insert(ahead);
        QVERIFY(!store.save());

        QVERIFY(m_clipboard.copyText(QStringLiteral("now")));
        // Capturing starts after the setup, so the lines come from the four polls alone. One line
        // means one save; the history by itself could not show repeated saves of the same entry.
        StdoutCapture out;
        for (int i = 0; i < 4; ++i)
            QVERIFY(poll());
        QCOMPARE(out.lines(), QStringList{"Item saved successfully"});
        QCOMPARE(history(), (QStringList{"from the future", "now"}));
    }

    void ownTableCopyIsNotRecorded()
    {
        const ScrivoTable table = twoByTwo();
        const QString tableText = QStringLiteral("Name\tQty\nPens\t4");
        m_delegate->saveCapturedTable(table);
        const QStringList tableOnly{table.historyTitle()};

        // As the table capture does it: mark, then write.
        m_delegate->ignoredClipboardValue = tableText;
        QVERIFY(Pasteboard::general().setString(tableText));
        // Several polls, because the mark must survive being matched. If the first match used it
        // up, a later poll could record the table's text.
        for (int i = 0; i < 3; ++i)
            QVERIFY(poll());
        QCOMPARE(history(), tableOnly);
        QCOMPARE(m_delegate->ignoredClipboardValue, tableText);

        // Another text drops the mark; the table's text copied later is a copy like any other.
        QVERIFY(m_clipboard.copyText(QStringLiteral("other")));
        QVERIFY(poll());
        QVERIFY(!m_delegate->ignoredClipboardValue);
        QVERIFY(m_clipboard.copyText(tableText));
        QVERIFY(poll());
        // The text is now an entry of its own on top, and the captured table keeps its place at
        // the bottom.
        QCOMPARE(history(), (QStringList{tableText, "other", table.historyTitle()}));
    }

    void tableEntriesAreNotTextDuplicates()
    {
        const ScrivoTable table = twoByTwo();
        m_delegate->saveCapturedTable(table);
        m_delegate->saveItem(QStringLiteral("newest"));

        // A text entry with this title at position 1 would be moved to the top. The table entry
        // there must stay and a third entry be added.
        QVERIFY(m_clipboard.copyText(table.historyTitle()));
        QVERIFY(poll());
        const QList<SBMItem> entries = SBMItem::fetchAll();
        QCOMPARE(HistoryTestTools::titlesOf(entries), (QStringList{table.historyTitle(), "newest", table.historyTitle()}));
        // The new entry is plain text, while the old one still holds its cells.
        QVERIFY(!entries[0].table);
        QCOMPARE(entries[2].table, std::optional<ScrivoTable>(table));
    }
    // A poll with no change since the last one asks the owner for nothing.
    void readsOnlyWhenTheClipboardChanges()
    {
        QVERIFY(m_clipboard.copy("once"));
        QVERIFY(poll());
        // One poll of a changed clipboard costs the owner exactly one request; this is the base
        // for the count after the loop.
        QCOMPARE(m_clipboard.requestsServed(), 1);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(poll());
            // The wait runs the event loop, so a request sent late would still reach the owner and
            // be counted.
            QTest::qWait(20);
        }
        QCOMPARE(m_clipboard.requestsServed(), 1);
        QCOMPARE(history(), QStringList{"once"});

        QVERIFY(m_clipboard.copy("twice"));
        QVERIFY(poll());
        QCOMPARE(history(), (QStringList{"twice", "once"}));
    }

    // What the clipboard holds when it is marked as seen is not recorded, nor even read.
    void markedAsSeenIsNotRead()
    {
        QVERIFY(m_clipboard.copy("already there"));
        // The monitor is told before the first poll. Zero requests afterwards show that the text
        // was not fetched and then thrown away.
        m_delegate->clipboardMonitor().treatCurrentClipboardAsSeen();
        QVERIFY(poll());
        QVERIFY(poll());
        QCOMPARE(m_clipboard.requestsServed(), 0);
        QCOMPARE(history(), QStringList{});

        QVERIFY(m_clipboard.copy("copied later"));
        QVERIFY(poll());
        QCOMPARE(history(), QStringList{"copied later"});
    }

    // An owner that hangs costs its one copy: the poll returns at once, the
    // read gives up after about a second, and the next copy is recorded.
    void ownerThatHangsCostsOneCopy()
    {
        LogRecorder log({QStringLiteral("com.halvern.scrivo.Pasteboard")});
        QVERIFY(m_clipboard.copy("held by a hung program"));
        QVERIFY(m_clipboard.freeze());
        QElapsedTimer elapsed;
        elapsed.start();
        // Called directly and not through poll(), because the test has to look at the monitor
        // while the read is still under way.
        m_delegate->checkClipboard();
        // Qt's own read would hold this thread for 5 s or more.
        QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(m_delegate->clipboardMonitor().isReading());
        // The event loop runs while waiting, which lets the read time out. The 30 s are only an
        // upper bound for slow machines; the wait ends as soon as the read does.
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->clipboardMonitor().isReading(), 30000);
        QCOMPARE(history(), QStringList{});
        QCOMPARE(log.messages().size(), 1);
        QVERIFY2(log.messages().first().contains(QLatin1String("did not hand over its text")),
                 qPrintable(log.messages().first()));

        // Its late answer, once it runs again, goes nowhere.
        QVERIFY(m_clipboard.thaw());
        // The history below must hold "next" alone, so neither the failed read nor the late answer
        // may leave anything behind.
        QVERIFY(m_clipboard.copy("next"));
        QVERIFY(poll());
        QCOMPARE(history(), QStringList{"next"});
    }

    // A text too large for one transfer comes in pieces, which are joined
    // before the text is decoded (a character may be split between two).
    void readsLargeTexts()
    {
        QString large;
        const QString piece = QStringLiteral("Zeile \u00FC\u20AC\U0001F600 ");
        // The loop stops at 3 * 1024 * 1024 UTF-16 units or just above. The running size in each
        // line makes the lines differ, so a lost or swapped piece shows. The letters take 2, 3 and
        // 4 bytes in UTF-8, so a cut can fall inside one.
        while (large.size() < 3 * 1024 * 1024)
            large += piece + QString::number(large.size()) + QLatin1Char('\n');
        QVERIFY(m_clipboard.copy(large.toUtf8()));
        QVERIFY(poll());
        const QStringList titles = history();
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first().size(), large.size());
        // QVERIFY instead of QCOMPARE keeps a failure from printing the huge texts; the lengths
        // are compared first to give a readable hint.
        QVERIFY(titles.first() == large);
    }

    void readsLatin1Strings()
    {
        // STRING is the X11 text type for Latin-1. The byte E9 is é there but an incomplete
        // sequence in UTF-8, so the text comes out right only if it is decoded by its type.
        QVERIFY(m_clipboard.copy(QByteArray("caf\xE9", 4), QStringLiteral("STRING")));
        QVERIFY(poll());
        QCOMPARE(history(), QStringList{QStringLiteral("caf\u00E9")});
    }
};

SCRIVO_TEST_MAIN(ClipboardMonitorTest)
#include "tst_clipboardmonitor.moc"
