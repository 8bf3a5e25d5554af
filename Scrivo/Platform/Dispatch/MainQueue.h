#pragma once

#include <functional>

// The GUI thread's queue. Work handed over here runs on a later turn of the
// main event loop, in the order it was handed over.
namespace MainQueue {
void async(std::function<void()> work);
void asyncAfter(int milliseconds, std::function<void()> work);
bool isMainThread();
}
