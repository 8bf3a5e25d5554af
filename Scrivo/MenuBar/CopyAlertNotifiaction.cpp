/*
 * Builds notices so that a format is present exactly when the kind is tableCaptureSuccess.
 */
#include "CopyAlertNotifiaction.h"

#include <QtGlobal>

CopyAlertNotifiaction::CopyAlertNotifiaction(Case c)
    : m_case(c)
{
    Q_ASSERT_X(c != tableCaptureSuccess, "CopyAlertNotifiaction", "use makeTableCaptureSuccess()");
    if (c == tableCaptureSuccess)
        m_format = TableCopyFormat::richTable;
}

CopyAlertNotifiaction CopyAlertNotifiaction::makeTableCaptureSuccess(TableCopyFormat format)
{
    // Starts as captureSuccess because the constructor asserts against tableCaptureSuccess.
    CopyAlertNotifiaction notice(captureSuccess);
    notice.m_case = tableCaptureSuccess;
    notice.m_format = format;
    return notice;
}
