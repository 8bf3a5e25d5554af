#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The real application as a child process on the test's display, with the
// test's own HOME and XDG folders (inherited) plus whatever is added here.
// Its standard output and error are kept together for the test to read.
// The program is the build's scrivo unless another (an installed one) is named.
class ScrivoProcess
{
public:
    explicit ScrivoProcess(const QProcessEnvironment &added = {}, const QString &program = QString());
    ~ScrivoProcess();

    // Before a start: no history and no settings of an earlier test, and
    // onboarding done, so that it stays out of the way.
    static void resetSettingsAndHistory();

    // Starts it and waits until its global shortcuts are in place.
    bool start();
    // Ends it as the session would (SIGTERM) and waits; true on a clean exit.
    bool stop();

    // Everything it has written so far.
    QString output();
    // How many times the line appears in what it has written so far.
    int count(const QString &line);
    // Waits until it has written the line at least `times` times.
    bool waitForLine(const QString &line, int times = 1, int timeoutMilliseconds = 60000);

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_program;
    QString m_output;
};
