#include "WindowManager.h"

#include <QtTest>

namespace {

bool xprop(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

// The window manager announces itself with a window of its own named on the
// root window; one that has ended leaves the name behind, but not the window.
bool windowManagerRuns()
{
    QString root;
    if (!xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &root))
        return false;
    const int at = root.indexOf(QLatin1String("window id # "));
    if (at < 0)
        return false;
    const QString id = root.mid(at + 12).section(QLatin1Char(','), 0, 0).trimmed();
    QString name;
    return xprop({QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}, &name)
        && name.contains(QLatin1String("Openbox"));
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
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(10000)) {
        qWarning("openbox is needed (scripts/install-deps installs it)");
        return false;
    }
    return QTest::qWaitFor([this] { return m_process.state() == QProcess::Running && windowManagerRuns(); }, 20000);
}
