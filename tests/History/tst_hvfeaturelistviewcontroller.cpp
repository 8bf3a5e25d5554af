// SCRIVO_TEST_NEEDS_DISPLAY: real windows on the private X display, hovered,
// clicked and typed at with xdotool; the clipboard read back by xclip.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "Capture/DVUtliity.h"
#include "Capture/ScrivoTable.h"
#include "FloatingAlertController.h"
#include "History/CopyTextCellView.h"
#include "History/EmptyCopiedTextView.h"
#include "History/HVFeatureListViewController.h"
#include "History/SBMItem.h"
#include "History/StatusMenuDelegate.h"
#include "MenuBar/ShortcutName.h"
#include "MenuBar/ViewStyling.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include "DesktopTools.h"
#include "HistoryTestTools.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The owner as the status-menu controller would be: it counts what it is asked.
struct RecordingOwner : StatusMenuDelegate
{
    // Test bodies compare these counters with exact values, so a request sent twice fails just as
    // a missing one does.
    int clearRequests = 0;
    int closeRequests = 0;
    void clearHistoryWithConfirmation() override { ++clearRequests; }
    void closeStatusMenu() override { ++closeRequests; }
};

// Keeps the order of the entries, so comparing the result checks the order of the history as well
// as its content.
QStringList titlesOf(const QList<SBMItem> &entries)
{
    QStringList titles;
    for (const SBMItem &e : entries)
        titles.append(e.title);
    return titles;
}

// The word "zebra" stands in a cell of the second row, which lets the search test tell a match on
// the title from a match on the cells. Copied as CSV the table reads "Name,Qty", a line feed, then
// "Pens,zebra".
ScrivoTable twoByTwo()
{
    ScrivoTable table;
    table.rows = {{{QStringLiteral("Name")}, {QStringLiteral("Qty")}},
                  {{QStringLiteral("Pens")}, {QStringLiteral("zebra")}}};
    return table;
}

// xdotool works in screen coordinates, so the widget's centre is mapped from its own coordinates
// first. The result is that of the xdotool call; the application may not have handled the motion
// yet, so callers that depend on it have to wait.
bool moveTo(const QWidget *widget)
{
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    return DesktopTools::xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// The click goes wherever the pointer is, so it is skipped when the move fails. As with moveTo,
// the effect in the application comes later and has to be polled for.
bool clickOn(const QWidget *widget)
{
    return moveTo(widget) && DesktopTools::xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// The palette index wraps after nine rows: row 8 takes colour 8, row 9 takes colour 0 and row 10
// takes colour 1. The tests expect opacity 0.2 for a row at rest and 0.5 for one under the
// pointer.
QColor tintAt(int row, qreal opacity)
{
    QColor tint = DVUtliity::historyTintColors().at(row % 9);
    tint.setAlphaF(float(opacity));
    return tint;
}

}

// Drives the list through a real AppDelegate and a history database in a temporary directory. A
// test saves its entries first, then calls showList, and then acts on the rows with the real
// pointer and keyboard or by calling the list directly. Results are read from three places: the
// widgets, the stored history and the requests counted by m_owner.
class HVFeatureListViewControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<HVFeatureListViewController> m_list;
    // The list gets the address of this member in showList, so init resets it by assignment and
    // the object itself stays where it is.
    RecordingOwner m_owner;

    // Records oldest first, so the last one is the newest entry.
    void saveTexts(const QStringList &titles)
    {
        // Saving "oldest", "middle", "newest" in that order puts them in rows 2, 1 and 0, which is
        // how the tests work out their row numbers.
        for (const QString &title : titles)
            m_delegate->saveItem(title);
    }

    // The list as an interface file makes it, shown in a window that has the keyboard.
    bool showList()
    {
        m_list = std::make_unique<HVFeatureListViewController>();
        m_list->delegate = &m_owner;
        m_list->resize(304, 420);
        m_list->show();
        // xdotool can only hit a window that is mapped, so exposure is awaited before activation.
        // A false result means one of the two waits timed out, and callers stop the test on it.
        if (!QTest::qWaitForWindowExposed(m_list.get()))
            return false;
        m_list->activateWindow();
        return QTest::qWaitForWindowActive(m_list.get());
    }

    // Reads the cells in the table rather than the list's copied items, so it reports what is on
    // display. A missing cell or title becomes a placeholder, which makes a comparison fail with a
    // readable difference instead of dereferencing a null cell.
    QStringList shownRowTitles() const
    {
        QStringList titles;
        for (int row = 0; row < m_list->featureListTableView->rowCount(); ++row) {
            const CopyTextCellView *cell = m_list->cellAt(row);
            titles.append(cell ? cell->cellTitle.value_or(QStringLiteral("<none>")) : QStringLiteral("<no cell>"));
        }
        return titles;
    }

    // Queries the store afresh on each call, independent of what the list has read, so it shows
    // whether a deletion or a copy reached the database. The newest entry comes first.
    QStringList history() { return titlesOf(SBMItem::fetchAll()); }

    // Waits until the pointer is over the row and its delete button shows.
    bool hover(CopyTextCellView *cell)
    {
        if (!moveTo(cell))
            return false;
        // Moving the pointer only queues an enter event. qWait runs the event loop in steps of 20
        // ms so that it can be handled, for up to 30 seconds.
        QElapsedTimer elapsed;
        elapsed.start();
        while (!(cell->isHovered && cell->deleteButton->isVisible()) && elapsed.elapsed() < 30000)
            QTest::qWait(20);
        // The condition is tested once more, so a hover that arrives during the last wait still
        // counts as success.
        return cell->isHovered && cell->deleteButton->isVisible();
    }

private slots:
    void initTestCase()
    {
        // Set once for the whole run; init does not touch this key, so the copies made by the
        // tests stay silent.
        UserDefaults::standard().setBool(AppSettings::Keys::playSoundOnCopy, false);
    }

    void init()
    {
        // A new directory for each test gives it an empty history. It is replaced only here, after
        // cleanup has destroyed the previous delegate, so the directory outlives the delegate
        // whose database lies in it.
        m_dir = std::make_unique<QTemporaryDir>();
        // The limit of 30 lies well above the 11 entries of the largest test, so no entry is
        // dropped for lack of room.
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, 30);
        // clickingARowCopiesIt writes this setting, so it is removed to give the next test the
        // default again.
        UserDefaults::standard().remove(AppSettings::Keys::captureSuccessNotification);
        m_delegate = std::make_unique<AppDelegate>(m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite")));
        m_owner = RecordingOwner();
        // The controller is shared by the whole process. A notice left from an earlier test would
        // otherwise still be reported by currentType.
        FloatingAlertController::shared().dismiss();
        // Away from where the list opens, so no row starts hovered.
        DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("1000")});
    }

    void cleanup()
    {
        // The list is destroyed before the delegate, so it is gone by the time the history it
        // shows is closed down.
        m_list.reset();
        m_delegate.reset();
    }

    void rowsShowTitlesOnOneLine_data()
    {
        // The "shown" column is the text the cell keeps as its title, which may be longer than the
        // label. "cutShort" describes the label alone.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("cutShort"); // the label ends in an ellipsis

        // Each line feed in a title is replaced by this marker, so text of several lines stays on
        // one.
        const QString lf = CopyTextCellView::lineBreakMarker;
        QTest::newRow("plain") << "hello" << "hello" << false;
        QTest::newRow("line feeds") << "one\ntwo\nthree" << ("one" + lf + "two" + lf + "three") << false;
        // A tab becomes an arrow followed by a real line break. The cell title keeps "Qty" after
        // the break, while the label has to end in an ellipsis without it.
        QTest::newRow("a tab ends the line") << "Name\tQty" << QStringLiteral("Name \u21E5 \nQty") << true;
        // The two rules together: the line feed after "a" turns into the marker and the line goes
        // on, then the tab after "b" ends it.
        QTest::newRow("line feed, then tab")
            << "a\nb\tc" << ("a" + lf + QStringLiteral("b \u21E5 \nc")) << true;
        // 400 letters cannot fit a list 304 pixels wide. The cell title still holds them all; only
        // the label is shortened.
        QTest::newRow("too long for the row") << QString(400, QLatin1Char('w')) << QString(400, QLatin1Char('w'))
                                              << true;
    }

    void rowsShowTitlesOnOneLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(bool, cutShort);
        saveTexts({title});
        QVERIFY(showList());

        CopyTextCellView *cell = m_list->cellAt(0);
        QVERIFY(cell);
        QCOMPARE(cell->cellTitle, std::optional<QString>(shown));
        const QString label = cell->titleLabel->text();
        QVERIFY2(!label.contains(QLatin1Char('\n')), qPrintable(label));
        QCOMPARE(label.endsWith(QStringLiteral("\u2026")), cutShort);
        // Measured with the label's own font, which proves that the shortened text fits and is not
        // merely clipped by the widget.
        QVERIFY(QFontMetrics(cell->titleLabel->font()).horizontalAdvance(label) <= cell->titleLabel->width());
        // Copied text may contain markup; as plain text it is shown literally instead of being
        // interpreted.
        QCOMPARE(cell->titleLabel->textFormat(), Qt::PlainText);
    }

    void rowsAreNumberedAndTinted()
    {
        // Counting down from 11 saves "entry 1" last. It is therefore the newest and lands in row
        // 0, so row r holds "entry r+1".
        QStringList titles;
        for (int i = 11; i >= 1; --i)
            titles.append(QStringLiteral("entry %1").arg(i));
        saveTexts(titles);
        QVERIFY(showList());

        QCOMPARE(m_list->numberOfRows(), 11);
        for (int row = 0; row < 11; ++row) {
            const CopyTextCellView *cell = m_list->cellAt(row);
            QVERIFY(cell);
            QCOMPARE(cell->cellTitle, std::optional<QString>(QStringLiteral("entry %1").arg(row + 1)));
            // The visible number starts at 1 while cellRow starts at 0: the third row shows "3"
            // and has cellRow 2.
            QCOMPARE(cell->subtitleLabel->text(), QString::number(row + 1));
            QCOMPARE(cell->cellRow, row);
            QCOMPARE(m_list->featureListTableView->rowHeight(row), 28);
            QCOMPARE(ViewStyling::backgroundColor(cell->bgView), tintAt(row, 0.2));
            QVERIFY(!cell->deleteButton->isVisible());
            QVERIFY(!cell->commandView->isVisible());
        }
        // Nine tints, then they start again.
        QCOMPARE(m_list->cellAt(9)->bgColorForCell, m_list->cellAt(0)->bgColorForCell);
        QCOMPARE(m_list->featureListTableView->selectionMode(), QAbstractItemView::SingleSelection);
    }

    void showsTheClearHistoryShortcut_data()
    {
        QTest::addColumn<QString>("stored"); // empty: left as it is
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("the default") << QString() << false << "Ctrl+Shift+Backspace";
        // Goes through the stored form, as a saved setting would. Command is displayed as Super,
        // and Shift is named before it.
        QTest::newRow("one the user set") << KeyboardShortcut(0x12, KeyboardShortcut::Command | KeyboardShortcut::Shift)
                                                 .storedString()
                                          << false << "Shift+Super+1";
        // A removed shortcut has to leave the label empty, not bring back the default of the first
        // row.
        QTest::newRow("removed") << QString() << true << "";
    }

    void showsTheClearHistoryShortcut()
    {
        QFETCH(QString, stored);
        QFETCH(bool, removed);
        QFETCH(QString, shown);
        GlobalShortcutRegistry &registry = GlobalShortcutRegistry::shared();
        // The registry is changed before the list is made, so the label is checked as it first
        // appears. An empty "stored" value leaves the registry alone, which is how the default row
        // gets its shortcut.
        if (!stored.isEmpty())
            registry.setShortcut(KeyboardShortcut::fromStoredString(stored), ShortcutName::clearTCHistory());
        if (removed)
            registry.removeShortcut(ShortcutName::clearTCHistory());
        QVERIFY(showList());
        QCOMPARE(m_list->clearHistoryShortcutLabel->text(), shown);
        // The registry is shared by the whole process, so the default is put back for the data
        // rows and tests that follow.
        registry.resetToDefault(ShortcutName::clearTCHistory());
    }

    void searchesTitlesAfterAPause_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");

        // Taken from the table itself, so the test holds whatever wording historyTitle uses, as
        // long as it contains "table".
        const QString tableTitle = twoByTwo().historyTitle();
        // Both spellings match, and the results keep the order of the history: "ALPHA two" was
        // saved last and comes first.
        QTest::newRow("any letter case") << "alpha" << QStringList{"ALPHA two", "Alpha one"};
        // The leading space is part of the query. No title has a space before "alpha", so nothing
        // is found; a trimmed query would find two entries.
        QTest::newRow("as typed, not trimmed") << " alpha" << QStringList{};
        QTest::newRow("a table's title") << "table" << QStringList{tableTitle};
        QTest::newRow("not a table's cells") << "zebra" << QStringList{};
        QTest::newRow("nothing matches") << "gamma" << QStringList{};
    }

    void searchesTitlesAfterAPause()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        saveTexts({QStringLiteral("Alpha one"), QStringLiteral("beta")});
        m_delegate->saveCapturedTable(twoByTwo());
        saveTexts({QStringLiteral("ALPHA two")});
        QVERIFY(showList());
        QCOMPARE(m_list->numberOfRows(), 4);

        // Capturing starts before the text is set, so the line printed by the search is caught.
        // The comparison at the end expects exactly one line, holding the query untrimmed.
        StdoutCapture out;
        m_list->copiedItemsSearchTextField->setText(query);
        // Searching from the first keystroke: nothing is listed until the timer fires.
        QVERIFY(m_list->isSearching);
        QCOMPARE(m_list->featureListTableView->rowCount(), 0);
        // The timer pointer becomes null once the search has run, which makes it the signal that
        // the rows are final.
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->searchTimer, 30000);
        QCOMPARE(shownRowTitles(), found);
        QCOMPARE(out.lines(), QStringList{"Searching for: " + query});
    }

    void typingSearchesAndClearingEndsIt()
    {
        saveTexts({QStringLiteral("apple pie"), QStringLiteral("banana"), QStringLiteral("cherry")});
        QVERIFY(showList());
        QVERIFY(clickOn(m_list->copiedItemsSearchTextField));
        // Typed keys go to whatever has the focus, so typing before the click has been handled
        // would lose them.
        QTRY_VERIFY_WITH_TIMEOUT(m_list->copiedItemsSearchTextField->hasFocus(), 30000);
        QVERIFY(DesktopTools::xdotool({QStringLiteral("type"), QStringLiteral("APPLE")}));
        QTRY_COMPARE_WITH_TIMEOUT(shownRowTitles(), QStringList{"apple pie"}, 30000);
        // The rows can be right before typing is over: if the timer fires after "AP", only "apple
        // pie" matches already. Waiting until no timer is pending keeps a later search from
        // replacing the cells while they are read.
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->searchTimer, 30000);
        // A matching row takes the tint of its place in the filtered list.
        QCOMPARE(ViewStyling::backgroundColor(m_list->cellAt(0)->bgView), tintAt(0, 0.2));

        // Emptied, the field ends the search at once, with no search pending.
        m_list->copiedItemsSearchTextField->clear();
        QVERIFY(!m_list->isSearching);
        QVERIFY(!m_list->searchTimer);
        QCOMPARE(shownRowTitles(), (QStringList{"cherry", "banana", "apple pie"}));
    }

    void clickingARowCopiesIt_data()
    {
        QTest::addColumn<bool>("notices");
        QTest::addColumn<bool>("table");
        QTest::newRow("text, with notices") << true << false;
        QTest::newRow("text, without notices") << false << false;
        QTest::newRow("table") << true << true;
    }

    void clickingARowCopiesIt()
    {
        QFETCH(bool, notices);
        QFETCH(bool, table);
        // Both settings are written before the click, because they decide whether a notice appears
        // and in which format the table is copied.
        UserDefaults::standard().setBool(AppSettings::Keys::captureSuccessNotification, notices);
        UserDefaults::standard().setString(AppSettings::Keys::tableCopyFormat, QStringLiteral("csv"));
        saveTexts({QStringLiteral("first\ttabbed")});
        m_delegate->saveCapturedTable(twoByTwo());
        saveTexts({QStringLiteral("newest")});
        QVERIFY(showList());

        // Three entries are saved, the tabbed text first and "newest" last, so the table is in row
        // 1 and the text in row 2.
        QVERIFY(clickOn(m_list->cellAt(table ? 1 : 2)));
        // The text has to arrive with its real tab, although the row displays an arrow in its
        // place.
        const QString copied = table ? QStringLiteral("Name,Qty\nPens,zebra") : QStringLiteral("first\ttabbed");
        // The clipboard is read by another process, which gets the new text only after the click
        // has been handled, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(DesktopTools::clipboardText(), copied, 30000);
        QCOMPARE(m_owner.closeRequests, 1);
        QCOMPARE(FloatingAlertController::shared().currentType(),
                 notices ? std::optional<CopyAlertNotifiaction>(CopyAlertNotifiaction::copied) : std::nullopt);
        // The application's own table copy is not recorded again; a text is
        // recorded as the newest entry by the next poll.
        QCOMPARE(m_delegate->ignoredClipboardValue, table ? std::optional<QString>(copied) : std::nullopt);
        QVERIFY(HistoryTestTools::pollClipboard(*m_delegate));
        QCOMPARE(history().value(0), table ? QStringLiteral("newest") : copied);
    }

    void clickingARowWithoutTitleDoesNothing()
    {
        saveTexts({QStringLiteral("entry")});
        QVERIFY(showList());
        QVERIFY(Pasteboard::general().setString(QStringLiteral("before")));
        // A null title stands for a row that has none. Row 0 does exist here, so it is the missing
        // title that must stop the copy; the clipboard keeps the text set just before, and the
        // owner is not asked to close.
        m_list->didTapOnCell(QString(), 0);
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("before"));
        QCOMPARE(m_owner.closeRequests, 0);
    }

    void hoverShowsTheDeleteButton()
    {
        saveTexts({QStringLiteral("older"), QStringLiteral("newer")});
        QVERIFY(showList());
        CopyTextCellView *cell = m_list->cellAt(1);
        QVERIFY(hover(cell));
        QCOMPARE(ViewStyling::backgroundColor(cell->bgView), tintAt(1, 0.5));
        QVERIFY(!m_list->cellAt(0)->isHovered);

        // The label lies outside the rows, so moving there takes the pointer off the cell without
        // entering another one.
        QVERIFY(moveTo(m_list->clearHistoryShortcutLabel));
        QTRY_VERIFY_WITH_TIMEOUT(!cell->isHovered, 30000);
        QVERIFY(!cell->deleteButton->isVisible());
        QCOMPARE(ViewStyling::backgroundColor(cell->bgView), tintAt(1, 0.2));
    }

    void deleteButtonDeletesTheRowsEntry()
    {
        saveTexts({QStringLiteral("oldest"), QStringLiteral("middle"), QStringLiteral("newest")});
        QVERIFY(showList());
        CopyTextCellView *cell = m_list->cellAt(1);
        // The delete button is hidden until its row is hovered, so it cannot be clicked before
        // this wait succeeds.
        QVERIFY(hover(cell));
        StdoutCapture out;
        QVERIFY(clickOn(cell->deleteButton));
        QTRY_COMPARE_WITH_TIMEOUT(history(), (QStringList{"newest", "oldest"}), 30000);
        QCOMPARE(m_owner.closeRequests, 1);
        QCOMPARE(FloatingAlertController::shared().currentType(),
                 std::optional<CopyAlertNotifiaction>(CopyAlertNotifiaction::delete_));
        QCOMPARE(out.lines(), QStringList{});
        // The list keeps what it read; its row no longer names a record, and
        // deleting it again deletes no other one.
        QCOMPARE(m_list->numberOfRows(), 3);
        m_list->deleteListItem(1);
        QCOMPARE(history(), (QStringList{"newest", "oldest"}));
    }

    void deletingWhileSearchingDeletesTheRowShown()
    {
        // Two entries share a title, so deleting by title alone could hit the wrong one. Filtered
        // by "dup", the list holds the original rows 0 and 2 as rows 0 and 1.
        saveTexts({QStringLiteral("dup"), QStringLiteral("other"), QStringLiteral("dup")});
        QVERIFY(showList());
        // Both records are copied before the search, while their places in the full list are still
        // known.
        const SBMItem newest = m_list->copiedItems.at(0);
        const SBMItem oldest = m_list->copiedItems.at(2);
        m_list->copiedItemsSearchTextField->setText(QStringLiteral("dup"));
        // The count is 0 while the search is pending and becomes 2 when the filtered rows arrive.
        QTRY_COMPARE_WITH_TIMEOUT(m_list->numberOfRows(), 2, 30000);

        // Row 1 means the oldest "dup" in the filtered list. Used as an index into the full
        // history it would delete "other" instead.
        m_list->deleteButtonTapped(1, QStringLiteral("dup"));
        const QList<SBMItem> left = SBMItem::fetchAll();
        QCOMPARE(titlesOf(left), (QStringList{"dup", "other"}));
        // The titles are equal, so only the identity shows which of the two records survived.
        QCOMPARE(left.at(0).identity, newest.identity);
        QVERIFY(left.at(0).identity != oldest.identity);
    }

    void clearButtonAsksTheOwner()
    {
        saveTexts({QStringLiteral("entry")});
        QVERIFY(showList());
        QPushButton *clear = m_list->findChild<QPushButton *>(QStringLiteral("clearHistoryButton"));
        QVERIFY(clear);
        QVERIFY(clickOn(clear));
        QTRY_COMPARE_WITH_TIMEOUT(m_owner.clearRequests, 1, 30000);
        // The owner asks the user; the list itself deletes nothing.
        QCOMPARE(history(), QStringList{"entry"});

        // Without an owner the button must do nothing. QPushButton::click runs its handlers before
        // it returns, so the counter can be compared without waiting.
        m_list->delegate = nullptr;
        clear->click();
        QCOMPARE(m_owner.clearRequests, 1);
    }

    void emptyViewFillsItself()
    {
        // Built from a frame, the view has its content at once, without being shown or laid out.
        EmptyCopiedTextView fromFrame(QRect(0, 0, 282, 52));
        QVERIFY(fromFrame.contentView());
        QCOMPARE(fromFrame.contentView()->geometry(), QRect(0, 0, 282, 52));
        const QLabel *message = fromFrame.contentView()->findChild<QLabel *>(QStringLiteral("messageLabel"));
        QVERIFY(message);
        QCOMPARE(message->text(), QStringLiteral("Your captured or copied text will appear here"));

        QWidget host;
        // Built with a parent only, the view gets its size afterwards, and the content has to
        // follow it to 300 by 80 once the window is shown. The host owns the view and deletes it.
        auto *fromFile = new EmptyCopiedTextView(&host);
        fromFile->resize(300, 80);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(fromFile->contentView()->geometry(), QRect(0, 0, 300, 80));
        QVERIFY(!fromFile->contentView()->findChild<QLabel *>(QStringLiteral("symbolView"))->pixmap().isNull());
    }
};

// The test class is defined in this source file, so the moc output is included after it to compile
// its meta-object code, through which Qt Test finds the slots.
SCRIVO_TEST_MAIN(HVFeatureListViewControllerTest)
#include "tst_hvfeaturelistviewcontroller.moc"
