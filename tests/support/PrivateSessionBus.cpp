/*
 * Runs a dbus-daemon on a configuration written to a temporary directory and learns the bus
 * address from the line the daemon prints. start() must succeed before address() is of use. The
 * destructor ends the daemon while the directory holding its socket still exists.
 */
#include "PrivateSessionBus.h"

#include <QFile>
#include <QtTest>

namespace {
constexpr int patienceMs = 20000;
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(patienceMs);
    }
}

bool PrivateSessionBus::start()
{
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // The socket is created inside the temporary directory, apart from the user's session bus. No
    // service directory is configured, so the daemon finds nothing to activate.
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                "<auth>EXTERNAL</auth><policy context=\"default\">"
                                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                "<allow own=\"*\"/></policy></busconfig>\n")
                     .arg(m_dir.path())
                     .toUtf8());
    config.close();
    // Without forking, the daemon stays this object's direct child, so its state can be watched
    // and it can be terminated.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                                                   QStringLiteral("--config-file=") + config.fileName()});
    if (!m_daemon.waitForStarted(patienceMs)) {
        qWarning("dbus-daemon did not start: %s", qPrintable(m_daemon.errorString()));
        return false;
    }
    // Also stops waiting when the daemon exits early. The result is not needed: a timeout or an
    // exit without output leaves the address empty, which is checked below.
    [[maybe_unused]] const bool answered = QTest::qWaitFor(
        [this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }, patienceMs);
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    if (m_address.isEmpty())
        qWarning("dbus-daemon gave no address: %s", m_daemon.readAllStandardError().constData());
    return !m_address.isEmpty();
}
