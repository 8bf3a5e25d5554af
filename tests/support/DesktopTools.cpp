/*
 * Drives and inspects the X desktop by running xdotool and xclip as child processes and turning
 * their exit status and output into plain results. xdotool(), clipboardText() and copyReadOnce()
 * wait through finish(), which keeps this process's events flowing, while output() and
 * hasVisibleWindow() block until the child ends. Each call starts its own process and keeps
 * nothing for the next.
 */
#include "DesktopTools.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Keeps our event loop running meanwhile: on X11 this process may be the one serving the clipboard.
bool finish(QProcess &process, int timeoutMilliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (process.state() != QProcess::NotRunning && elapsed.elapsed() < timeoutMilliseconds)
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning) {
        // Out of time: the child is killed and reaped here, so that the caller's QProcess is not
        // destroyed while still running. These 10 seconds come on top of the caller's timeout.
        process.kill();
        process.waitForFinished(10000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}

namespace DesktopTools {

QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // A program that succeeds without printing anything also gives an empty string, just like a
    // failure.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(10000))
        return false;
    if (!finish(process, 60000)) {
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

QString clipboardText(const QString &target)
{
    QProcess xclip;
    QStringList arguments{QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")};
    if (!target.isEmpty())
        arguments << QStringLiteral("-t") << target;
    xclip.start(QStringLiteral("xclip"), arguments);
    if (!xclip.waitForStarted(10000))
        return QStringLiteral("<xclip did not start>");
    // xclip exits with an error when the owner does not offer the target; running out of time ends
    // up here as well.
    if (!finish(xclip, 30000))
        return QStringLiteral("<nothing>");
    // Not trimmed, unlike output(): a trailing newline belongs to the clipboard's text.
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

bool copyReadOnce(const QString &text, int timeoutMilliseconds)
{
    QProcess xclip;
    // In the foreground, ending after one request for the data (requests for the list of types do not count).
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-loops"), QStringLiteral("1"),
                                          QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-i")});
    if (!xclip.waitForStarted(10000))
        return false;
    xclip.write(text.toUtf8());
    // xclip reads its input to the end before it takes the selection, so without this nothing
    // would be offered.
    xclip.closeWriteChannel();
    return finish(xclip, timeoutMilliseconds);
}

bool hasVisibleWindow(const QString &title)
{
    QProcess process;
    // xdotool takes the name as a regular expression, so the title is escaped and anchored:
    // "Saved" does not match "Saved as".
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                   QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000))
        return false;
    return process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
}

}
