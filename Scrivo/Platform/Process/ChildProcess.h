#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

// Runs a program to its end and collects its standard error while it runs,
// so a program that writes a lot cannot block on a full pipe. Standard input
// is /dev/null; standard output is passed through unless captured.
class ChildProcess
{
public:
    struct Result {
        // The exit status; for a program ended by a signal, 128 + the signal number.
        int terminationStatus = 0;
        bool endedBySignal = false;
        QByteArray standardOutput;
        QByteArray standardError;
    };

    // Lets another thread end a run early: stop() sends SIGTERM to the child,
    // and to its whole group when it runs in a group of its own. A stop that
    // comes before the child starts ends it as soon as it exists.
    class Stopper
    {
    public:
        void stop();
        bool wasStopped() const;

    private:
        friend class ChildProcess;
        mutable std::mutex m_mutex;
        pid_t m_pid = -1;
        bool m_group = false;
        bool m_stopped = false;
    };

    struct Options {
        bool captureStandardOutput = false;
        QByteArray standardInput;
        bool newProcessGroup = false;
        std::shared_ptr<Stopper> stopper;
    };

    // Launches and waits without a time-out. Returns nothing and sets
    // launchError when the program could not be started.
    static std::optional<Result> run(const QString &program, const QStringList &arguments,
                                     QString *launchError, const Options &options);
    static std::optional<Result> run(const QString &program, const QStringList &arguments, QString *launchError)
    {
        return run(program, arguments, launchError, Options());
    }

    // Ends every child that is still running (SIGTERM, then SIGKILL), for quitting.
    static void terminateAll();
};
