#pragma once

#include <functional>

// Whether this session lets us read the screen. X11: the display can be
// grabbed. Wayland: the desktop's screenshot portal is present (it asks the
// user itself). Anything else: no access. Safe to call from any thread.
namespace ScreenCaptureAccess {
bool preflight();
// Asks for access. No Linux session shows a separate prompt for it, so this
// answers what preflight() finds.
bool request();

// Tests replace the answer to stand in for a session without access.
void setOverrideForTesting(std::function<bool()> answer);
}
