/*
 * Each grab request waits for the server's reply and records success in its own flag, and
 * release() uses the flags to undo just what was obtained. The connection is borrowed and must
 * outlive this object, because the destructor may still send requests on it.
 */
#include "X11InputGrab.h"

#include <cstdlib>
#include <xcb/xcb.h>

X11InputGrab::X11InputGrab(xcb_connection_t *connection, uint32_t window)
    : m_connection(connection)
    , m_window(window)
{
}

X11InputGrab::~X11InputGrab()
{
    release();
}

bool X11InputGrab::grabKeyboard()
{
    if (m_keyboard)
        return true;
    xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(
        m_connection,
        xcb_grab_keyboard(m_connection, 0, m_window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    // The reply is null if the request failed, which counts as not grabbed; free() accepts null
    // too.
    m_keyboard = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return m_keyboard;
}

bool X11InputGrab::grabPointer()
{
    if (m_pointer)
        return true;
    // Events are reported to this window wherever the pointer is; the
    // window's own cursor is shown everywhere.
    const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
        | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    xcb_grab_pointer_reply_t *reply = xcb_grab_pointer_reply(
        m_connection,
        xcb_grab_pointer(m_connection, 0, m_window, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    m_pointer = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return m_pointer;
}

void X11InputGrab::release()
{
    if (m_keyboard)
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    if (m_pointer)
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
    // Ungrab requests are only queued by xcb, so without the flush the input could stay grabbed.
    // Clearing the flags afterwards makes a second release() do nothing.
    if (m_keyboard || m_pointer)
        xcb_flush(m_connection);
    m_keyboard = m_pointer = false;
}
