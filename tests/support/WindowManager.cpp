#include "WindowManager.h"

#include <QtTest>

namespace {

QString rootProperty(const QString &name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), name});
    if (!xprop.waitForFinished(20000) || xprop.exitCode() != 0)
        return {};
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

}

WindowManager::~WindowManager()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(10000);
}

bool WindowManager::start()
{
    // A window manager that ran before may have left its mark on the root window.
    const QString before = rootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(10000)) {
        qWarning("openbox is needed (scripts/install-deps installs it)");
        return false;
    }
    return QTest::qWaitFor(
        [&before] {
            const QString now = rootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK"));
            return now.contains(QLatin1String("window id")) && now != before;
        },
        20000);
}
