#pragma once

#include <QProcess>

// openbox on the test's display, for tests where focus and stacking matter.
// Stopped when the object goes.
class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Starts it and waits until it manages the screen; false when it did not.
    bool start();
    void stop();

private:
    QProcess m_process;
};
