#include "HVStatusMenuController.h"

#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "Capture/DVRecognizeText.h"
#include "Capture/DVUtliity.h"
#include "Capture/TextRecognitionRecoveryController.h"
#include "FloatingAlertController.h"
#include "MenuBar/AppReviewPromptManager.h"
#include "MenuBar/DVAlertDisplayViewController.h"
#include "MenuBar/DVDonotshowAgainAlert.h"
#include "MenuBar/HVStatusMenuControllerDelegate.h"
#include "MenuBar/StatusMenuActions.h"
#include "MenuBar/StatusMenuHistorySection.h"
#include "MenuBar/StatusMenuView.h"
#include "MenuBar/ShortcutName.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Logging/StandardOutput.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Workspace/Workspace.h"
#include "Settings/TranslateWindowController.h"
#include "Settings/TranslationService.h"
#include "URL+extension.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

// Resources built into a static library are registered by hand.
static void registerStatusItemImages()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(StatusItemImages);
        return true;
    }();
    Q_UNUSED(registered);
}

HVStatusMenuController::HVStatusMenuController(QObject *parent)
    : QObject(parent)
{
}

HVStatusMenuController::~HVStatusMenuController()
{
    // The popover is a window of its own, with no parent to take it along.
    delete popoverWindow.data();
    // A table capture's thread uses this controller until it ends; at quit its picker has been ended already.
    m_tableCaptureQueue.reset();
}

void HVStatusMenuController::setup()
{
    QPointer<HVStatusMenuController> self(this);
    MainQueue::async([self] {
        if (self)
            self->setupStatusItem();
    });
}

void HVStatusMenuController::setupStatusItem()
{
    GlobalShortcutRegistry &registry = GlobalShortcutRegistry::shared();
    ShortcutName::migrateCaptureAndTranslateShortcut(registry, UserDefaults::standard());
    // Every name is in use from the start, so each entry holds its default until the user changes it.
    for (const HotKeyName &name : ShortcutName::all())
        registry.shortcut(name);

    registerStatusItemImages();
    appStatusItem = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/MenuStatusIcon.png")), this);
    appStatusItem->setToolTip(QStringLiteral("Scrivo"));
    // A tray application has no menu bar; the icon's menu stands in for it.
    if (AppDelegate *appDelegate = AppDelegate::shared(); appDelegate && appDelegate->applicationMenu())
        appStatusItem->setContextMenu(appDelegate->applicationMenu());
    // The icon appears by itself once a tray starts; until then the shortcuts are the way in.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        StandardOutput::printLine(QStringLiteral(
            "No system tray is running, so Scrivo shows no icon for now; its keyboard shortcuts work all the same."));
    // A left click opens or closes the popover; the right click shows the menu.
    connect(appStatusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            openStatusMenu();
    });
    appStatusItem->show();

    // What this installation can do is probed once, starting the recognition
    // engine; done here, off the main thread, it is known before the first capture.
    QThreadPool::globalInstance()->start([] { Capabilities::current(); });

    registerShortcuts();
}

void HVStatusMenuController::registerShortcuts()
{
    ShortcutName::Actions actions;
    actions.captureText = [this] {
        closeStatusMenu();
        captureText(false);
    };
    actions.clearHistory = [this] { clearHistoryWithConfirmation(); };
    actions.toggleStatusMenu = [this] { toggleStatusMenu(); };
    actions.toggleOpenURL = [] { toggleOpenURLSetting(); };
    actions.captureAndTranslate = [this] {
        closeStatusMenu();
        captureText(true);
    };
    ShortcutName::Availability availability;
    // Where nothing can translate, Capture & Translate is Capture Text.
    availability.captureAndTranslate = true;
    GlobalShortcutRegistry &registry = GlobalShortcutRegistry::shared();
    ShortcutName::registerHandlers(registry, this, actions, availability);

    // Whether tables can be captured is known once the engine has been
    // started, which takes a moment: Capture Table gets its handler when the
    // probe, run off the main thread, has answered; where it cannot be done
    // its key stays free for other applications.
    QPointer<HVStatusMenuController> self(this);
    QThreadPool::globalInstance()->start([self] {
        const bool tableCapture = Capabilities::current().tableCapture;
        MainQueue::async([self, tableCapture] {
            if (!self)
                return;
            ShortcutName::Actions tableActions;
            tableActions.captureTable = [controller = self.data()] { controller->captureTable(); };
            ShortcutName::Availability tableAvailability;
            tableAvailability.captureTable = tableCapture;
            ShortcutName::registerHandlers(GlobalShortcutRegistry::shared(), self, tableActions, tableAvailability);
            self->reportRegisteredShortcuts();
        });
    });
}

void HVStatusMenuController::reportRegisteredShortcuts()
{
    GlobalShortcutRegistry &registry = GlobalShortcutRegistry::shared();
    // Refused grabs are reported by the registry as they happen.
    QStringList active;
    for (const HotKeyName &name : ShortcutName::all()) {
        if (registry.status(name) == GlobalShortcutRegistry::Status::Active)
            active.append(name.rawValue() + QLatin1Char(' ') + registry.shortcut(name)->displayText());
    }
    qCInfo(lcHotKeys, "Global shortcuts ready: %s",
           qPrintable(active.isEmpty() ? QStringLiteral("none") : active.join(QStringLiteral(", "))));
}

void HVStatusMenuController::toggleOpenURLSetting()
{
    UserDefaults::standard().setBool(AppSettings::Keys::openURLFromCopied, !AppSettings::openURLFromCopied());
}

void HVStatusMenuController::closeStatusMenu()
{
    if (popoverWindow)
        popoverWindow->close();
}

void HVStatusMenuController::openStatusMenu()
{
    toggleStatusMenu();
}

QString HVStatusMenuController::shortcutText(const HotKeyName &name)
{
    const std::optional<KeyboardShortcut> shortcut = GlobalShortcutRegistry::shared().shortcut(name);
    return shortcut ? GlobalShortcutRegistry::description(*shortcut) : QStringLiteral("Add shortcut");
}

int HVStatusMenuController::popoverHeight(int itemCount)
{
    const Capabilities capabilities = Capabilities::current();
    // The capture section with its first row, and each further row with its divider.
    const int base = capabilities.translation ? 105 : 64;
    const int extra = capabilities.tableCapture ? 41 : 0;
    // The switches, the search field, the footer and the dividers.
    const int fixed = 189;
    if (itemCount <= 0)
        return base + extra + fixed + StatusMenuHistorySection::emptyHeight;
    return base + extra + fixed + StatusMenuHistorySection::listHeight(itemCount);
}

QPoint HVStatusMenuController::popoverOrigin(const QRect &iconGeometry, const QSize &size,
                                             const QRect &screenGeometry, const QRect &availableGeometry,
                                             const QPoint &pointer)
{
    const QRect anchor = iconGeometry.isValid() && !iconGeometry.isEmpty() ? iconGeometry : QRect(pointer, QSize(1, 1));
    // A panel in the lower half of the screen: the popover opens upwards.
    const bool above = anchor.center().y() > screenGeometry.center().y();
    int x = anchor.center().x() - size.width() / 2;
    int y = above ? anchor.top() - size.height() : anchor.bottom() + 1;
    x = std::clamp(x, availableGeometry.left(), std::max(availableGeometry.left(), availableGeometry.right() + 1 - size.width()));
    y = std::clamp(y, availableGeometry.top(), std::max(availableGeometry.top(), availableGeometry.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

void HVStatusMenuController::toggleStatusMenu()
{
    if (!appStatusItem)
        return;
    if (isStatusMenuShown()) {
        closeStatusMenu();
        return;
    }

    // A fresh snapshot at every opening, numbered newest first.
    const QList<StatusMenuHistoryItem> items =
        StatusMenuHistoryItem::snapshot(SBMItem::fetchAll(SBMItem::Tables::undecoded));
    auto actions = std::make_shared<StatusMenuActions>(this);
    auto *view = new StatusMenuView(actions, shortcutText(ShortcutName::captureSC()),
                                    shortcutText(ShortcutName::captureTableSC()),
                                    shortcutText(ShortcutName::captureAndTranslateSC()),
                                    shortcutText(ShortcutName::clearTCHistory()), AppSettings::keepLineBreaks(),
                                    AppSettings::openURLFromCopied(), QString(), items, items);

    // The window is made once and keeps its place on the X server; its
    // content, the view with this opening's snapshot and actions, is new
    // at every opening, and the previous one goes.
    QWidget *popover = popoverWindow;
    if (!popover) {
        // Closed by a click outside it or by Escape. The click that closes it is
        // not passed on, so a click on the tray icon while it is open only closes it.
        popover = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popover->setObjectName(QStringLiteral("StatusMenuPopover"));
        popover->setWindowTitle(QStringLiteral("Scrivo"));
        popover->setAttribute(Qt::WA_NoMouseReplay);
        auto *layout = new QVBoxLayout(popover);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        popover->installEventFilter(this);
        popoverWindow = popover;
        m_spareHistoryRows = new QWidget(popover);
        m_spareHistoryRows->setObjectName(QStringLiteral("spareHistoryRows"));
        m_spareHistoryRows->hide();
    }
    // Normally gone since the popover closed (popoverDidClose).
    delete m_statusMenuView.data();
    m_statusMenuView = view;
    // Only the row widgets of the last opening's list are used again, to
    // show this opening's entries.
    view->historySection()->keepRowsIn(m_spareHistoryRows);
    popover->layout()->addWidget(view);
    const QSize size(popoverWidth, popoverHeight(int(items.size())));
    popover->setFixedSize(size);

    const QRect iconGeometry = appStatusItem->geometry();
    const QPoint pointer = iconGeometry.isValid() && !iconGeometry.isEmpty() ? QPoint() : QCursor::pos();
    QScreen *screen = iconGeometry.isValid() && !iconGeometry.isEmpty() ? QGuiApplication::screenAt(iconGeometry.center())
                                                                        : QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        popover->move(popoverOrigin(iconGeometry, size, screen->geometry(), screen->availableGeometry(), pointer));
    popover->show();
    popover->activateWindow();

    QPointer<QWidget> opened(popover);
    QPointer<HVStatusMenuController> self(this);
    MainQueue::async([self, opened] {
        if (self && opened)
            self->clearFirstResponder(opened);
    });
}

StatusMenuView *HVStatusMenuController::statusMenuView() const
{
    return m_statusMenuView;
}

bool HVStatusMenuController::bringStatusMenuForward()
{
    if (!isStatusMenuShown())
        toggleStatusMenu();
    else if (popoverWindow) {
        popoverWindow->raise();
        popoverWindow->activateWindow();
    }
    return isStatusMenuShown();
}

void HVStatusMenuController::clearFirstResponder(QWidget *popover)
{
    if (popover && popover->isVisible())
        popover->setFocus(Qt::OtherFocusReason);
}

bool HVStatusMenuController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == popoverWindow.data()) {
        // Closing (a click outside, Escape, a command) only hides the window:
        // closed, Qt would destroy it on the X server, and making it again
        // is most of what an opening costs.
        if (event->type() == QEvent::Close) {
            event->ignore();
            popoverWindow->hide();
            return true;
        }
        if (event->type() == QEvent::Show)
            popoverDidShow();
        else if (event->type() == QEvent::Hide)
            popoverDidClose();
    }
    return QObject::eventFilter(watched, event);
}

void HVStatusMenuController::popoverDidShow()
{
    if (appStatusItem)
        m_statusButtonTag = 1;
}

void HVStatusMenuController::popoverDidClose()
{
    if (appStatusItem)
        m_statusButtonTag = 0;
    // This opening's content goes, once whatever closed the popover has returned.
    if (m_statusMenuView)
        m_statusMenuView->deleteLater();
}

bool HVStatusMenuController::writeHistoryEntry(const QString &title, const std::optional<ScrivoTable> &table,
                                               TableCopyFormat format)
{
    Pasteboard &pasteboard = Pasteboard::general();
    if (!table) {
        pasteboard.clearContents();
        return pasteboard.setString(title);
    }
    AppDelegate *appDelegate = AppDelegate::shared();
    // The clipboard monitor is to pass over the table's own text.
    if (appDelegate)
        appDelegate->ignoredClipboardValue = DVUtliity::primaryString(*table, format);
    if (DVUtliity::copy(*table, format, pasteboard))
        return true;
    // Not on the clipboard, so no mark may stand for it.
    if (appDelegate)
        appDelegate->ignoredClipboardValue.reset();
    return false;
}

void HVStatusMenuController::copyHistoryItem(const StatusMenuHistoryItem &item)
{
    closeStatusMenu();
    // The copy format set now, not the one in force when the table was captured.
    if (!writeHistoryEntry(item.title, item.decodedTable(), AppSettings::tableCopyFormat())) {
        StandardOutput::printLine(QStringLiteral("Could not put the history entry on the clipboard; another "
                                                 "program may be holding it. Try copying it again."));
        return;
    }
    if (AppSettings::captureSuccessNotification())
        showNotice(CopyAlertNotifiaction::copied, true);
    AppReviewPromptManager::shared().requestReviewIfAppropriate();
}

void HVStatusMenuController::deleteHistoryItem(const StatusMenuHistoryItem &item)
{
    AppDelegate *appDelegate = AppDelegate::shared();
    if (!appDelegate)
        return;
    // By the record's identity: the clipboard monitor may have added entries
    // since the snapshot, and a record already gone is not replaced by another.
    QPointer<HVStatusMenuController> self(this);
    appDelegate->deleteItem(item.identity, [self] {
        if (self)
            self->didDeleteHistoryItem();
        else
            showNotice(CopyAlertNotifiaction::delete_, true);
    });
}

void HVStatusMenuController::didDeleteHistoryItem()
{
    closeStatusMenu();
    showNotice(CopyAlertNotifiaction::delete_, true);
}

void HVStatusMenuController::clearHistoryWithConfirmation()
{
    AppDelegate *appDelegate = AppDelegate::shared();
    if (!appDelegate)
        return;
    QPointer<HVStatusMenuController> self(this);
    QPointer<AppDelegate> confirmedFor(appDelegate);
    DVDonotshowAgainAlert::showClearHistoryConfirmation([self, confirmedFor] {
        if (self && confirmedFor)
            self->clearHistory(*confirmedFor);
    });
}

void HVStatusMenuController::clearHistory(AppDelegate &appDelegate)
{
    Pasteboard &pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.setString(QString());
    appDelegate.clearHistory();
    closeStatusMenu();
}

void HVStatusMenuController::openSettings()
{
    closeStatusMenu();
    if (delegate)
        delegate->openSettings();
}

void HVStatusMenuController::quit()
{
    if (AppSettings::clearHistoryOnQuit() && delegate)
        delegate->clearHistory();
    if (AppDelegate *appDelegate = AppDelegate::shared())
        appDelegate->terminate();
}

void HVStatusMenuController::didTapOnScreenShot()
{
    closeStatusMenu();
    captureText(false);
}

void HVStatusMenuController::captureAndTranslate()
{
    closeStatusMenu();
    captureText(true);
}

void HVStatusMenuController::quitApp()
{
    quit();
}

void HVStatusMenuController::keepLineBreakSwitchToggled(bool on)
{
    UserDefaults::standard().setBool(AppSettings::Keys::keepLineBreaks, on);
}

void HVStatusMenuController::openURLSwitchToggled(bool on)
{
    UserDefaults::standard().setBool(AppSettings::Keys::openURLFromCopied, on);
}

void HVStatusMenuController::toggleTranslateSwitch(bool on)
{
    UserDefaults::standard().setBool(QStringLiteral("shouldTranslateKey"), on);
}

void HVStatusMenuController::settingsButtonTapped()
{
    if (delegate)
        delegate->openSettings();
}

void HVStatusMenuController::showNotice(const CopyAlertNotifiaction &kind, bool autoDismiss)
{
    qCInfo(lcApp, "Notice: %s", qPrintable(DVAlertDisplayViewController::headingText(kind)));
    FloatingAlertController::shared().show(kind, autoDismiss);
}

void HVStatusMenuController::showBusyNotice()
{
    const FloatingAlertController &alerts = FloatingAlertController::shared();
    const std::optional<CopyAlertNotifiaction> &current = alerts.currentType();
    if (current
        && (current->kind() == CopyAlertNotifiaction::recognizingText
            || current->kind() == CopyAlertNotifiaction::recognizingTable)
        && alerts.window() && alerts.isVisible())
        return;
    showNotice(CopyAlertNotifiaction::visionBusy, true);
}

void HVStatusMenuController::captureText(bool translate)
{
    // Only a running text capture refuses; a table capture may run meanwhile,
    // the engine serves one recognition at a time by itself.
    if (isRecognizingText) {
        showBusyNotice();
        return;
    }
    isRecognizingText = true;
    QPointer<HVStatusMenuController> self(this);
    DVRecognizeText::shared().captureText(
        [self] {
            if (self && self->isRecognizingText)
                self->scheduleRecognitionProgress(CopyAlertNotifiaction::recognizingText);
        },
        [self, translate](std::optional<QString> text, std::optional<TextRecognitionError> error) {
            if (self)
                self->handleTextCaptureResult(text, error, translate);
        });
}

void HVStatusMenuController::handleTextCaptureResult(const std::optional<QString> &text,
                                                     const std::optional<TextRecognitionError> &error, bool translate)
{
    finishTextRecognition();

    if (error && error->errorCase() == TextRecognitionError::engineBusy) {
        showBusyNotice();
        return;
    }
    // The system's own prompt for screen access is up; it speaks for itself.
    if (error && error->errorCase() == TextRecognitionError::permissionPromptPresented)
        return;
    if (!error) {
        // The episode of failures is over, also for an empty result.
        MainQueue::async([] {
            TextRecognitionRecoveryController::shared().setHasPresentedRecognitionFailureInCurrentEpisode(false);
        });
    }

    AppDelegate *appDelegate = AppDelegate::shared();
    if (!appDelegate)
        return;

    if (error || !text || text->isEmpty()) {
        if (AppSettings::captureSuccessNotification())
            showNotice(CopyAlertNotifiaction::captureFailed, true);
        // After this returns, so that the notice is up before any alert.
        if (error) {
            const TextRecognitionError failure = *error;
            MainQueue::async([failure] { TextRecognitionRecoveryController::shared().handle(failure); });
        }
        return;
    }

    QString captured = *text;
    if (!AppSettings::keepLineBreaks()) {
        captured.replace(QLatin1Char('\n'), QLatin1Char(' '));
        captured.replace(QLatin1Char('\t'), QLatin1Char(' '));
    }
    // The history first: the clipboard monitor then finds the text is the
    // newest entry and does not record it again.
    appDelegate->saveItem(captured);
    Pasteboard &pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    const bool copied = pasteboard.setString(captured);
    if (!copied) {
        StandardOutput::printLine(QStringLiteral("Could not put the captured text on the clipboard; it is in the "
                                                 "history, where it can be copied again."));
    } else {
        if (AppSettings::captureSuccessNotification())
            showNotice(CopyAlertNotifiaction::captureSuccess, true);
        AppReviewPromptManager::shared().requestReviewIfAppropriate();
    }

    if (AppSettings::openURLFromCopied())
        openDetectedURLs(captured);

    // Where nothing can translate, Capture & Translate is Capture Text, without a word.
    if (translate && Capabilities::current().translation) {
        TranslationService::shared().translationText = captured;
        showTranslateWindow();
    }
}

void HVStatusMenuController::showTranslateWindow()
{
    // A new window for every result; it ends with its window.
    auto *controller = new TranslateWindowController;
    controller->showWindow();
}

void HVStatusMenuController::captureTable()
{
    // Where the engine cannot start, nothing at all happens, as if there were no such command.
    if (!Capabilities::current().tableCapture)
        return;
    closeStatusMenu();
    // Only a running table capture refuses; a text capture may run meanwhile.
    if (isRecognizingTable) {
        showBusyNotice();
        return;
    }
    isRecognizingTable = true;
    // Read once: a change while the user picks does not affect this capture.
    const TableCopyFormat format = AppSettings::tableCopyFormat();
    QPointer<HVStatusMenuController> self(this);
    MainQueue::async([self, format] {
        if (self)
            self->requestTableCapturePermission(format);
    });
}

void HVStatusMenuController::requestTableCapturePermission(TableCopyFormat format)
{
    QPointer<HVStatusMenuController> self(this);
    ScreenRecordPermissionService::shared().requestAccess(
        [self, format](ScreenRecordPermissionService::RequestResult result) {
            if (self)
                self->handleTablePermissionResult(result, format);
        });
}

void HVStatusMenuController::handleTablePermissionResult(ScreenRecordPermissionService::RequestResult result,
                                                         TableCopyFormat format)
{
    switch (result) {
    case ScreenRecordPermissionService::RequestResult::granted:
        tableCaptureQueue().async([this, format] { runTableCapture(format); });
        return;
    case ScreenRecordPermissionService::RequestResult::systemPromptPresented:
        // Access was requested just now; as with Capture Text, that answer ends the capture quietly.
        finishTableRecognition();
        return;
    case ScreenRecordPermissionService::RequestResult::denied:
        finishTableRecognition();
        TextRecognitionRecoveryController::shared().handle(TextRecognitionError(TextRecognitionError::permissionDenied));
        return;
    }
}

SerialQueue &HVStatusMenuController::tableCaptureQueue()
{
    if (!m_tableCaptureQueue)
        m_tableCaptureQueue = std::make_unique<SerialQueue>(QStringLiteral("com.halvern.scrivo.table-capture"));
    return *m_tableCaptureQueue;
}

void HVStatusMenuController::runTableCapture(TableCopyFormat format)
{
    Q_ASSERT(m_tableCaptureQueue && m_tableCaptureQueue->isCurrent());
    // The engine's language data loads while the user picks the region.
    (tableCaptureService ? *tableCaptureService : TableCaptureService::shared()).prepareEngine();
    // The controller outlives this job: its destructor waits for the queue.
    DVCaptureScreenshot screenshot(DVCaptureScreenshot::defaultScreenCaptureURL());
    const DVCaptureScreenshot::CaptureResult result = screenshot.capture();
    QPointer<HVStatusMenuController> self(this);
    MainQueue::async([self, result, format] {
        if (self)
            self->handleTableScreenshot(result, format);
    });
}

void HVStatusMenuController::handleTableScreenshot(const DVCaptureScreenshot::CaptureResult &result,
                                                   TableCopyFormat format)
{
    switch (result.kind) {
    case DVCaptureScreenshot::CaptureResult::cancelled:
        finishTableRecognition();
        return;
    case DVCaptureScreenshot::CaptureResult::failure: {
        finishTableRecognition();
        const DVCaptureScreenshot::CaptureError error =
            result.error.value_or(DVCaptureScreenshot::CaptureError(DVCaptureScreenshot::CaptureError::missingOutput));
        TextRecognitionRecoveryController &recovery = TextRecognitionRecoveryController::shared();
        if (error.errorCase() == DVCaptureScreenshot::CaptureError::permissionDenied)
            recovery.handle(TextRecognitionError(TextRecognitionError::permissionDenied));
        else
            recovery.handle(TextRecognitionError::makeScreenshotFailed(error));
        return;
    }
    case DVCaptureScreenshot::CaptureResult::success:
        break;
    }

    scheduleRecognitionProgress(CopyAlertNotifiaction::recognizingTable);
    TableCaptureService &service = tableCaptureService ? *tableCaptureService : TableCaptureService::shared();
    QPointer<HVStatusMenuController> self(this);
    service.captureTable(result.image, [self, format](const TableCaptureService::Outcome &outcome) {
        if (!self)
            return;
        if (const auto *table = std::get_if<ScrivoTable>(&outcome))
            self->handleCapturedTable(*table, format);
        else
            self->handleTableCaptureError(std::get<TableCaptureService::CaptureError>(outcome));
    });
}

void HVStatusMenuController::handleCapturedTable(const ScrivoTable &table, TableCopyFormat format)
{
    // Also ends this capture's progress notice when a text capture goes on.
    finishTableRecognition();
    AppDelegate *appDelegate = AppDelegate::shared();
    if (!appDelegate)
        return;
    TextRecognitionRecoveryController::shared().setHasPresentedRecognitionFailureInCurrentEpisode(false);
    appDelegate->saveCapturedTable(table);
    // The clipboard monitor is to pass over the table's own text.
    appDelegate->ignoredClipboardValue = DVUtliity::primaryString(table, format);
    if (!DVUtliity::copy(table, format, Pasteboard::general())) {
        // Not on the clipboard, so no mark may stand for it.
        appDelegate->ignoredClipboardValue.reset();
        StandardOutput::printLine(QStringLiteral("Could not put the captured table on the clipboard; it is in the "
                                                 "history, where it can be copied again."));
        return;
    }
    if (AppSettings::captureSuccessNotification())
        showNotice(CopyAlertNotifiaction::makeTableCaptureSuccess(format), true);
    AppReviewPromptManager::shared().requestReviewIfAppropriate();
}

void HVStatusMenuController::handleTableCaptureError(const TableCaptureService::CaptureError &error)
{
    finishTableRecognition();
    switch (error.errorCase()) {
    case TableCaptureService::CaptureError::engineBusy:
        showBusyNotice();
        return;
    case TableCaptureService::CaptureError::noTableDetected:
        // Finding no table is an answer, not a failure of the engine: the episode ends.
        TextRecognitionRecoveryController::shared().setHasPresentedRecognitionFailureInCurrentEpisode(false);
        if (AppDelegate::shared() && AppSettings::captureSuccessNotification())
            showNotice(CopyAlertNotifiaction::tableCaptureFailed, true);
        return;
    case TableCaptureService::CaptureError::unsupportedOperatingSystem:
        // Nothing a fresh start would mend: the message says what to install.
        presentTableCaptureUnavailableAlert(error);
        return;
    case TableCaptureService::CaptureError::invalidImage:
    case TableCaptureService::CaptureError::recognitionFailed:
        TextRecognitionRecoveryController::shared().handle(error);
        return;
    }
}

void HVStatusMenuController::presentTableCaptureUnavailableAlert(const TableCaptureService::CaptureError &error)
{
    qCInfo(lcApp, "Table capture is not possible here: %s", qPrintable(error.message()));
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setTextFormat(Qt::PlainText);
    alert.setText(tr("Table Capture Unavailable"));
    alert.setInformativeText(error.message());
    QPushButton *ok = alert.addButton(tr("OK"), QMessageBox::AcceptRole);
    alert.setDefaultButton(ok);
    alert.setEscapeButton(ok);
    alert.exec();
}

QPointer<QTimer> &HVStatusMenuController::progressWorkItem(CaptureKind kind)
{
    return kind == CaptureKind::text ? textRecognitionProgressWorkItem : tableRecognitionProgressWorkItem;
}

bool &HVStatusMenuController::progressIsDue(CaptureKind kind)
{
    return kind == CaptureKind::text ? m_textProgressIsDue : m_tableProgressIsDue;
}

CopyAlertNotifiaction HVStatusMenuController::progressNotice(CaptureKind kind)
{
    return kind == CaptureKind::text ? CopyAlertNotifiaction::recognizingText : CopyAlertNotifiaction::recognizingTable;
}

void HVStatusMenuController::cancelProgress(CaptureKind kind)
{
    QPointer<QTimer> &workItem = progressWorkItem(kind);
    if (workItem) {
        workItem->stop();
        workItem->deleteLater();
    }
    workItem = nullptr;
    progressIsDue(kind) = false;
}

void HVStatusMenuController::scheduleRecognitionProgress(const CopyAlertNotifiaction &kind)
{
    const CaptureKind capture =
        kind.kind() == CopyAlertNotifiaction::recognizingTable ? CaptureKind::table : CaptureKind::text;
    cancelProgress(capture);
    auto *workItem = new QTimer(this);
    workItem->setSingleShot(true);
    workItem->setTimerType(Qt::PreciseTimer);
    workItem->setInterval(recognitionProgressDelayMilliseconds);
    connect(workItem, &QTimer::timeout, this, [this, workItem, kind, capture] {
        if (progressWorkItem(capture) != workItem)
            return;
        progressWorkItem(capture) = nullptr;
        workItem->deleteLater();
        progressIsDue(capture) = true;
        showNotice(kind, false);
    });
    progressWorkItem(capture) = workItem;
    workItem->start();
}

void HVStatusMenuController::finishTextRecognition()
{
    isRecognizingText = false;
    finishRecognition(CaptureKind::text);
}

void HVStatusMenuController::finishTableRecognition()
{
    isRecognizingTable = false;
    finishRecognition(CaptureKind::table);
}

void HVStatusMenuController::finishRecognition(CaptureKind finished)
{
    cancelProgress(finished);
    const CaptureKind other = finished == CaptureKind::text ? CaptureKind::table : CaptureKind::text;
    const bool otherRuns = other == CaptureKind::text ? isRecognizingText : isRecognizingTable;
    FloatingAlertController &alerts = FloatingAlertController::shared();
    if (!otherRuns) {
        cancelProgress(other);
        alerts.dismiss();
        return;
    }
    // The other capture goes on, and so may its notice; this one's must not stay up.
    const std::optional<CopyAlertNotifiaction> &current = alerts.currentType();
    if (current && *current == progressNotice(finished) && alerts.isVisible()) {
        if (progressIsDue(other))
            showNotice(progressNotice(other), false);
        else
            alerts.dismiss();
    }
}

void HVStatusMenuController::dismissRecognitionProgressIfIdle()
{
    if (isRecognizingText || isRecognizingTable)
        return;
    cancelProgress(CaptureKind::text);
    cancelProgress(CaptureKind::table);
    FloatingAlertController::shared().dismiss();
}

void HVStatusMenuController::openDetectedURLs(const QString &text)
{
    for (const QString &link : extractURLs(text)) {
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.isValid() ? url.scheme() : QString();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            StandardOutput::printLine(QStringLiteral("Problem in opening URL"));
            continue;
        }
        Workspace::openURL(url);
    }
}
