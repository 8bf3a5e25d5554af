#pragma once

#include "Capture/DVCaptureScreenshot.h"
#include "Capture/ScreenRecordPermissionService.h"
#include "Capture/TableCaptureService.h"
#include "Capture/TableCopyFormat.h"
#include "Capture/TextRecognitionError.h"
#include "MenuBar/CopyAlertNotifiaction.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class HVStatusMenuControllerDelegate;
class SerialQueue;
class QSystemTrayIcon;
class QTimer;
class QWidget;

// The status item, the global shortcuts and the capture flows: a pressed
// shortcut starts a capture, and its text or table ends up in the history and
// on the clipboard, with a short notice and, when the user wants it, the web
// links of a text opened. One instance, owned by the application delegate.
// Main thread only, except where a member says otherwise.
class HVStatusMenuController : public QObject
{
    Q_OBJECT

public:
    // How long after the screenshot a still-running recognition says so.
    static constexpr int recognitionProgressDelayMilliseconds = 500;

    explicit HVStatusMenuController(QObject *parent = nullptr);
    ~HVStatusMenuController() override;

    HVStatusMenuControllerDelegate *delegate = nullptr;
    // The popover last made; every flow that starts a capture closes it first.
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

private:
    enum class CaptureKind { text, table };

    QPointer<QTimer> &progressWorkItem(CaptureKind kind);
    bool &progressIsDue(CaptureKind kind);
    void cancelProgress(CaptureKind kind);
    void finishRecognition(CaptureKind finished);
    void closePopover();
    // The "Global shortcuts ready" line, naming every shortcut that works.
    void reportRegisteredShortcuts();
    static CopyAlertNotifiaction progressNotice(CaptureKind kind);
    static void showNotice(const CopyAlertNotifiaction &kind, bool autoDismiss);

    void handleTableScreenshot(const DVCaptureScreenshot::CaptureResult &result, TableCopyFormat format);
    void handleCapturedTable(const ScrivoTable &table, TableCopyFormat format);
    static void presentTableCaptureUnavailableAlert(const TableCaptureService::CaptureError &error);
    SerialQueue &tableCaptureQueue();

    // Whether each kind's progress notice has come due in the capture now running.
    bool m_textProgressIsDue = false;
    bool m_tableProgressIsDue = false;
    // The screenshot of a table capture blocks while the user picks, so it
    // runs on a thread of its own; made at the first table capture.
    std::unique_ptr<SerialQueue> m_tableCaptureQueue;
};
