#include "WindowManager.h"

#include "DesktopTools.h"

#include <QtTest>

namespace {

// A window manager announces itself with a window of its own named on the
// root window. One that has ended leaves the name behind but not the window,
// and the next one may even get the same window id: only a live check window
// that carries the manager's name counts.
bool windowManagerRuns()
{
    const QString root =
        DesktopTools::output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    const int at = root.indexOf(QLatin1String("window id # "));
    if (at < 0)
        return false;
    const QString id = root.mid(at + 12).section(QLatin1Char(','), 0, 0).trimmed();
    return DesktopTools::output(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")})
        .contains(QLatin1String("Openbox"));
}

}

WindowManager::~WindowManager()
{
    stop();
}

bool WindowManager::start()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(10000)) {
        qWarning("openbox did not start (scripts/install-deps installs it)");
        return false;
    }
    return QTest::qWaitFor([this] { return m_process.state() == QProcess::Running && windowManagerRuns(); }, 20000);
}

void WindowManager::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(10000);
}
