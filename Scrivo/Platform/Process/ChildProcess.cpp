/*
 * A run checks the program file, creates the pipes it needs, spawns the child and then serves all
 * pipes from one poll loop until each is closed; only after that does it reap the child and turn
 * its status into a Result. Every live child is listed in a process-wide set, which terminateAll()
 * uses to signal children whose run() is waiting on other threads. A Stopper holds the pid only
 * from just after the spawn until just before the reaping, under its own mutex.
 */
#include "ChildProcess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::mutex runningMutex;
std::set<pid_t> running;

// Resetting to -1 makes a repeated close harmless and also marks the pipe as finished for the poll
// loop in run().
void closeFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// A negative pid addresses the process group of that number, which exists because run() makes such
// a child the leader of its own group.
void signalChild(pid_t pid, bool group, int signal)
{
    if (group)
        ::kill(-pid, signal);
    ::kill(pid, signal);
}

}

void ChildProcess::Stopper::stop()
{
    // Holding the mutex while signalling keeps run() from reaping the child in between. Without a
    // pid yet, only the flag is left for run() to find.
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    if (m_pid > 0)
        signalChild(m_pid, m_group, SIGTERM);
}

bool ChildProcess::Stopper::wasStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

std::optional<ChildProcess::Result> ChildProcess::run(const QString &program, const QStringList &arguments,
                                                      QString *launchError, const Options &options)
{
    auto fail = [&](const QString &message) -> std::optional<Result> {
        if (launchError)
            *launchError = message;
        return std::nullopt;
    };

    const QFileInfo info(program);
    if (!info.exists())
        return fail(QStringLiteral("The file \u201c%1\u201d doesn\u2019t exist.").arg(program));
    if (!info.isFile() || !info.isExecutable())
        return fail(QStringLiteral("The file \u201c%1\u201d is not an executable program.").arg(program));

    int errPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    if (pipe2(errPipe, O_CLOEXEC) != 0)
        return fail(errnoText(errno));
    if (options.captureStandardOutput && pipe2(outPipe, O_CLOEXEC) != 0) {
        // Saved first, because the closes that follow may overwrite errno.
        const int e = errno;
        closeFd(errPipe[0]);
        closeFd(errPipe[1]);
        return fail(errnoText(e));
    }
    if (!options.standardInput.isEmpty() && pipe2(inPipe, O_CLOEXEC) != 0) {
        const int e = errno;
        closeFd(errPipe[0]);
        closeFd(errPipe[1]);
        closeFd(outPipe[0]);
        closeFd(outPipe[1]);
        return fail(errnoText(e));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe ends are all close-on-exec, but dup2 clears that flag on the copy, so the child
    // keeps just its standard descriptors. A leftover write end in the child would hold back the
    // end of its own input.
    if (inPipe[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outPipe[1] >= 0)
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive exec. Clearing the mask and restoring these defaults
    // lets SIGTERM end the child even if this process blocks or ignores it.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (options.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group numbered like the child's own pid, which is what makes
        // kill(-pid) reach it and its helpers.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> storage;
    storage.push_back(path);
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    // argv only borrows the bytes, so the pointers are taken once storage is complete, and storage
    // must outlive the spawn call.
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    int spawnError = 0;
    {
        // Registered under the lock so that terminateAll() never misses a child.
        std::lock_guard lock(runningMutex);
        spawnError = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
        if (spawnError == 0)
            running.insert(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must give up the child's ends: while it held a write end itself, the reads below
    // would never see the end of the output.
    closeFd(errPipe[1]);
    closeFd(outPipe[1]);
    closeFd(inPipe[0]);
    if (spawnError != 0) {
        closeFd(errPipe[0]);
        closeFd(outPipe[0]);
        closeFd(inPipe[1]);
        return fail(errnoText(spawnError));
    }
    // stop() may have run before the pid was known. Storing the pid and testing the flag under one
    // lock means that a stop either finds the pid or is noticed here.
    if (options.stopper) {
        std::lock_guard lock(options.stopper->m_mutex);
        options.stopper->m_pid = pid;
        options.stopper->m_group = options.newProcessGroup;
        if (options.stopper->m_stopped)
            signalChild(pid, options.newProcessGroup, SIGTERM);
    }

    Result result;
    qsizetype written = 0;
    // A writable pipe may have room for only part of the input. A blocking write could then hang
    // while the child itself waits for its output to be read.
    if (inPipe[1] >= 0)
        fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    // Finished pipes drop out of the set, hence the indexes. The loop lasts until every holder of
    // the output ends has closed them, including helpers that inherited them, not merely until the
    // child exits.
    for (;;) {
        pollfd fds[3];
        nfds_t count = 0;
        int errIndex = -1, outIndex = -1, inIndex = -1;
        if (errPipe[0] >= 0) {
            errIndex = int(count);
            fds[count++] = {errPipe[0], POLLIN, 0};
        }
        if (outPipe[0] >= 0) {
            outIndex = int(count);
            fds[count++] = {outPipe[0], POLLIN, 0};
        }
        if (inPipe[1] >= 0) {
            inIndex = int(count);
            fds[count++] = {inPipe[1], POLLOUT, 0};
        }
        if (count == 0)
            break;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Takes at most 16384 bytes a turn, so 40000 bytes need at least three. A hang-up may
        // arrive with data still buffered, so the pipe is closed on a read of 0, not on POLLHUP.
        auto drain = [](int &fd, QByteArray &into) {
            char buffer[16384];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                into.append(buffer, n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                closeFd(fd);
        };
        if (errIndex >= 0 && (fds[errIndex].revents & (POLLIN | POLLHUP | POLLERR)))
            drain(errPipe[0], result.standardError);
        if (outIndex >= 0 && (fds[outIndex].revents & (POLLIN | POLLHUP | POLLERR)))
            drain(outPipe[0], result.standardOutput);
        if (inIndex >= 0 && fds[inIndex].revents) {
            if (fds[inIndex].revents & (POLLERR | POLLHUP)) {
                closeFd(inPipe[1]);
            } else {
                const ssize_t n = ::write(inPipe[1], options.standardInput.constData() + written,
                                          size_t(options.standardInput.size() - written));
                if (n > 0)
                    written += n;
                else if (n < 0 && errno != EINTR && errno != EAGAIN)
                    closeFd(inPipe[1]);
                // Closing the pipe is what tells the child that its input is complete.
                if (written >= options.standardInput.size())
                    closeFd(inPipe[1]);
            }
        }
    }
    closeFd(inPipe[1]);

    if (options.stopper) {
        // Wait for the end without reaping, so the pid cannot be reused while
        // the stopper may still signal it.
        siginfo_t info;
        while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(options.stopper->m_mutex);
        options.stopper->m_pid = -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(runningMutex);
        running.erase(pid);
    }
    // A child ended by SIGKILL (9) reports 137, as a shell would. endedBySignal tells that apart
    // from a program that itself exits with 137.
    if (WIFSIGNALED(status)) {
        result.endedBySignal = true;
        result.terminationStatus = 128 + WTERMSIG(status);
    } else {
        result.terminationStatus = WEXITSTATUS(status);
    }
    return result;
}

void ChildProcess::terminateAll()
{
    // Works on a copy, since run() needs the mutex to take its child off the list while this
    // waits.
    std::set<pid_t> children;
    {
        std::lock_guard lock(runningMutex);
        children = running;
    }
    // A child started in its own group may have started helpers of its own.
    for (pid_t pid : children) {
        ::kill(-pid, SIGTERM);
        ::kill(pid, SIGTERM);
    }
    // Gives the children up to 20 × 50 ms, about one second, and returns early once all have been
    // reaped by their run() calls.
    for (int i = 0; i < 20 && !children.empty(); ++i) {
        usleep(50 * 1000);
        std::lock_guard lock(runningMutex);
        std::set<pid_t> still;
        for (pid_t pid : children)
            if (running.count(pid))
                still.insert(pid);
        children = still;
    }
    for (pid_t pid : children) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
}
