/*
 * Runs an external screenshot program and turns its outcome into an image, a cancellation or an
 * error. capture() checks the permission, picks a new file name in a private temporary folder,
 * waits for the program and then judges by exit status, error output and whether the file exists.
 * The picture is loaded into memory before the file is removed, so the caller has no path to look
 * after.
 */
#include "DVCaptureScreenshot.h"

#include "Capture/AppSettings.h"
#include "Platform/Files/PrivateTemporaryDirectory.h"
#include "Platform/Install/InstallLayout.h"
#include "Platform/Permission/ScreenCaptureAccess.h"
#include "Platform/Process/ChildProcess.h"

#include <QFile>
#include <QStringDecoder>
#include <QUuid>

namespace {

QString decodeDiagnostics(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Invalid UTF-8 drops the whole text; capture() then sees an empty string, which counts as no
    // error output.
    if (decoder.hasError())
        return {};
    return text.trimmed();
}

}

DVCaptureScreenshot::CaptureError DVCaptureScreenshot::CaptureError::makeLaunchFailed(const QString &underlyingDescription)
{
    CaptureError error(launchFailed);
    error.m_underlyingDescription = underlyingDescription;
    return error;
}

DVCaptureScreenshot::CaptureError DVCaptureScreenshot::CaptureError::makeProcessFailed(const Diagnostics &diagnostics)
{
    CaptureError error(processFailed);
    error.m_diagnostics = diagnostics;
    return error;
}

QString DVCaptureScreenshot::CaptureError::message() const
{
    switch (m_case) {
    case launchFailed:
        return QStringLiteral("The screenshot service could not start: ") + m_underlyingDescription;
    case processFailed: {
        // The tool's own words come first; without them the status has to do, as in "exit status
        // 2".
        const QString detail = m_diagnostics.standardError.isEmpty()
            ? QStringLiteral("exit status ") + QString::number(m_diagnostics.terminationStatus)
            : m_diagnostics.standardError;
        return QStringLiteral("The screenshot service failed (") + detail + QStringLiteral(").");
    }
    case permissionDenied:
        return QStringLiteral("Screen capture access is required to capture text.");
    case missingOutput:
        return QStringLiteral("The screenshot service did not produce an image.");
    case invalidImage:
        return QStringLiteral("The captured image could not be decoded.");
    }
    return {};
}

DVCaptureScreenshot::DVCaptureScreenshot(QString screenCaptureURL)
    : m_screenCaptureURL(std::move(screenCaptureURL))
{
}

QString DVCaptureScreenshot::defaultScreenCaptureURL()
{
    const QString overridden = qEnvironmentVariable("SCRIVO_SCREENCAPTURE");
    if (!overridden.isEmpty())
        return overridden;
    return InstallLayout::running().helperProgram(QStringLiteral("scrivo-screencapture"));
}

QStringList DVCaptureScreenshot::captureArguments(const QString &outputPath) const
{
    QStringList arguments{QStringLiteral("-i")};
    // With the capture sound off the arguments are -i, -x and the path, otherwise -i and the path.
    if (!AppSettings::captureSound())
        arguments.append(QStringLiteral("-x"));
    arguments.append(outputPath);
    return arguments;
}

DVCaptureScreenshot::CaptureResult DVCaptureScreenshot::capture()
{
    CaptureResult result;
    // Checked before anything is started, so that a missing permission gets its own error and
    // cannot pass for a cancelled pick.
    if (!ScreenCaptureAccess::preflight()) {
        result.kind = CaptureResult::failure;
        result.error = CaptureError(CaptureError::permissionDenied);
        return result;
    }

    const QString folder = PrivateTemporaryDirectory::path();
    if (folder.isEmpty()) {
        result.kind = CaptureResult::failure;
        result.error = CaptureError::makeLaunchFailed(
            QStringLiteral("No private temporary folder is available for the screenshot."));
        return result;
    }
    // The new UUID keeps captures from sharing a file, which matters because the file's existence
    // is part of the verdict below.
    const QString outputPath = folder + QStringLiteral("/scrivo-capture-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");

    QString launchError;
    const auto run = ChildProcess::run(m_screenCaptureURL, captureArguments(outputPath), &launchError);
    if (!run) {
        result.kind = CaptureResult::failure;
        result.error = CaptureError::makeLaunchFailed(launchError);
    } else {
        result.diagnostics.terminationStatus = run->terminationStatus;
        result.diagnostics.standardError = decodeDiagnostics(run->standardError);
        const bool fileExists = QFile::exists(outputPath);
        // A non-zero status alone is not an error: status 1 with no error output and no file means
        // the user cancelled, while status 1 with a message or a file left behind is a process
        // failure.
        if (run->terminationStatus != 0) {
            if (!result.diagnostics.standardError.isEmpty() || fileExists) {
                result.kind = CaptureResult::failure;
                result.error = CaptureError::makeProcessFailed(result.diagnostics);
            } else {
                result.kind = CaptureResult::cancelled;
            }
        } else if (!fileExists) {
            // Status 0 without a file is a cancellation too, not missingOutput.
            result.kind = CaptureResult::cancelled;
        } else {
            QImage image(outputPath);
            if (image.isNull()) {
                result.kind = CaptureResult::failure;
                result.error = CaptureError(CaptureError::invalidImage);
            } else {
                result.kind = CaptureResult::success;
                result.image = std::move(image);
            }
        }
    }
    // Success, failure and cancellation all pass here once a name was chosen, so an unreadable
    // picture is removed as well. Without a file, remove() just returns false.
    QFile::remove(outputPath);
    return result;
}
