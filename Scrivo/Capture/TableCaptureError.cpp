/*
 * Builds the table capture errors and gives each its message. A failed recognition carries the
 * errors of both stages, while the other cases are told by the case alone.
 */
#include "TableCaptureError.h"

TableCaptureError TableCaptureError::makeRecognitionFailed(const ScrivoError &accurate, const ScrivoError &fast)
{
    TableCaptureError e(recognitionFailed);
    e.m_accurate = accurate;
    e.m_fast = fast;
    return e;
}

QString TableCaptureError::message() const
{
    switch (m_case) {
    case recognitionFailed:
        // The fast stage ran last, so its message is the one shown; the accurate one stays
        // available through accurateError(). A recognitionFailed made directly from the case has
        // no stage errors and gives an empty message.
        return m_fast ? m_fast->localizedDescription : QString();
    case unsupportedOperatingSystem:
        return QStringLiteral("Table capture needs the text recognition engine with its English language data. "
                              "Install the packages tesseract-ocr and tesseract-ocr-eng, then try again.");
    case invalidImage:
        return QStringLiteral("The selected image could not be processed.");
    case noTableDetected:
        return QStringLiteral("No table was detected in the selected area.");
    case engineBusy:
        return QStringLiteral("The text recognition engine is already processing another request.");
    }
    return {};
}
