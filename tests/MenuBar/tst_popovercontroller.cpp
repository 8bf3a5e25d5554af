// SCRIVO_TEST_NEEDS_DISPLAY: the popover is a real popup window; the clipboard is read back by xclip.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "Capture/DVUtliity.h"
#include "Capture/ScrivoTable.h"
#include "FloatingAlertController.h"
#include "History/SBMItem.h"
#include "MenuBar/DVAlertDisplayViewController.h"
#include "MenuBar/HVStatusMenuController.h"
#include "MenuBar/ShortcutName.h"
#include "MenuBar/StatusMenuActionRow.h"
#include "MenuBar/StatusMenuCaptureSection.h"
#include "MenuBar/StatusMenuFooter.h"
#include "MenuBar/StatusMenuHistoryRow.h"
#include "MenuBar/StatusMenuHistorySection.h"
#include "MenuBar/StatusMenuView.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include "AppTestTools.h"
#include "DesktopTools.h"
#include "HistoryTestTools.h"
#include "ModalAlertWatcher.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using AppTestTools::drainMainQueue;
using AppTestTools::noticeOnScreen;

namespace {

// Two rows of two cells. Tests use it for the CSV text, for the history title and for a search
// that matches the cell "Pens".
ScrivoTable priceTable()
{
    ScrivoTable table;
    table.rows = {{{QStringLiteral("Item")}, {QStringLiteral("Price")}},
                  {{QStringLiteral("Pens")}, {QStringLiteral("2")}}};
    return table;
}

}

// Runs the status menu popover with a real delegate and database, but with a controller made here
// and not the delegate's own. A test usually fills the history through the delegate, calls open(),
// acts on widgets of the view or on the controller, and then checks the stored history, the system
// clipboard and the notice on screen. Since the view holds a snapshot taken at opening, a later
// saveItem() changes the database but not the rows shown.
class PopoverControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The controller keeps a plain pointer to the delegate, so it is declared after it and thus
    // destroyed first. The delegate in turn goes before the folder with its database.
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<HVStatusMenuController> m_controller;

    // What the database holds, in contrast to shownTitles(), which reads the rows on display. Both
    // list the newest entry first.
    QStringList history() { return HistoryTestTools::titlesOf(SBMItem::fetchAll()); }

    // Valid once the popover has been opened. A new view is made for each opening, so a pointer
    // kept from an earlier one must not be used.
    StatusMenuView *view() const
    {
        return m_controller->statusMenuView();
    }

    // Reads the row widgets themselves, so a search that filters the list changes the result.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const StatusMenuHistoryRow *row : view()->historySection()->visibleRows())
            titles.append(row->title());
        return titles;
    }

    // A window of ours that was hidden keeps the focus for a moment; when Qt then
    // sees the focus gone, it closes every popup, a newly opened one included.
    // A user's key press or click gives the new popover the focus first; here, wait.
    static bool settleFocus()
    {
        // Settled means that no window has the focus or that the one that has it is visible. The
        // result is false if this does not come about within 10 seconds.
        return QTest::qWaitFor(
            [] { return !QGuiApplication::focusWindow() || QGuiApplication::focusWindow()->isVisible(); }, 10000);
    }

    // Expects a closed popover, because the toggle would close an open one. True means that the
    // popover is exposed, counts as shown, and that the work queued on the main queue has run; a
    // failing step skips the rest.
    bool open()
    {
        if (!settleFocus())
            return false;
        m_controller->toggleStatusMenu();
        return m_controller->popoverWindow && QTest::qWaitForWindowExposed(m_controller->popoverWindow)
            && m_controller->isStatusMenuShown() && drainMainQueue();
    }

private slots:
    void initTestCase()
    {
        // The override holds for the whole run, so what the popover offers does not depend on the
        // capabilities of the machine.
        Capabilities capabilities;
        capabilities.translation = true;
        Capabilities::setOverrideForTesting(capabilities);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_delegate = std::make_unique<AppDelegate>(m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite")));
        m_controller = std::make_unique<HVStatusMenuController>();
        m_controller->delegate = m_delegate.get();
        // The controller is the parent, so the icon is deleted together with it.
        m_controller->appStatusItem = new QSystemTrayIcon(m_controller.get());
        UserDefaults::standard().setBool(AppSettings::Keys::captureSuccessNotification, true);
        // Removing a key brings back its default, so a format or quit setting from an earlier test
        // has no effect.
        UserDefaults::standard().remove(AppSettings::Keys::clearHistoryOnQuit);
        UserDefaults::standard().remove(AppSettings::Keys::tableCopyFormat);
        // The alert controller is shared; a notice left on screen would otherwise be read as the
        // result of this test.
        FloatingAlertController::shared().dismiss();
    }

    void cleanup()
    {
        // The controller goes first, while the delegate it points to still exists.
        m_controller.reset();
        m_delegate.reset();
        FloatingAlertController::shared().dismiss();
        // Undoes the removal in shortcutTexts(). It is done here so that it also happens when that
        // test stops early.
        GlobalShortcutRegistry::shared().resetToDefault(ShortcutName::captureSC());
    }

    // Each opening shows the history as it is then, with new ids; the toggle closes an open popover.
    void togglesWithAFreshSnapshot()
    {
        m_delegate->saveItem(QStringLiteral("a"));
        m_delegate->saveItem(QStringLiteral("b"));
        QVERIFY(open());
        QWidget *popover = m_controller->popoverWindow;
        QVERIFY(popover->windowFlags().testFlag(Qt::Popup));
        // The height is computed from the number of entries, two here, while the width is fixed.
        QCOMPARE(popover->size(), QSize(304, HVStatusMenuController::popoverHeight(2)));
        QCOMPARE(shownTitles(), (QStringList{"b", "a"}));
        const QList<StatusMenuHistoryItem> first = view()->allItems();
        // A QPointer turns null when its view is deleted. A plain pointer could compare equal if
        // the new view were placed at the same address.
        const QPointer<StatusMenuView> firstView = view();
        QCOMPARE(first.at(0).sourceIndex, 0);
        QCOMPARE(first.at(1).tintIndex, 1);
        // Nothing has the keyboard focus in it, the search field least of all.
        QVERIFY(!view()->historySection()->searchField()->hasFocus());
        // Either the popover itself or nothing may have the focus; a child widget may not.
        QVERIFY(QApplication::focusWidget() == popover || !QApplication::focusWidget());

        m_controller->toggleStatusMenu();
        QVERIFY(!popover->isVisible());
        QVERIFY(!m_controller->isStatusMenuShown());

        m_delegate->saveItem(QStringLiteral("c"));
        QVERIFY(open());
        // A new view, with this opening's snapshot.
        QVERIFY(view() != firstView.data());
        QCOMPARE(shownTitles(), (QStringList{"c", "b", "a"}));
        // With "c" on top, "b" has moved from index 0 to index 1. It is the same entry by title
        // but has another id, as ids belong to one opening.
        QVERIFY(view()->allItems().at(1).id != first.at(0).id);
        QCOMPARE(view()->allItems().at(1).title, first.at(0).title);
    }

    // Every opening's rows show its own entries, with their tints and titles, none of them hovered.
    void rowsShowEachOpeningsEntries()
    {
        m_delegate->saveItem(QStringLiteral("a"));
        m_delegate->saveItem(QStringLiteral("b & more"));
        QVERIFY(open());
        StatusMenuHistoryRow *first = view()->historySection()->visibleRows().at(0);
        // Leaves the row hovered when the popover closes, the state that must not carry over to
        // the next opening.
        first->setHovered(true);
        QVERIFY(first->removeButton()->isVisible());
        m_controller->toggleStatusMenu();
        QVERIFY(!m_controller->isStatusMenuShown());

        m_delegate->saveItem(QStringLiteral("c\nsecond line"));
        QVERIFY(open());
        const QList<StatusMenuHistoryRow *> rows = view()->historySection()->visibleRows();
        QCOMPARE(shownTitles(), (QStringList{"c\nsecond line", "b & more", "a"}));
        // The button shows only the first line and marks the cut with an ellipsis; the row's title
        // keeps the full text.
        QCOMPARE(rows.at(0)->copyButton()->text(), QStringLiteral("c\u2026"));
        // Qt reads a single "&" in a button text as a mnemonic marker, so it is doubled to show as
        // one.
        QCOMPARE(rows.at(1)->copyButton()->text(), QStringLiteral("b && more"));
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i)->tintIndex(), i);
            QVERIFY(!rows.at(i)->isHovered());
            QVERIFY(!rows.at(i)->removeButton()->isVisible());
            QCOMPARE(rows.at(i)->width(), view()->historySection()->listView()->viewport()->width());
        }
        // Each row acts on the entry it shows now.
        QTest::mouseClick(rows.at(2)->copyButton(), Qt::LeftButton);
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("a"));
    }

    void escapeCloses()
    {
        QVERIFY(open());
        QWidget *popover = m_controller->popoverWindow;
        // The click gives the search field the focus, so Escape below is sent to a field with text
        // in it. It must close the popover all the same.
        QTest::mouseClick(view()->historySection()->searchField(), Qt::LeftButton);
        QTest::keyClicks(view()->historySection()->searchField(), QStringLiteral("x"));
        QCOMPARE(view()->searchText(), QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!popover->isVisible());
        QVERIFY(!m_controller->isStatusMenuShown());
    }

    void shortcutTexts()
    {
        // Removed before the opening, so the row offers to add a shortcut. The second row still
        // shows its own.
        GlobalShortcutRegistry::shared().removeShortcut(ShortcutName::captureSC());
        QVERIFY(open());
        const QList<StatusMenuActionRow *> rows = view()->captureSection()->rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->shortcutCapsule()->text(), QStringLiteral("Add shortcut"));
        QCOMPARE(rows.at(1)->shortcutCapsule()->text(), QStringLiteral("Ctrl+Shift+1"));
        QCOMPARE(view()->clearShortcut, QStringLiteral("Ctrl+Shift+Backspace"));
    }

    // The popover is 304 x 400 and the free area runs from y 24 to 992. In the first row, centring
    // on the icon would put x near 1115, but 1280 - 304 = 976 is the furthest it fits; y is 992 -
    // 400 = 592, so it ends where the bottom panel starts.
    void origin_data()
    {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("origin");

        // A 1280 x 1024 screen whose top 24 and bottom 32 pixels are panels.
        QTest::newRow("bottom panel: above the icon, kept on screen")
            << QRect(1257, 993, 22, 30) << QPoint() << QPoint(976, 992 - 400 + 1 - 1);
        // The icon spans x 600 to 623, and QRect rounds its centre down to 611; 611 - 152 = 459.
        QTest::newRow("top panel: under the icon") << QRect(600, 0, 24, 24) << QPoint() << QPoint(459, 24);
        // Centring gives 11 - 152 = -141, which is held at the left edge, 0.
        QTest::newRow("icon at the left edge") << QRect(0, 0, 24, 24) << QPoint() << QPoint(0, 24);
        // Centred on the pointer, 300 - 152 = 148, and starting one pixel below it.
        QTest::newRow("no icon geometry: at the pointer") << QRect() << QPoint(300, 200) << QPoint(148, 201);
        // Below the pointer it would reach 901 + 400 = 1301, past 992, so it goes above: 900 - 400
        // = 500.
        QTest::newRow("no icon geometry, pointer low") << QRect() << QPoint(300, 900) << QPoint(148, 500);
    }

    void origin()
    {
        QFETCH(QRect, icon);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, origin);
        const QRect screen(0, 0, 1280, 1024);
        // The height 1024 - 24 - 32 = 968 leaves out both panels.
        const QRect available(0, 24, 1280, 1024 - 24 - 32);
        QCOMPARE(HVStatusMenuController::popoverOrigin(icon, QSize(304, 400), screen, available, pointer), origin);
    }

    // A text goes back as plain text; the notice says so; the popover closes.
    void copiesATextEntry()
    {
        m_delegate->saveItem(QStringLiteral("older"));
        m_delegate->saveItem(QStringLiteral("newer"));
        QVERIFY(open());
        QPushButton *older = view()->historySection()->visibleRows().at(1)->copyButton();
        QTest::mouseClick(older, Qt::LeftButton);
        QVERIFY(!m_controller->isStatusMenuShown());
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("older"));
        QCOMPARE(noticeOnScreen(), DVAlertDisplayViewController::headingText(CopyAlertNotifiaction::copied));
        // A text is not marked to be ignored, unlike a table. That is why the poll below picks it
        // up and moves it to the top, without a second entry.
        QVERIFY(!m_delegate->ignoredClipboardValue);
        // The clipboard monitor then makes it the newest entry.
        QVERIFY(HistoryTestTools::pollClipboard(*m_delegate));
        QCOMPARE(history(), (QStringList{"older", "newer"}));
    }

    // A table goes out in the copy format set now, its text marked as the application's own.
    void copiesATableInTheCurrentFormat()
    {
        // With the notice switched off, the copy has to leave the screen without one; the check
        // below expects no text.
        UserDefaults::standard().setBool(AppSettings::Keys::captureSuccessNotification, false);
        m_delegate->saveCapturedTable(priceTable());
        QVERIFY(open());
        // Set after the popover opened, so the copy passes only if the format is read at the
        // moment of copying.
        UserDefaults::standard().setString(AppSettings::Keys::tableCopyFormat, QStringLiteral("csv"));
        m_controller->copyHistoryItem(view()->allItems().first());
        const QString csv = DVUtliity::primaryString(priceTable(), TableCopyFormat::csv);
        QCOMPARE(DesktopTools::clipboardText(), csv);
        // The same text is offered twice: as plain text and under the CSV type, for programs that
        // ask for it.
        QCOMPARE(DesktopTools::clipboardText(DVUtliity::csvPasteboardType()), csv);
        // The value the monitor has to skip. Without it, the poll below would add the CSV text to
        // the history as a second entry.
        QCOMPARE(m_delegate->ignoredClipboardValue, std::optional<QString>(csv));
        QCOMPARE(noticeOnScreen(), QString());
        QVERIFY(HistoryTestTools::pollClipboard(*m_delegate));
        QCOMPARE(history().size(), 1);
    }

    // A word found only in a stored table's cells finds that entry; a copy of it is that table.
    void searchesAStoredTablesCells()
    {
        // "pencils" shares its first letters with the search word but does not contain it, so it
        // must drop out of the list.
        m_delegate->saveItem(QStringLiteral("pencils"));
        m_delegate->saveCapturedTable(priceTable());
        m_delegate->saveItem(QStringLiteral("notes"));
        QVERIFY(open());
        // Upper case against the stored "Pens": the search must ignore case.
        view()->historySection()->searchField()->setText(QStringLiteral("PENS"));
        QCOMPARE(view()->visibleItems().size(), 1);
        QCOMPARE(view()->visibleItems().first().title, priceTable().historyTitle());
        QCOMPARE(shownTitles(), QStringList{priceTable().historyTitle()});
        // The table decoded from the entry must equal the one saved, cell by cell, not just carry
        // the same title.
        QCOMPARE(view()->visibleItems().first().decodedTable(), std::optional<ScrivoTable>(priceTable()));
    }

    // The entry shown is the one deleted, though the clipboard monitor added one above it meanwhile.
    void deletesByTheRecordsIdentity()
    {
        m_delegate->saveItem(QStringLiteral("a"));
        m_delegate->saveItem(QStringLiteral("b"));
        QVERIFY(open());
        // Copied while "b" is at index 0. Once "c" is saved that index means "c", so deleting by
        // position would remove the wrong entry.
        const StatusMenuHistoryItem b = view()->allItems().at(0);
        QCOMPARE(b.title, QStringLiteral("b"));
        m_delegate->saveItem(QStringLiteral("c"));

        view()->deleteItem(b);
        QCOMPARE(history(), (QStringList{"c", "a"}));
        QVERIFY(!m_controller->isStatusMenuShown());
        QCOMPARE(noticeOnScreen(), DVAlertDisplayViewController::headingText(CopyAlertNotifiaction::delete_));

        // Gone already: its neighbour is not taken instead.
        FloatingAlertController::shared().dismiss();
        // The same entry a second time. With the record gone, the history stays as it is, and the
        // user still sees the deletion notice.
        m_controller->deleteHistoryItem(b);
        QCOMPARE(history(), (QStringList{"c", "a"}));
        QCOMPARE(noticeOnScreen(), DVAlertDisplayViewController::headingText(CopyAlertNotifiaction::delete_));
    }

    void clearAsksFirst_data()
    {
        // What the watcher does to the dialog: press the button of that name or, for "Escape",
        // dismiss it, which must count as Cancel.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("Cancel keeps everything") << QStringLiteral("Cancel") << false;
        QTest::newRow("Escape keeps everything") << QStringLiteral("Escape") << false;
        QTest::newRow("Clear empties history and clipboard") << QStringLiteral("Clear") << true;
    }

    void clearAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        m_delegate->saveItem(QStringLiteral("kept"));
        // Set without a poll afterwards, so this text is on the clipboard but not in the history;
        // the two can be checked apart.
        QVERIFY(Pasteboard::general().setString(QStringLiteral("on the clipboard")));
        QVERIFY(open());

        ModalAlertAnswer alert;
        alert.press = answer;
        // Has to be in place before the click, as the dialog is modal. It writes what it sees into
        // "alert", which must therefore outlive it.
        ModalAlertWatcher watcher(&alert);
        QTest::mouseClick(view()->footer()->clearHistoryButton(), Qt::LeftButton, {}, QPoint(150, 17));
        // Asked after the command has returned.
        QCOMPARE(alert.shown, 0);
        // The dialog comes from a later turn of the event loop, so the count goes from 0 to 1 only
        // while this waits.
        QTRY_COMPARE_WITH_TIMEOUT(alert.shown, 1, 30000);
        QCOMPARE(alert.text, QStringLiteral("Are you sure want to clear text capture history?"));
        QCOMPARE(alert.informativeText, QStringLiteral("You can't revert this action!"));
        QCOMPARE(alert.buttons, (QStringList{"Clear", "Cancel"}));
        // Lets queued work finish before the history and clipboard are read.
        QVERIFY(drainMainQueue());
        QCOMPARE(history(), cleared ? QStringList() : QStringList{"kept"});
        // Clearing empties the clipboard along with the history; both other answers leave it
        // alone.
        QCOMPARE(DesktopTools::clipboardText(), cleared ? QString() : QStringLiteral("on the clipboard"));
        QVERIFY(!m_controller->isStatusMenuShown());

        // Asked again every time.
        m_controller->clearHistoryWithConfirmation();
        // The count goes on from 1 to 2: an earlier answer is not remembered.
        QTRY_COMPARE_WITH_TIMEOUT(alert.shown, 2, 30000);
    }

    void quit_data()
    {
        QTest::addColumn<bool>("clearOnQuit");
        QTest::newRow("keeps the history") << false;
        QTest::newRow("clears the history first") << true;
    }

    void quit()
    {
        QFETCH(bool, clearOnQuit);
        UserDefaults::standard().setBool(AppSettings::Keys::clearHistoryOnQuit, clearOnQuit);
        m_delegate->saveItem(QStringLiteral("entry"));
        QVERIFY(open());
        // Created before the click, because the signal is expected during it. The test process
        // itself keeps running, so the history can still be read.
        QSignalSpy terminated(m_delegate.get(), &AppDelegate::terminated);
        QTest::mouseClick(view()->footer()->quitButton(), Qt::LeftButton);
        QCOMPARE(terminated.size(), 1);
        // The setting decides whether quitting empties the history; without it the entry stays
        // stored.
        QCOMPARE(history(), clearOnQuit ? QStringList() : QStringList{"entry"});
    }

    void gearOpensTheSettings()
    {
        // Declared outside the factory, which fills it in through a reference when the window is
        // asked for. It turns null if the window is deleted, so the check below cannot read a dead
        // pointer.
        QPointer<QWidget> settings;
        m_delegate->setSettingsWindowFactory([&settings] {
            settings = new QWidget;
            return settings.data();
        });
        QVERIFY(open());
        QCOMPARE(view()->footer()->settingsButton()->toolTip(), QStringLiteral("Settings"));
        QTest::mouseClick(view()->footer()->settingsButton(), Qt::LeftButton);
        // The popover is already closed when the click returns, while the settings window may
        // appear later and is polled for.
        QVERIFY(!m_controller->isStatusMenuShown());
        QTRY_VERIFY_WITH_TIMEOUT(settings && settings->isVisible(), 30000);
        QCOMPARE(m_delegate->tabToLoad, DVTabs::General);
    }

    // Opened right after another window of ours that had the focus was hidden,
    // as onboarding does when it is finished: the popover stays open.
    void staysOpenAfterAFocusedWindowHides()
    {
        QVERIFY(settleFocus());
        QWidget other;
        other.resize(200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        // The window must really have the focus before it is hidden, or the case under test does
        // not arise.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.hide();
        // Toggles directly and not through open(), whose settleFocus() would wait until the hidden
        // window had lost the focus.
        m_controller->toggleStatusMenu();
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->popoverWindow));
        // Longer than Qt waits before it takes the focus for gone.
        QTest::qWait(1000);
        // Checks the controller's own state and the actual window, as Qt can close a popup without
        // being asked by the controller.
        QVERIFY(m_controller->isStatusMenuShown());
        QVERIFY(m_controller->popoverWindow->isVisible());
    }

    // A later start brings the popover forward; it stays open when it is open already.
    void bringsForward()
    {
        QVERIFY(settleFocus());
        // Starting from closed, the call has to open the popover. The second call must neither
        // close it, as a toggle would, nor replace its window.
        QVERIFY(m_controller->bringStatusMenuForward());
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->popoverWindow));
        QWidget *popover = m_controller->popoverWindow;
        QVERIFY(m_controller->bringStatusMenuForward());
        QCOMPARE(m_controller->popoverWindow.data(), popover);
        QVERIFY(popover->isVisible());
    }
};

SCRIVO_TEST_MAIN(PopoverControllerTest)
#include "tst_popovercontroller.moc"
