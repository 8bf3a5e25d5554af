#pragma once

#include "Capture/ScrivoError.h"

#include <optional>

// The failures of table recognition. TableCaptureService::CaptureError names this type.
class TableCaptureError
{
public:
    // unsupportedOperatingSystem: the recognition engine or its language data is not installed.
    enum Case { recognitionFailed, unsupportedOperatingSystem, invalidImage, noTableDetected, engineBusy };

    TableCaptureError(Case c)
        : m_case(c)
    {
    }
    static TableCaptureError makeRecognitionFailed(const ScrivoError &accurate, const ScrivoError &fast);

    Case errorCase() const { return m_case; }
    const std::optional<ScrivoError> &accurateError() const { return m_accurate; }
    const std::optional<ScrivoError> &fastError() const { return m_fast; }

    QString message() const;
    static QString domain() { return QStringLiteral("Scrivo.TableCaptureService.CaptureError"); }
    int code() const { return int(m_case); }
    ScrivoError asError() const { return {domain(), code(), message()}; }

private:
    Case m_case;
    std::optional<ScrivoError> m_accurate;
    std::optional<ScrivoError> m_fast;
};
