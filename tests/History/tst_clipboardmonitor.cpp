// SCRIVO_TEST_NEEDS_DISPLAY: other programs copy to the real clipboard with xclip.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "Capture/ScrivoTable.h"
#include "History/SBMItem.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include "StdoutCapture.h"
#include "HistoryTestTools.h"
#include "ForeignClipboard.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include <QBuffer>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

ScrivoTable twoByTwo()
{
    ScrivoTable table;
    table.rows = {{{QStringLiteral("Name")}, {QStringLiteral("Qty")}},
                  {{QStringLiteral("Pens")}, {QStringLiteral("4")}}};
    return table;
}

}

class ClipboardMonitorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDelegate> m_delegate;
    ForeignClipboard m_clipboard;

    QStringList history() { return HistoryTestTools::titlesOf(SBMItem::fetchAll()); }


private slots:
    void initTestCase()
    {
        UserDefaults::standard().setBool(AppSettings::Keys::playSoundOnCopy, false);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, 20);
        m_delegate = std::make_unique<AppDelegate>(m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite")));
    }

    void cleanup()
    {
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
        ten = nine + ten;
        auto newestFirst = [](QStringList list) {
            std::reverse(list.begin(), list.end());
            return list;
        };

        QTest::newRow("into an empty history") << QStringList{} << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("the same text twice") << QStringList{} << QStringList{"a", "a"} << QStringList{"a"};
        QTest::newRow("the newest again") << QStringList{"a", "b"} << QStringList{"b"} << QStringList{"b", "a"};
        QTest::newRow("position 1 moves to the top")
            << QStringList{"a", "b", "c"} << QStringList{"b"} << QStringList{"b", "c", "a"};
        QTest::newRow("position 8 moves to the top")
            << nine << QStringList{"e1"} << (QStringList{"e1"} + newestFirst(nine.mid(1)));
        QTest::newRow("position 9 stays, the text is added")
            << ten << QStringList{"e1"} << (QStringList{"e1"} + newestFirst(ten));
        QTest::newRow("an empty text") << QStringList{"a"} << QStringList{""} << QStringList{"a"};
        QTest::newRow("an empty text, then the same text again")
            << QStringList{"a"} << QStringList{"", "a"} << QStringList{"a"};
        QTest::newRow("canonically equivalent to the newest")
            << QStringList{QStringLiteral("caf\u00E9")} << QStringList{QStringLiteral("cafe\u0301")}
            << QStringList{QStringLiteral("caf\u00E9")};
        QTest::newRow("canonically equivalent to position 1")
            << QStringList{QStringLiteral("caf\u00E9"), "b"} << QStringList{QStringLiteral("cafe\u0301")}
            << QStringList{QStringLiteral("cafe\u0301"), "b"};
    }

    void recordsNewTexts()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, copies);
        QFETCH(QStringList, expected);
        for (const QString &text : std::as_const(existing))
            m_delegate->saveItem(text);
        for (const QString &text : std::as_const(copies)) {
            QVERIFY(m_clipboard.copyText(text));
            m_delegate->checkClipboard();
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
        QVERIFY(!Pasteboard::general().string());
        m_delegate->checkClipboard();
        QCOMPARE(history(), QStringList{"a"});
    }

    void neverStoresSecrets()
    {
        auto *item = new QMimeData;
        item->setText(QStringLiteral("hunter2"));
        item->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        QVERIFY(Pasteboard::general().writeItem(item));
        m_delegate->checkClipboard();
        m_delegate->checkClipboard();
        QCOMPARE(history(), QStringList{});

        // The next text after it is recorded as usual.
        QVERIFY(m_clipboard.copyText(QStringLiteral("plain")));
        m_delegate->checkClipboard();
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
        StdoutCapture out;
        for (int i = 0; i < 4; ++i) {
            m_delegate->checkClipboard();
            QTest::qWait(0);
        }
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
        for (int i = 0; i < 3; ++i)
            m_delegate->checkClipboard();
        QCOMPARE(history(), tableOnly);
        QCOMPARE(m_delegate->ignoredClipboardValue, tableText);

        // Another text drops the mark; the table's text copied later is a copy like any other.
        QVERIFY(m_clipboard.copyText(QStringLiteral("other")));
        m_delegate->checkClipboard();
        QVERIFY(!m_delegate->ignoredClipboardValue);
        QVERIFY(m_clipboard.copyText(tableText));
        m_delegate->checkClipboard();
        QCOMPARE(history(), (QStringList{tableText, "other", table.historyTitle()}));
    }

    void tableEntriesAreNotTextDuplicates()
    {
        const ScrivoTable table = twoByTwo();
        m_delegate->saveCapturedTable(table);
        m_delegate->saveItem(QStringLiteral("newest"));

        QVERIFY(m_clipboard.copyText(table.historyTitle()));
        m_delegate->checkClipboard();
        const QList<SBMItem> entries = SBMItem::fetchAll();
        QCOMPARE(HistoryTestTools::titlesOf(entries), (QStringList{table.historyTitle(), "newest", table.historyTitle()}));
        QVERIFY(!entries[0].table);
        QCOMPARE(entries[2].table, std::optional<ScrivoTable>(table));
    }
};

SCRIVO_TEST_MAIN(ClipboardMonitorTest)
#include "tst_clipboardmonitor.moc"
