#pragma once

#include <QString>

// What the tests of the application's flows share: waiting for the main
// queue and reading the floating notice.
namespace AppTestTools {

// Runs the event loop until everything queued on the main queue so far has run.
bool drainMainQueue();
// The heading of the notice on screen, or empty when none is.
QString noticeOnScreen();

}
