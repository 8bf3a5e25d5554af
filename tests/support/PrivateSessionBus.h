#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own (dbus-daemon) that starts no
// services, so that only the stand-ins a test puts on it answer.
class PrivateSessionBus
{
public:
    ~PrivateSessionBus();
    [[nodiscard]] bool start();
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};
