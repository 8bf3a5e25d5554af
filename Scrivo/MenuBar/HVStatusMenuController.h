#pragma once

#include "Capture/DVCaptureScreenshot.h"
#include "Capture/ScreenRecordPermissionService.h"
#include "Capture/TableCaptureService.h"
#include "Capture/TableCopyFormat.h"
#include "Capture/TextRecognitionError.h"
#include "History/StatusMenuDelegate.h"
#include "MenuBar/CopyAlertNotifiaction.h"
#include "MenuBar/StatusMenuHistoryItem.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class AppDelegate;
class HVStatusMenuControllerDelegate;
class SerialQueue;
class StatusMenuView;
class QSystemTrayIcon;
class QTimer;
class QWidget;

// The status item, its popover, the global shortcuts and the capture flows:
// a pressed shortcut or a popover row starts a capture, and its text or table
// ends up in the history and on the clipboard, with a short notice and, when
// the user wants it, the web links of a text opened. The popover shows a fresh
// snapshot of the history at every opening. One instance, owned by the
// application delegate. Main thread only, except where a member says otherwise.
class HVStatusMenuController : public QObject, public StatusMenuDelegate
{
    Q_OBJECT

public:
    // How long after the screenshot a still-running recognition says so.
    static constexpr int recognitionProgressDelayMilliseconds = 500;

    explicit HVStatusMenuController(QObject *parent = nullptr);
    ~HVStatusMenuController() override;

    // The popover's width; its height follows the history (popoverHeight).
    static constexpr int popoverWidth = 304;

    HVStatusMenuControllerDelegate *delegate = nullptr;
    // The popover last made, kept after it closes until the next opening
    // replaces it; every flow that starts a capture closes it first.
    QPointer<QWidget> popoverWindow;
    // The icon in the system tray; made by setupStatusItem().
    QSystemTrayIcon *appStatusItem = nullptr;
    // A text capture runs / a table capture runs.
    bool isRecognizingText = false;
    bool isRecognizingTable = false;
    // The pending "recognizing" notice of each kind of capture. Each belongs
    // to its capture and goes when that capture ends, so that a notice never
    // says a capture is still running after its result was copied.
    QPointer<QTimer> textRecognitionProgressWorkItem;
    QPointer<QTimer> tableRecognitionProgressWorkItem;

    // Start-up: the rest of it (setupStatusItem) follows on the next turn of the main queue.
    void setup();
    // The one-time shortcut migration, the status item, then the shortcuts.
    void setupStatusItem();
    void registerShortcuts();
    // The Open URLs shortcut: flips "OpenURLFromCopiedSCKey"; shows nothing.
    static void toggleOpenURLSetting();

    // The tray icon's click.
    void openStatusMenu();
    // Opens the popover when it is closed, closes it when it is open.
    void toggleStatusMenu();
    // The content of the popover's latest opening.
    StatusMenuView *statusMenuView() const;
    // Whether the popover is on screen, as its show and hide report it.
    bool isStatusMenuShown() const { return m_statusButtonTag == 1; }
    // A later start of Scrivo: the popover opens, or comes to the front when it is open.
    // Answers whether it is on screen afterwards.
    bool bringStatusMenuForward();
    // The popover's height for a history of that many entries: the capture
    // rows this installation offers, the fixed parts, and at most nine rows.
    static int popoverHeight(int itemCount);
    // Where the popover of that size goes: centred under the icon, or above
    // it when the icon sits in the lower half of its screen (a bottom panel),
    // kept inside the available area. Without an icon geometry it opens at
    // the pointer, on the pointer's screen.
    static QPoint popoverOrigin(const QRect &iconGeometry, const QSize &size, const QRect &screenGeometry,
                                const QRect &availableGeometry, const QPoint &pointer);
    void popoverDidShow();
    void popoverDidClose();
    // Keyboard focus goes to the popover itself, so that no control, the
    // search field included, has it when the popover opens.
    void clearFirstResponder(QWidget *popover);

    // Puts the entry on the clipboard again: a table in the copy format set
    // now, a text as plain text; then the notice and the review prompt.
    void copyHistoryItem(const StatusMenuHistoryItem &item);
    // Deletes the stored record the entry was listed from, then closes the popover.
    void deleteHistoryItem(const StatusMenuHistoryItem &item);
    void didDeleteHistoryItem();
    // Asks first, every time; confirmed, clears the history (clearHistory).
    void clearHistoryWithConfirmation() override;
    // Empties the clipboard and the history, then closes the popover.
    void clearHistory(AppDelegate &appDelegate);
    // Closes the popover, then opens the settings window.
    void openSettings();
    // The popover's Quit: clears the history first when the user asked for
    // that, then ends the application the one way it ends.
    void quit();
    // Closes the popover when it is open.
    void closeStatusMenu() override;

    // Writes a history entry to the clipboard: a table in the format given,
    // its plain text marked so that the clipboard monitor passes over it; a
    // text as plain text. True when the clipboard took it.
    static bool writeHistoryEntry(const QString &title, const std::optional<ScrivoTable> &table,
                                  TableCopyFormat format);

    // Starts a text capture unless one runs. With translate the result is
    // also shown in a translation window, where this installation can translate.
    void captureText(bool translate);
    // The recogniser's one answer: a text (possibly empty) or an error.
    void handleTextCaptureResult(const std::optional<QString> &text, const std::optional<TextRecognitionError> &error,
                                 bool translate);

    // Shows the notice (recognizingText or recognizingTable) 0.5 s from now,
    // unless its capture ends first.
    void scheduleRecognitionProgress(const CopyAlertNotifiaction &kind);
    void finishTextRecognition();
    void finishTableRecognition();
    void dismissRecognitionProgressIfIdle();
    // Tells the user the engine is busy, unless a "recognizing" notice says so already.
    void showBusyNotice();

    // Capture Table: the table recognised in a picked region goes to the
    // clipboard in the copy format read when the command starts, and into the
    // history. Does nothing where table capture is not possible.
    void captureTable();
    void requestTableCapturePermission(TableCopyFormat format);
    void handleTablePermissionResult(ScreenRecordPermissionService::RequestResult result, TableCopyFormat format);
    // On the table capture's own thread: waits while the user picks, then
    // hands the outcome to the main thread.
    void runTableCapture(TableCopyFormat format);
    void handleTableCaptureError(const TableCaptureService::CaptureError &error);
    // The recogniser of table captures; the shared one unless a test puts in its own.
    TableCaptureService *tableCaptureService = nullptr;

    // Opens every http and https link of the text with the default handler.
    static void openDetectedURLs(const QString &text);
    // A new translation window for the text in TranslationService.
    static void showTranslateWindow();

public slots:
    // Actions for controls of interface files.
    void didTapOnScreenShot();
    void captureAndTranslate();
    void quitApp();
    void keepLineBreakSwitchToggled(bool on);
    void openURLSwitchToggled(bool on);
    // Stores "shouldTranslateKey", which nothing reads.
    void toggleTranslateSwitch(bool on);
    // Opens the settings without closing the popover.
    void settingsButtonTapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class CaptureKind { text, table };

    QPointer<QTimer> &progressWorkItem(CaptureKind kind);
    bool &progressIsDue(CaptureKind kind);
    void cancelProgress(CaptureKind kind);
    void finishRecognition(CaptureKind finished);
    // The "Global shortcuts ready" line, naming every shortcut that works.
    void reportRegisteredShortcuts();
    static CopyAlertNotifiaction progressNotice(CaptureKind kind);
    static void showNotice(const CopyAlertNotifiaction &kind, bool autoDismiss);

    void handleTableScreenshot(const DVCaptureScreenshot::CaptureResult &result, TableCopyFormat format);
    void handleCapturedTable(const ScrivoTable &table, TableCopyFormat format);
    static void presentTableCaptureUnavailableAlert(const TableCaptureService::CaptureError &error);
    SerialQueue &tableCaptureQueue();

    static QString shortcutText(const class HotKeyName &name);

    QPointer<StatusMenuView> m_statusMenuView;
    // Hidden, in the popover window: the history rows an opening's list
    // leaves for the next one.
    QPointer<QWidget> m_spareHistoryRows;
    // 1 while the popover is shown, 0 otherwise; set by its show and hide.
    int m_statusButtonTag = 0;
    // Whether each kind's progress notice has come due in the capture now running.
    bool m_textProgressIsDue = false;
    bool m_tableProgressIsDue = false;
    // The screenshot of a table capture blocks while the user picks, so it
    // runs on a thread of its own; made at the first table capture.
    std::unique_ptr<SerialQueue> m_tableCaptureQueue;
};
