/*
 * Builds the text capture errors that carry details and words a message for each case. The
 * factories fill only the fields their case uses, and message() reads those same fields back.
 */
#include "TextRecognitionError.h"

QString rawValue(RecognitionStage stage)
{
    // Tests for accurate alone, so a further stage would be named "fast" until it is handled here.
    return stage == RecognitionStage::accurate ? QStringLiteral("accurate") : QStringLiteral("fast");
}

TextRecognitionError TextRecognitionError::makeScreenshotFailed(const DVCaptureScreenshot::CaptureError &error)
{
    TextRecognitionError e(screenshotFailed);
    e.m_screenshotError = error;
    return e;
}

TextRecognitionError TextRecognitionError::makeVisionFailed(RecognitionStage stage, const ScrivoError &underlying)
{
    TextRecognitionError e(visionFailed);
    e.m_stage = stage;
    e.m_underlying = underlying;
    return e;
}

TextRecognitionError TextRecognitionError::makeEngineBusy(RecognitionStage stage)
{
    TextRecognitionError e(engineBusy);
    e.m_stage = stage;
    return e;
}

QString TextRecognitionError::message() const
{
    // A screenshotFailed or visionFailed made from the bare case holds no details, so its message
    // is empty. For engineBusy the stage goes into the sentence: "The fast text recognition engine
    // is still busy."
    switch (m_case) {
    case screenshotFailed:
        return m_screenshotError ? m_screenshotError->message() : QString();
    case visionFailed:
        return m_underlying ? m_underlying->localizedDescription : QString();
    case engineBusy:
        return QStringLiteral("The ") + rawValue(m_stage) + QStringLiteral(" text recognition engine is still busy.");
    case cancelled:
        return QStringLiteral("Screenshot capture was cancelled.");
    case permissionPromptPresented:
        return QStringLiteral("The screen capture access prompt was presented.");
    case permissionDenied:
        return QStringLiteral("Screen capture access is required to capture text.");
    case invalidImage:
        return QStringLiteral("The selected image could not be processed.");
    }
    return {};
}
