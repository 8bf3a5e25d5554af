/*
 * Describes a failed text capture as a case plus optional details, and flattens it to a
 * ScrivoError of domain, code and message for code that needs no more than that.
 */
#pragma once

#include "Capture/DVCaptureScreenshot.h"
#include "Capture/ScrivoError.h"

#include <optional>

enum class RecognitionStage { accurate, fast };
QString rawValue(RecognitionStage stage);

// The failures of a text capture. DVRecognizeText::TextRecognitionError names this type.
class TextRecognitionError
{
public:
    // The position is the error code: screenshotFailed is 0 and invalidImage is 6. Inserting or
    // reordering cases changes the codes that asError() passes on.
    enum Case { screenshotFailed, visionFailed, engineBusy, cancelled, permissionPromptPresented, permissionDenied, invalidImage };

    TextRecognitionError(Case c)
        : m_case(c)
    {
    }
    static TextRecognitionError makeScreenshotFailed(const DVCaptureScreenshot::CaptureError &error);
    static TextRecognitionError makeVisionFailed(RecognitionStage stage, const ScrivoError &underlying);
    static TextRecognitionError makeEngineBusy(RecognitionStage stage);

    Case errorCase() const { return m_case; }
    // Set by makeVisionFailed and makeEngineBusy; for other errors it reads accurate, which then
    // says nothing.
    RecognitionStage stage() const { return m_stage; }
    const std::optional<DVCaptureScreenshot::CaptureError> &screenshotError() const { return m_screenshotError; }
    const std::optional<ScrivoError> &underlyingError() const { return m_underlying; }

    QString message() const;
    static QString domain() { return QStringLiteral("Scrivo.DVRecognizeText.TextRecognitionError"); }
    int code() const { return int(m_case); }
    ScrivoError asError() const { return {domain(), code(), message()}; }

private:
    Case m_case;
    RecognitionStage m_stage = RecognitionStage::accurate;
    std::optional<DVCaptureScreenshot::CaptureError> m_screenshotError;
    std::optional<ScrivoError> m_underlying;
};
