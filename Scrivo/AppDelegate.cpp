#include "AppDelegate.h"

#include "Capture/AppSettings.h"
#include "Capture/TextRecognitionRecoveryController.h"
#include "History/ClipboardMonitor.h"
#include "MenuBar/AppReviewPromptManager.h"
#include "MenuBar/HVStatusMenuController.h"
#include "MenuBar/LaunchAtLoginService.h"
#include "MenuBar/NSOboardingWindowController.h"
#include "MenuBar/SoftwareUpdateService.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Process/ChildProcess.h"
#include "Settings/MainWindowController.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace {
AppDelegate *sharedDelegate = nullptr;
}

AppDelegate::AppDelegate(QObject *parent)
    : AppDelegate(HistoryStore::defaultPath(), parent)
{
}

AppDelegate::AppDelegate(QString storePath, QObject *parent)
    : QObject(parent)
    , HistoryOperations(std::move(storePath))
    , m_clipboardMonitor(std::make_unique<ClipboardMonitor>(*this, ignoredClipboardValue))
{
    Q_ASSERT(!sharedDelegate);
    sharedDelegate = this;
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationIsQuitting);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        makeApplicationMenu();
}

void AppDelegate::makeApplicationMenu()
{
    m_applicationMenu = std::make_unique<QMenu>();
    QMenu *menu = m_applicationMenu.get();
    QAction *open = menu->addAction(tr("Open Scrivo"));
    open->setObjectName(QStringLiteral("openScrivo"));
    connect(open, &QAction::triggered, this, [this] {
        if (!statusBarController().isStatusMenuShown())
            statusBarController().toggleStatusMenu();
    });
    QAction *settings = menu->addAction(tr("Settings…"));
    settings->setObjectName(QStringLiteral("settings"));
    connect(settings, &QAction::triggered, this, &AppDelegate::openSettings);
    menu->addSeparator();
    QAction *quit = menu->addAction(tr("Quit Scrivo"));
    quit->setObjectName(QStringLiteral("quit"));
    // The menu's Quit ends Scrivo without clearing the history; only the popover's Quit may.
    connect(quit, &QAction::triggered, this, [this] { terminate(); });
}

AppDelegate::~AppDelegate()
{
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
}

AppDelegate *AppDelegate::shared()
{
    return sharedDelegate;
}

HVStatusMenuController &AppDelegate::statusBarController()
{
    if (!m_statusBarController)
        m_statusBarController = std::make_unique<HVStatusMenuController>();
    return *m_statusBarController;
}

void AppDelegate::setupStatusBar()
{
    m_statusBarController = std::make_unique<HVStatusMenuController>();
    m_statusBarController->delegate = this;
    m_statusBarController->setup();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The start-up sequence, in this order; each step joins with its component:
    // 1. the review prompt's first eligible date,
    AppReviewPromptManager::shared().registerInitialEligibleDateIfNeeded();
    // 2. in the direct edition, the update service and "Check for Updates…",
    if (edition == Edition::direct) {
        SoftwareUpdateService::shared().start();
        addCheckForUpdatesMenuItem();
    }
    // 3. the status item with its controller (it finishes on the next turn of the main queue),
    setupStatusBar();
    // The recovery alerts' "Quit Scrivo" ends the application the one way it ends.
    QPointer<AppDelegate> self(this);
    TextRecognitionRecoveryController::shared().setQuitHandler([self] {
        if (self)
            self->terminate();
    });
    // 4. the launch-at-login migration,
    LaunchAtLoginService::shared().migrateLegacySettingIfNeeded();
    // 5. onboarding, until the user has completed it,
    showOnboardingIfNeeded();
    // 6. the clipboard timer.
    auto *timer = new QTimer(this);
    timer->setInterval(500);
    // Coarse timers may fire up to 5% late, well inside the 0.1 s allowed.
    timer->setTimerType(Qt::CoarseTimer);
    connect(timer, &QTimer::timeout, this, &AppDelegate::clipboardTimerFired);
    timer->start();
    clipboardTimer = timer;
    // The history store is not opened here but at its first use.
}

void AppDelegate::showOnboardingIfNeeded()
{
    if (AppSettings::onboardingShown())
        return;
    // What the user copied before meeting Scrivo stays on the clipboard, and
    // stays out of the history.
    m_clipboardMonitor->treatCurrentClipboardAsSeen();
    onboardingWindowController = std::make_unique<NSOboardingWindowController>();
    onboardingWindowController->showWindow();
}

void AppDelegate::clipboardTimerFired()
{
    // The poll runs after the tick has returned.
    QPointer<AppDelegate> self(this);
    MainQueue::async([self] {
        if (self)
            self->checkClipboard();
    });
}

void AppDelegate::checkClipboard()
{
    m_clipboardMonitor->checkClipboard();
}

bool AppDelegate::isDuplicateOfLatest(const QString &text)
{
    return m_clipboardMonitor->isDuplicateOfLatest(text);
}

void AppDelegate::removeDuplicateItem(const QString &matching)
{
    m_clipboardMonitor->removeDuplicateItem(matching);
}

bool AppDelegate::terminate(const std::function<bool()> &mayInteract)
{
    if (m_terminated)
        return true;
    // A second request while the user answers the quit alert waits for that answer.
    if (m_terminationInProgress)
        return false;
    m_terminationInProgress = true;
    const TerminateReply reply = applicationShouldTerminate(mayInteract ? mayInteract : [] { return true; });
    m_terminationInProgress = false;
    if (reply == TerminateReply::terminateCancel)
        return false;
    applicationWillTerminate();
    emit terminated();
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    m_terminated = true;
    if (clipboardTimer) {
        clipboardTimer->stop();
        delete clipboardTimer;
    }
    // Helper programs such as the region picker end with us.
    ChildProcess::terminateAll();
}

void AppDelegate::applicationIsQuitting()
{
    // Something ended the event loop without passing through terminate():
    // nothing can be refused any more, but nothing pending is dropped.
    if (m_terminated)
        return;
    if (hasOpenedStore())
        savePendingChangesWithoutAsking();
    applicationWillTerminate();
}

bool AppDelegate::anotherInstanceDidStart()
{
    qCInfo(lcApp, "Scrivo was started again; this instance keeps running.");
    // Before the status item exists (the first moments of start-up) there is nothing to show.
    return m_statusBarController && m_statusBarController->bringStatusMenuForward();
}

void AppDelegate::addCheckForUpdatesMenuItem()
{
    QMenu *menu = m_applicationMenu.get();
    if (!menu)
        return;
    const QList<QAction *> items = menu->actions();
    for (const QAction *item : items) {
        if (item->objectName() == QLatin1String("checkForUpdates"))
            return;
    }
    auto *item = new QAction(tr("Check for Updates…"), menu);
    item->setObjectName(QStringLiteral("checkForUpdates"));
    connect(item, &QAction::triggered, this, &AppDelegate::checkForUpdates);
    // Above "Quit Scrivo" and its separator, or last.
    QAction *before = nullptr;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i)->objectName() == QLatin1String("quit")) {
            before = i > 0 && items.at(i - 1)->isSeparator() ? items.at(i - 1) : items.at(i);
            break;
        }
    }
    menu->insertAction(before, item);
}

void AppDelegate::checkForUpdates()
{
    if (UpdaterController *updater = SoftwareUpdateService::shared().updaterController())
        updater->checkForUpdates();
}

void AppDelegate::openSettings()
{
    QPointer<AppDelegate> self(this);
    MainQueue::async([self] {
        if (self)
            self->presentSettings(DVTabs::General);
    });
}

void AppDelegate::presentSettings(DVTabs tab)
{
    if (m_statusBarController && m_statusBarController->popoverWindow)
        m_statusBarController->popoverWindow->close();
    tabToLoad = tab;
    showSettingsWindow();
}

void AppDelegate::setSettingsWindowFactory(std::function<QWidget *()> factory)
{
    m_settingsWindowFactory = std::move(factory);
}

void AppDelegate::showSettingsWindow()
{
    if (!windowController) {
        // An ordinary window: kept above other programs, it would hide the
        // dialogs, mail program and browser that it opens itself.
        windowController.reset(m_settingsWindowFactory ? m_settingsWindowFactory() : new MainWindowController(edition));
    }
    // Not made: nothing is shown, and the next request tries again.
    if (!windowController)
        return;
    windowController->setWindowState(windowController->windowState() & ~Qt::WindowMinimized);
    windowController->show();
    windowController->raise();
    windowController->activateWindow();
}
