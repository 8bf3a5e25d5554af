#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The real application as a child process on the test's display, with the
// test's own HOME and XDG folders (inherited) plus whatever is added here.
// Its standard output and error are kept together for the test to read.
// The program is the build's scrivo unless another (an installed one) is named.
class ScrivoProcess
{
public:
    explicit ScrivoProcess(const QProcessEnvironment &added = {}, const QString &program = QString());
    ~ScrivoProcess();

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

    // A first start: no history, no settings but onboarding done.
    static void forgetUserData();
    // The titles in the application's history file, in row order, read as another process would.
    static QStringList storedTitles();

private:
    QProcess m_process;
    QString m_program;
    QString m_output;
};
