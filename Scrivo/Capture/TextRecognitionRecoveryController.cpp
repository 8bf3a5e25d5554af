/*
 * Chooses the alert, if one is due, for a failed capture and acts on the button pressed. The
 * handle overloads must run on the main thread; they reduce each error type to a ScrivoError and
 * pass it to one of three alerts, which share runAlert and get back the index of the chosen
 * button. Two flags limit the alerts: one is set while a failure alert is open, the other records
 * that a recognition failure has already been shown.
 */
#include "TextRecognitionRecoveryController.h"

#include "BuildConfig.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>

namespace {

QString tr(const char *text)
{
    // The context string is part of the lookup key, so translations must be filed under exactly
    // this name.
    return QCoreApplication::translate("TextRecognitionRecoveryController", text);
}

QString orUnknown(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("Unknown") : value;
}

ScrivoError asError(const DVCaptureScreenshot::CaptureError &error)
{
    return {DVCaptureScreenshot::CaptureError::domain(), error.code(), error.message()};
}

}

TextRecognitionRecoveryController &TextRecognitionRecoveryController::shared()
{
    // Lives as long as the process; never destroyed.
    static TextRecognitionRecoveryController *instance = new TextRecognitionRecoveryController;
    return *instance;
}

void TextRecognitionRecoveryController::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

void TextRecognitionRecoveryController::handle(const TextRecognitionError &error)
{
    Q_ASSERT(MainQueue::isMainThread());
    switch (error.errorCase()) {
    // Both mean that no usable picture was obtained, so the user is asked to try again rather than
    // to restart.
    case TextRecognitionError::screenshotFailed:
    case TextRecognitionError::invalidImage:
        presentScreenCaptureFailedAlert(error.asError());
        return;
    case TextRecognitionError::visionFailed:
        presentFreshStartAlert(error.asError());
        return;
    case TextRecognitionError::permissionDenied:
        presentPermissionAlert();
        return;
    // These cases end silently, with no alert and no change to the flags.
    case TextRecognitionError::engineBusy:
    case TextRecognitionError::cancelled:
    case TextRecognitionError::permissionPromptPresented:
        return;
    }
}

void TextRecognitionRecoveryController::handle(const TableCaptureError &error)
{
    Q_ASSERT(MainQueue::isMainThread());
    // Table failures share the once-per-episode limit with text recognition failures: after either
    // has been shown, the other stays silent too.
    presentFreshStartAlert(error.asError());
}

void TextRecognitionRecoveryController::handle(const DVCaptureScreenshot::CaptureError &error)
{
    Q_ASSERT(MainQueue::isMainThread());
    if (error.errorCase() == DVCaptureScreenshot::CaptureError::permissionDenied)
        presentPermissionAlert();
    else
        presentScreenCaptureFailedAlert(asError(error));
}

void TextRecognitionRecoveryController::handle(const ScrivoError &error)
{
    Q_ASSERT(MainQueue::isMainThread());
    presentFreshStartAlert(error);
}

void TextRecognitionRecoveryController::presentFreshStartAlert(const ScrivoError &error)
{
    // The second flag is still set after the alert closes, so a later recognition failure is
    // dropped even when nothing is on screen. Screen capture alerts check only the first flag.
    if (m_isPresentingAlert || m_hasPresentedRecognitionFailureInCurrentEpisode)
        return;
    // Both flags must be set before runAlert: its exec() runs an event loop, in which another
    // failure can arrive and would otherwise open a second alert on top.
    m_isPresentingAlert = true;
    m_hasPresentedRecognitionFailureInCurrentEpisode = true;

    const int answer = runAlert(
        tr("Text Recognition Needs a Fresh Start"),
        tr("The text recognition engine is taking longer than expected to complete text recognition. "
           "Quitting and reopening Scrivo will refresh the recognition session so you can try again.\n\n"
           "Error code: %1 (%2)")
            .arg(error.domain, QString::number(error.code)),
        {tr("Quit Scrivo"), tr("Not Now"), tr("Copy Diagnostics")});
    // The answer is an index into the button list above: 0 quits, 1 is "Not Now" and does nothing,
    // 2 copies the diagnostics. Reordering the list means changing these numbers.
    if (answer == 0) {
        // Without a handler the quit is posted to the main queue instead of being called from
        // within this method.
        if (m_quit)
            m_quit();
        else
            MainQueue::async([] { QCoreApplication::quit(); });
    } else if (answer == 2) {
        // The alert shows only the domain and code; the error's description reaches the user
        // through this copy.
        copyDiagnostics(error);
    }
    m_isPresentingAlert = false;
}

void TextRecognitionRecoveryController::presentScreenCaptureFailedAlert(const ScrivoError &error)
{
    // Unlike recognition failures, these are reported each time, provided no other failure alert
    // is open.
    if (m_isPresentingAlert)
        return;
    m_isPresentingAlert = true;

    const int answer = runAlert(tr("Screen Capture Failed"),
                                tr("Scrivo could not obtain a valid screenshot. Please try again.\n\nError code: %1 (%2)")
                                    .arg(error.domain, QString::number(error.code)),
                                {tr("Not Now"), tr("Copy Diagnostics")});
    // There is no quit button here, so "Copy Diagnostics" is index 1, not 2 as in the fresh start
    // alert.
    if (answer == 1)
        copyDiagnostics(error);
    m_isPresentingAlert = false;
}

void TextRecognitionRecoveryController::presentPermissionAlert()
{
    // There is no settings pane that grants screen capture access on Linux:
    // the alert says what the session lacks instead.
    runAlert(tr("Screen Capture Access Required"),
             tr("Scrivo cannot read the screen in this session. Screen capture needs an X11 session, or on Wayland "
                "the desktop's screenshot portal (xdg-desktop-portal with the portal for your desktop). "
                "Sign in to an X11 session or install the screenshot portal, then try capturing text again."),
             {tr("Not Now")});
}

void TextRecognitionRecoveryController::copyDiagnostics(const ScrivoError &error)
{
    const QStringList lines{
        QStringLiteral("App: ") + orUnknown(QGuiApplication::desktopFileName()),
        QStringLiteral("Version: ") + orUnknown(QString::fromUtf8(BuildConfig::version)),
        // One version names a build here; there is no separate build number.
        QStringLiteral("Build: ") + orUnknown(QString::fromUtf8(BuildConfig::version)),
        QStringLiteral("OS: ") + QSysInfo::prettyProductName(),
        QStringLiteral("Error domain: ") + error.domain,
        QStringLiteral("Error code: ") + QString::number(error.code),
        QStringLiteral("Description: ") + error.localizedDescription,
    };
    Pasteboard &pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    if (!pasteboard.setString(lines.join(QLatin1Char('\n'))))
        qCWarning(lcPasteboard) << "The diagnostics could not be put on the clipboard.";
}

int TextRecognitionRecoveryController::runAlert(const QString &title, const QString &informativeText,
                                                 const QStringList &buttons)
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(title);
    alert.setInformativeText(informativeText);
    alert.setTextFormat(Qt::PlainText);
    // The first button is the default; "Not Now" is what Escape and closing the window mean.
    QList<QPushButton *> added;
    for (int i = 0; i < buttons.size(); ++i) {
        // Both sides are translated, so the match holds in every language, provided callers pass
        // tr("Not Now") and not the plain text.
        const bool notNow = buttons[i] == tr("Not Now");
        // "Not Now" is tested before the position, so it keeps the reject role even when it comes
        // first, as in the capture failure alert.
        const QMessageBox::ButtonRole role = notNow ? QMessageBox::RejectRole
            : i == 0                               ? QMessageBox::AcceptRole
                                                   : QMessageBox::ActionRole;
        added.append(alert.addButton(buttons[i], role));
        if (notNow)
            alert.setEscapeButton(added.last());
    }
    // Needs at least one button, since first() must not be called on an empty list.
    alert.setDefaultButton(added.first());
    alert.exec();
    // Looks the button up in the order it was added, because the dialog may lay buttons out
    // differently by role. If no button is recorded as clicked, the result is -1, which callers
    // treat like "Not Now".
    return added.indexOf(qobject_cast<QPushButton *>(alert.clickedButton()));
}
