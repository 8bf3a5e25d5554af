#pragma once

#include <cstdint>

struct xcb_connection_t;

// Active grabs of the keyboard and the pointer for one window, with the
// server's answer checked: another client's grab (a shortcut's held keys, an
// open menu) makes a grab fail instead of silently doing nothing.
class X11InputGrab
{
public:
    X11InputGrab(xcb_connection_t *connection, uint32_t window);
    ~X11InputGrab();
    X11InputGrab(const X11InputGrab &) = delete;
    X11InputGrab &operator=(const X11InputGrab &) = delete;

    bool grabKeyboard();
    bool grabPointer();
    bool holdsKeyboard() const { return m_keyboard; }
    bool holdsPointer() const { return m_pointer; }
    void release();

private:
    xcb_connection_t *m_connection;
    uint32_t m_window;
    bool m_keyboard = false;
    bool m_pointer = false;
};
