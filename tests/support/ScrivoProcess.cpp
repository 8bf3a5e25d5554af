/*
 * Runs the application as a child process and follows it through what it prints. Everything that
 * waits or counts goes through output(), which moves new text from the process into m_output.
 * Waiting is done with QTest::qWait, so the event loop keeps running and the process can be read
 * meanwhile.
 */
#include "ScrivoProcess.h"

#include "TestEnvironment.h"

#include "Capture/AppSettings.h"
#include "History/HistoryStore.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

ScrivoProcess::ScrivoProcess(const QProcessEnvironment &added, const QString &program)
    : m_program(program.isEmpty() ? TestEnvironment::binaryPath(QStringLiteral("scrivo")) : program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Added entries go in last, so they win over inherited ones and over the platform set above.
    for (const QString &key : added.keys())
        environment.insert(key, added.value(key));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ScrivoProcess::~ScrivoProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

void ScrivoProcess::resetSettingsAndHistory()
{
    QDir(QFileInfo(HistoryStore::defaultPath()).absolutePath()).removeRecursively();
    QFile::remove(UserDefaults::standardFilePath());
    // Reloaded once the file is gone and before the flag is set, so that the flag is added to
    // fresh settings.
    UserDefaults::standard().reload();
    UserDefaults::standard().setBool(AppSettings::Keys::onboardingShown, true);
}

bool ScrivoProcess::start()
{
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(30000))
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    // Also ends when the process does, so a crash at startup does not use up the 60 s.
    while (!output().contains(QLatin1String("Global shortcuts ready")) && m_process.state() == QProcess::Running
           && elapsed.elapsed() < 60000)
        QTest::qWait(20);
    if (!output().contains(QLatin1String("Global shortcuts ready"))) {
        qWarning("Scrivo did not get ready:\n%s", qPrintable(output()));
        return false;
    }
    return true;
}

bool ScrivoProcess::stop()
{
    // A process that has already ended was not stopped by this call, so it does not count as a
    // clean stop.
    if (m_process.state() == QProcess::NotRunning)
        return false;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(60000)) {
        qWarning("Scrivo did not stop within 60 s:\n%s", qPrintable(output()));
        return false;
    }
    output();
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        // What it printed last (a sanitizer's report among it) says why.
        qWarning("Scrivo stopped with %s, exit code %d:\n%s",
                 m_process.exitStatus() == QProcess::NormalExit ? "a normal exit" : "a crash", m_process.exitCode(),
                 qPrintable(output().right(20000)));
        return false;
    }
    return true;
}

QString ScrivoProcess::output()
{
    // readAll hands over only what came since the last call, so it is added to the earlier text.
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

int ScrivoProcess::count(const QString &line)
{
    const QStringList lines = output().split(QLatin1Char('\n'));
    // Compares line ends, so a line with something in front still counts: "app: Ready" matches
    // "Ready".
    return int(std::count_if(lines.cbegin(), lines.cend(), [&line](const QString &l) { return l.endsWith(line); }));
}

bool ScrivoProcess::waitForLine(const QString &line, int times, int timeoutMilliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (count(line) < times && elapsed.elapsed() < timeoutMilliseconds)
        QTest::qWait(20);
    // Counted again, as the line may have come during the last pause.
    return count(line) >= times;
}
