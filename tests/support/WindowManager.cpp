#include "WindowManager.h"

#include "DesktopTools.h"

#include <QtTest>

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
    return QTest::qWaitFor(
        [] {
            return DesktopTools::output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QLatin1String("window id"));
        },
        20000);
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
