#pragma once

#include "History/HistoryOperations.h"
#include "MenuBar/Edition.h"
#include "MenuBar/HVStatusMenuControllerDelegate.h"
#include "Settings/DVTabs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ClipboardMonitor;
class HVStatusMenuController;
class NSOboardingWindowController;
class QMenu;
class QTimer;
class QWidget;

// The root of the running application: one per process, alive until it
// ends. The history members (saveItem, deleteItem, clearHistory, ...) come
// from HistoryOperations.
class AppDelegate : public QObject, public HistoryOperations, public HVStatusMenuControllerDelegate
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);
    explicit AppDelegate(QString storePath, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The application's delegate, for the parts that need to reach it.
    static AppDelegate *shared();

    // Start-up, once the event loop runs.
    void applicationDidFinishLaunching();

    // Every way of quitting ends here: the popover's and the alerts' Quit,
    // SIGTERM and SIGINT, the session manager at logout. Pending history is
    // saved first; the user is asked what to do when that fails and
    // mayInteract() (by default always yes) allows asking. Answers whether
    // the application is ending.
    bool terminate(const std::function<bool()> &mayInteract = {});
    // The last step of every termination.
    void applicationWillTerminate();

    // A later start of Scrivo asked this one to come forward: the popover
    // opens, or comes to the front. Answers whether it is on screen.
    bool anotherInstanceDidStart();

    // The status item, shortcuts and capture flows; made on first use, and
    // anew by setupStatusBar() at start-up.
    HVStatusMenuController &statusBarController();
    void setupStatusBar();
    // Shows onboarding unless the user has completed it.
    void showOnboardingIfNeeded();

    // Opens the settings window on its General tab, on the next turn of the main queue.
    void openSettings() override;
    void clearHistory() override { HistoryOperations::clearHistory(); }
    void presentSettings(DVTabs tab);
    void showSettingsWindow();
    // How the settings window is made, in place of the MainWindowController;
    // it is made once and then reused.
    void setSettingsWindowFactory(std::function<QWidget *()> factory);

    // Chosen by the build; tests start up either edition.
    Edition edition = buildEdition();
    // A tray application has no menu bar: the tray icon's menu takes the
    // place of the application menu. Null without a widget application.
    QMenu *applicationMenu() const { return m_applicationMenu.get(); }
    // "Check for Updates…" in the application menu, added once, above "Quit Scrivo".
    void addCheckForUpdatesMenuItem();
    // The user-initiated update check, when the updater runs.
    void checkForUpdates();

    // One poll of the clipboard monitor; the clipboard timer's tick runs it
    // on a later turn of the main queue.
    void checkClipboard();
    void clipboardTimerFired();
    // Start-up and tests reach the monitor here, e.g. to mark what the
    // clipboard holds as seen (ClipboardMonitor::treatCurrentClipboardAsSeen()).
    ClipboardMonitor &clipboardMonitor() { return *m_clipboardMonitor; }
    bool isDuplicateOfLatest(const QString &text);
    void removeDuplicateItem(const QString &matching);

    // The plain text of a table the application has just put on the clipboard.
    std::optional<QString> ignoredClipboardValue;
    // The tab the settings window shows when it appears.
    DVTabs tabToLoad = DVTabs::General;
    // The clipboard poll's timer; stopped at termination.
    QPointer<QTimer> clipboardTimer;
    std::unique_ptr<QWidget> windowController;
    // Kept once shown; closing its window only hides it.
    std::unique_ptr<NSOboardingWindowController> onboardingWindowController;

signals:
    // Termination is decided and done; the program's entry ends the event loop on it.
    void terminated();

private:
    // "Open Scrivo", "Settings…" and "Quit Scrivo"; "Check for Updates…" joins them in the direct edition.
    void makeApplicationMenu();
    void applicationIsQuitting();

    // Before the controller, whose tray icon shows it: it goes last.
    std::unique_ptr<QMenu> m_applicationMenu;
    std::unique_ptr<HVStatusMenuController> m_statusBarController;
    std::unique_ptr<ClipboardMonitor> m_clipboardMonitor;
    std::function<QWidget *()> m_settingsWindowFactory;
    bool m_terminationInProgress = false;
    bool m_terminated = false;
};
