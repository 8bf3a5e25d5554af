#pragma once

#include <cstdint>

#include <xcb/xcb.h>

// Keyboard and pointer grabs on the test's display, asked of the X server
// through the test's own connection (the application's, so a QApplication on
// xcb must exist).
namespace X11Grabs {

xcb_connection_t *connection();
xcb_window_t rootWindow();
// Takes an active grab as another client would (a shortcut's held keys, an
// open menu); the grab status the server answers.
uint8_t grabKeyboard();
uint8_t grabPointer();
// Lets go of both and waits until the server has done so.
void ungrab();
// True once some other client holds both the keyboard and the pointer, as the
// region picker does when it is ready for input. A probe that gets a grab
// lets go at once.
bool inputHeldElsewhere();

}
