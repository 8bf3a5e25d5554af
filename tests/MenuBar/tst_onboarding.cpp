// SCRIVO_TEST_NEEDS_DISPLAY
// Onboarding as start-up shows it: its window and pages on the private
// display with a window manager, the popover it opens when finished, and the
// clipboard it leaves alone, read back by other programs.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "History/SBMItem.h"
#include "MenuBar/HVStatusMenuController.h"
#include "MenuBar/NSOboardingWindowController.h"
#include "MenuBar/OnboardingViewController.h"
#include "MenuBar/RZPagingViewController.h"
#include "MenuBar/ShortcutName.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"

#include "DesktopTools.h"
#include "ForeignClipboard.h"
#include "HistoryTestTools.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <memory>

namespace {

// Milliseconds. An upper limit for conditions that are polled, so a quick success does not wait
// this long.
constexpr int kTimeout = 20000;

// Titles as stored in the database, not as shown in a window.
QStringList history()
{
    return HistoryTestTools::titlesOf(SBMItem::fetchAll());
}

}

// Drives the onboarding window through a real AppDelegate. A test calls makeDelegate() first, then
// showOnboarding(), and reaches the pages through the window controller that the delegate holds.
// Results are read from the visible windows, the stored onboardingShown flag and the history. The
// settings and the shortcut registry outlive a test, so init() resets what these tests change,
// while cleanup() takes the delegate down.
class tst_Onboarding : public QObject
{
    Q_OBJECT

    WindowManager m_windowManager;
    // Declared before the delegate, so it is destroyed after it: the folder holds the delegate's
    // database.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDelegate> m_delegate;
    ForeignClipboard m_clipboard;

    // The application delegate with its status item in place, as after start-up.
    void makeDelegate()
    {
        // Replacing the folder deletes the previous one. That is fine here because cleanup() has
        // already destroyed the delegate that used it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_delegate = std::make_unique<AppDelegate>(m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite")));
        m_delegate->setupStatusBar();
        // The status item may not be there yet when setupStatusBar() returns, so it is polled for.
        // A timeout leaves only this helper, not the test that called it.
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->statusBarController().appStatusItem, kTimeout);
    }

    // Null while there is no delegate or no onboarding controller, so callers can test the result.
    QWidget *onboardingWindow() const
    {
        return m_delegate && m_delegate->onboardingWindowController ? m_delegate->onboardingWindowController->window()
                                                                    : nullptr;
    }

    // Has no null checks, unlike onboardingWindow(): call it only after showOnboarding() has
    // succeeded.
    OnboardingViewController *pages() const
    {
        return m_delegate->onboardingWindowController->contentViewController();
    }

    // Goes through the same check as start-up, so the stored flag must be false; init() sees to
    // that.
    void showOnboarding()
    {
        m_delegate->showOnboardingIfNeeded();
        QVERIFY(onboardingWindow());
        QVERIFY(QTest::qWaitForWindowExposed(onboardingWindow()));
    }

private slots:
    void initTestCase()
    {
        // Has to run before the first window is shown, as the tests rely on windows becoming
        // active and taking the keyboard focus.
        QVERIFY(m_windowManager.start());
        UserDefaults::standard().setBool(AppSettings::Keys::playSoundOnCopy, false);
    }

    void init()
    {
        UserDefaults::standard().setBool(AppSettings::Keys::onboardingShown, false);
        // The registry is shared by the process. Without this, the shortcuts changed by one test
        // would show up in the texts of the next.
        for (const HotKeyName &name : ShortcutName::all())
            GlobalShortcutRegistry::shared().resetToDefault(name);
    }

    void cleanup()
    {
        // The popover is closed while its controller still exists; the delegate that owns the
        // controller goes next.
        if (m_delegate && m_delegate->statusBarController().isStatusMenuShown())
            m_delegate->statusBarController().closeStatusMenu();
        m_delegate.reset();
        m_clipboard.clear();
    }

    void windowIsTitledScrivoWithoutAZoomButton()
    {
        makeDelegate();
        showOnboarding();
        QWidget *window = onboardingWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Scrivo"));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // The widget's flags are what was asked for; the flags of its QWindow are what the
        // platform window is given. Both have to lack the button.
        QVERIFY(!window->windowHandle()->flags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(window->isActiveWindow());
        // Outside a window of its own, there is nothing to configure.
        OnboardingViewController loose;
        // A page view without its window controller: configureWindow() must leave its title as it
        // is.
        loose.setWindowTitle(QStringLiteral("loose"));
        loose.configureWindow();
        QCOMPARE(loose.windowTitle(), QStringLiteral("loose"));
    }

    void shownOnlyUntilCompleted()
    {
        makeDelegate();
        // Overrides the false that init() stored. showOnboardingIfNeeded() must then not even
        // create the controller.
        UserDefaults::standard().setBool(AppSettings::Keys::onboardingShown, true);
        m_delegate->showOnboardingIfNeeded();
        QVERIFY(!m_delegate->onboardingWindowController);
    }

    void pagesWalkForwardAndBack()
    {
        makeDelegate();
        showOnboarding();
        OnboardingViewController *view = pages();
        QStackedWidget *stack = view->pageController();
        QCOMPARE(stack->count(), 4);
        for (int i = 0; i < stack->count(); ++i) {
            auto *page = qobject_cast<RZPagingViewController *>(stack->widget(i));
            QVERIFY(page);
            // The index a page carries must match its place in the stack, since currentPage() and
            // showPage() speak in those positions.
            QCOMPARE(page->pageIndex, i);
        }
        QCOMPARE(view->currentPage(), 0);
        QVERIFY(view->yoursScrivo && !view->yoursScrivo->pixmap().isNull());
        QVERIFY(!view->backButton()->isEnabled());
        // Enter takes the next step.
        for (int page = 1; page <= 3; ++page) {
            // The key goes to whatever has the focus, not to a named button. Three presses lead
            // from page 0 to page 3 only if the focus stays on something that Enter activates.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(view->currentPage(), page);
        }
        // On the last page Finish takes the place of Next and receives the focus, so a further
        // Enter would finish.
        QVERIFY(view->nextButton()->isHidden());
        QVERIFY(view->finishButton()->isVisible());
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view->finishButton()));
        // Going back from page 3 to page 2 has to bring Next back as well.
        QTest::mouseClick(view->backButton(), Qt::LeftButton);
        QCOMPARE(view->currentPage(), 2);
        QVERIFY(view->nextButton()->isVisible());
    }

    void pagesShowTheShortcutsAsStored()
    {
        makeDelegate();
        GlobalShortcutRegistry &registry = GlobalShortcutRegistry::shared();
        // Changed before the window is shown, so these checks cover the texts the pages start
        // with. This one must read Ctrl+Alt+K, and the one removed below "none set".
        registry.setShortcut(KeyboardShortcut(0x28, KeyboardShortcut::Control | KeyboardShortcut::Option),
                             ShortcutName::captureTableSC());
        registry.removeShortcut(ShortcutName::captureAndTranslateSC());
        showOnboarding();
        OnboardingViewController *view = pages();
        // Finds a label by its object name on each call, so a later call reads the current text.
        // The name must belong to an existing label, as the result is used without a check.
        auto text = [view](const char *name) { return view->findChild<QLabel *>(QLatin1String(name))->text(); };
        QCOMPARE(text("captureTextShortcut"), QStringLiteral("Shift+Super+2"));
        QCOMPARE(text("captureTableShortcut"), QStringLiteral("Ctrl+Alt+K"));
        QCOMPARE(text("captureAndTranslateShortcut"), QStringLiteral("none set"));
        // The tray runs here: the history is behind its icon, and behind Open Scrivo's shortcut.
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(text("historyText").contains(QLatin1String("system tray")));
        QVERIFY(text("historyText").contains(QLatin1String("Shift+Super+Space")));
        // A change made while the pages are open shows at once.
        registry.setShortcut(KeyboardShortcut(0x2D, KeyboardShortcut::Control | KeyboardShortcut::Option),
                             ShortcutName::OpenScrivo());
        // Read without reopening the window: the label has to follow the registry by itself.
        QVERIFY(text("historyText").contains(QLatin1String("Ctrl+Alt+N")));
        // None of it speaks of another desktop.
        const QStringList otherDesktop{QStringLiteral("Screen Recording"), QStringLiteral("System Settings"),
                                       QStringLiteral("menu bar"), QStringLiteral("⌘")};
        // findChildren() searches the whole tree, so labels on pages that are not showing are
        // checked too.
        for (QLabel *label : view->findChildren<QLabel *>())
            for (const QString &word : otherDesktop)
                QVERIFY2(!label->text().contains(word), qPrintable(label->text()));
    }

    void finishingClosesOpensThePopoverAndRecordsIt()
    {
        makeDelegate();
        showOnboarding();
        // Jumps straight to the last page, the one where Finish is visible and can be clicked.
        pages()->showPage(3);
        QTest::mouseClick(pages()->finishButton(), Qt::LeftButton);
        // Closing and opening are both polled for, since neither has to be complete when the click
        // returns.
        QTRY_VERIFY_WITH_TIMEOUT(!onboardingWindow()->isVisible(), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->statusBarController().isStatusMenuShown(), kTimeout);
        QVERIFY(UserDefaults::standard().boolForKey(AppSettings::Keys::onboardingShown));
        // The controller is kept after its window closed.
        QVERIFY(m_delegate->onboardingWindowController);
    }

    // The button toggles the popover: one already open closes.
    void finishingWhileThePopoverIsOpenClosesIt()
    {
        makeDelegate();
        showOnboarding();
        // Opens the popover first, so that the toggle made by finishOnboarding() finds it open and
        // closes it.
        m_delegate->statusBarController().toggleStatusMenu();
        QTRY_VERIFY_WITH_TIMEOUT(m_delegate->statusBarController().isStatusMenuShown(), kTimeout);
        pages()->finishOnboarding();
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->statusBarController().isStatusMenuShown(), kTimeout);
        QVERIFY(!onboardingWindow()->isVisible());
        QVERIFY(UserDefaults::standard().boolForKey(AppSettings::Keys::onboardingShown));
    }

    void closingTheWindowDoesNotComplete()
    {
        makeDelegate();
        showOnboarding();
        // Closing by hand is not finishing: the flag stays false, so onboarding is offered again,
        // and the popover is not opened.
        onboardingWindow()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!onboardingWindow()->isVisible(), kTimeout);
        QVERIFY(!UserDefaults::standard().boolForKey(AppSettings::Keys::onboardingShown));
        QVERIFY(!m_delegate->statusBarController().isStatusMenuShown());
    }

    void withoutTheApplicationDelegateOnlyTheWindowCloses()
    {
        // Built on its own, while no AppDelegate exists. Finishing must still close the window,
        // but the flag stays false.
        NSOboardingWindowController controller;
        controller.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        controller.contentViewController()->finishOnboarding();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.window()->isVisible(), kTimeout);
        QVERIFY(!UserDefaults::standard().boolForKey(AppSettings::Keys::onboardingShown));
    }

    // What another program had put on the clipboard before Scrivo started
    // stays there, and out of the history; what is copied after start-up is
    // recorded, even when it comes before the first poll.
    void clipboardAtStartIsKeptAndNotRecorded_data()
    {
        QTest::addColumn<bool>("copiedBeforeFirstPoll");
        QTest::newRow("then a copy after the first poll") << false;
        QTest::newRow("then a copy before the first poll") << true;
    }

    void clipboardAtStartIsKeptAndNotRecorded()
    {
        QFETCH(bool, copiedBeforeFirstPoll);
        // Has to come before makeDelegate(): this is the text that must count as already there at
        // start-up.
        QVERIFY(m_clipboard.copyText(QStringLiteral("copied before Scrivo started")));
        makeDelegate();
        showOnboarding();
        if (!copiedBeforeFirstPoll) {
            // Polled twice, so that neither the first look at the clipboard nor a later one
            // records the old text.
            QVERIFY(HistoryTestTools::pollClipboard(*m_delegate));
            QVERIFY(HistoryTestTools::pollClipboard(*m_delegate));
            QCOMPARE(history(), QStringList());
            QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("copied before Scrivo started"));
        }
        // In the second row no poll has happened yet, so the first one already finds this text. It
        // must be recorded as new and not be mistaken for the content at start-up.
        QVERIFY(m_clipboard.copyText(QStringLiteral("copied afterwards")));
        QVERIFY(HistoryTestTools::pollClipboard(*m_delegate));
        QCOMPARE(history(), QStringList{QStringLiteral("copied afterwards")});
    }
};

SCRIVO_TEST_MAIN(tst_Onboarding)
#include "tst_onboarding.moc"
