/*
 * Sends xcb requests over Qt's own connection and waits for the server's answer, so a call's
 * effect is in place when it returns. Grabs taken here last until ungrab.
 */
#include "X11Grabs.h"

#include <QGuiApplication>

#include <cstdlib>

namespace X11Grabs {

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

uint8_t grabKeyboard()
{
    xcb_connection_t *c = connection();
    xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, rootWindow(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    // Without a reply the grab is reported as failed, never as success.
    const uint8_t status = reply ? reply->status : uint8_t(XCB_GRAB_STATUS_INVALID_TIME);
    free(reply);
    return status;
}

uint8_t grabPointer()
{
    xcb_connection_t *c = connection();
    xcb_grab_pointer_reply_t *reply = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, rootWindow(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr);
    const uint8_t status = reply ? reply->status : uint8_t(XCB_GRAB_STATUS_INVALID_TIME);
    free(reply);
    return status;
}

void ungrab()
{
    xcb_connection_t *c = connection();
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // Ungrabs have no reply. The server handles a connection's requests in order, so the answer to
    // a later one shows that both are done.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool inputHeldElsewhere()
{
    const uint8_t keyboard = grabKeyboard();
    const uint8_t pointer = grabPointer();
    // This also drops grabs the test itself held before the probe.
    ungrab();
    return keyboard == XCB_GRAB_STATUS_ALREADY_GRABBED && pointer == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

}
