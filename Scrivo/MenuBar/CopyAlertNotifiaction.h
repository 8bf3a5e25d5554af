#pragma once

#include "Capture/TableCopyFormat.h"

#include <optional>

// The kinds of floating notice. Only tableCaptureSuccess carries a payload:
// the format the table was copied in.
class CopyAlertNotifiaction
{
public:
    // delete_ : "delete" is reserved in C++.
    enum Case { tableCaptureSuccess, captureSuccess, captureFailed, tableCaptureFailed, copied, delete_, recognizingText, recognizingTable, visionBusy };

    // For tableCaptureSuccess use makeTableCaptureSuccess(); given here it
    // stands for the rich table.
    CopyAlertNotifiaction(Case c);
    static CopyAlertNotifiaction makeTableCaptureSuccess(TableCopyFormat format);

    Case kind() const { return m_case; }
    // Set for tableCaptureSuccess only.
    std::optional<TableCopyFormat> format() const { return m_format; }

    friend bool operator==(const CopyAlertNotifiaction &a, const CopyAlertNotifiaction &b)
    {
        return a.m_case == b.m_case && a.m_format == b.m_format;
    }

private:
    Case m_case;
    std::optional<TableCopyFormat> m_format;
};
