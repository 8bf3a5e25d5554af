#pragma once

#include <QProcess>

// A window manager on the private display, for tests where focus, frames and
// activation matter as they do on a desktop. Started by start(), ended with
// the object.
class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // True once openbox runs and has announced itself on the root window.
    [[nodiscard]] bool start();

private:
    QProcess m_process;
};
