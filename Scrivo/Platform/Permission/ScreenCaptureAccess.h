#pragma once

#include <functional>

class QObject;

// Whether this session lets us read the screen. X11: the display can be
// grabbed. Wayland: the desktop's screenshot portal is present (it asks the
// user itself). Anything else: no access.
namespace ScreenCaptureAccess {
// Safe to call from any thread; blocks it while the session is asked (on
// Wayland a D-Bus call of up to 3 s). Not for the main thread.
bool preflight();
// The same answer for the main thread, which is never made to wait: answer
// runs on the main thread on a later turn, once, unless context is gone.
// Wayland's question goes out as an asynchronous D-Bus call; X11's is a
// round trip to the X server itself.
void preflight(QObject *context, std::function<void(bool)> answer);
// Asks for access. No Linux session shows a separate prompt for it, so this
// answers what preflight() finds, in the same way.
void request(QObject *context, std::function<void(bool)> answer);

// Tests replace the answer to stand in for a session without access.
void setOverrideForTesting(std::function<bool()> answer);
}
