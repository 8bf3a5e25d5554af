#pragma once

#include "Capture/DVCaptureScreenshot.h"
#include "Capture/ScrivoError.h"
#include "Capture/TableCaptureError.h"
#include "Capture/TextRecognitionError.h"

#include <QString>
#include <QStringList>

#include <functional>

// Turns capture failures into alerts that lead to the cure: screen capture
// access, another try at the screenshot, or a fresh start of the application
// when the recognition engine keeps failing. Two guarded alerts never stack,
// and the fresh-start alert shows at most once per episode of failures.
// Main thread only; every alert is modal and handle() returns once it closes.
class TextRecognitionRecoveryController
{
public:
    static TextRecognitionRecoveryController &shared();

    void handle(const TextRecognitionError &error);
    // Any table recognition failure: the fresh-start alert.
    void handle(const TableCaptureError &error);
    // A screenshot failure handed over as it is: the same alerts as for the
    // text capture's permissionDenied and screenshotFailed.
    void handle(const DVCaptureScreenshot::CaptureError &error);
    // Any other error: the fresh-start alert.
    void handle(const ScrivoError &error);

    bool isPresentingAlert() const { return m_isPresentingAlert; }
    // Cleared by the capture flows when a capture succeeds: a new episode starts.
    bool hasPresentedRecognitionFailureInCurrentEpisode() const { return m_hasPresentedRecognitionFailureInCurrentEpisode; }
    void setHasPresentedRecognitionFailureInCurrentEpisode(bool presented)
    {
        m_hasPresentedRecognitionFailureInCurrentEpisode = presented;
    }

    // "Quit Scrivo" ends the application through this. Set at start-up to the
    // application's termination path; unset (or null) it asks the event loop to quit.
    void setQuitHandler(std::function<void()> quit);

private:
    TextRecognitionRecoveryController() = default;

    void presentFreshStartAlert(const ScrivoError &error);
    void presentScreenCaptureFailedAlert(const ScrivoError &error);
    void presentPermissionAlert();
    void copyDiagnostics(const ScrivoError &error);
    // Runs a warning alert modally; the answer is the index of the button that closed it.
    int runAlert(const QString &title, const QString &informativeText, const QStringList &buttons);

    bool m_isPresentingAlert = false;
    bool m_hasPresentedRecognitionFailureInCurrentEpisode = false;
    std::function<void()> m_quit;
};
