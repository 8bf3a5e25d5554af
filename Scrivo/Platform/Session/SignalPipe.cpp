/*
 * Signals travel through a non-blocking pipe: the handler writes one byte, the notifier wakes the
 * event loop, and drain() emits received() for each byte read. The handler finds the pipe through
 * a file-level descriptor, so set-up publishes that before installing handlers, and tear-down
 * restores the old handlers before closing the pipe.
 */
#include "SignalPipe.h"

#include "Platform/Logging/LogCategories.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler is given no object to work with, so the descriptor lives here; -1 means that no
// pipe exists.
volatile sig_atomic_t writeEnd = -1;

void onSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0) {
        // A full pipe already holds a wake-up; losing this byte loses nothing.
        const ssize_t n = ::write(writeEnd, &byte, 1);
        (void)n;
    }
    errno = savedErrno;
}

}

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(writeEnd < 0);
    int fds[2];
    // Non-blocking on both ends: the handler cannot hang on a full pipe, and drain() stops once it
    // is empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp, "Signals cannot be caught (no pipe: %s); they keep their default action.", strerror(errno));
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    writeEnd = m_writeFd;
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::drain);

    m_active = true;
    for (int number : signalNumbers) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction previous;
        if (sigaction(number, &action, &previous) != 0) {
            qCWarning(lcApp, "Signal %d cannot be caught: %s", number, strerror(errno));
            m_active = false;
            continue;
        }
        // Appended together and only on success, so equal indexes match when the destructor
        // restores the handlers.
        m_signalNumbers.append(number);
        m_previous.append(previous);
    }
}

SignalPipe::~SignalPipe()
{
    for (qsizetype i = 0; i < m_signalNumbers.size(); ++i)
        sigaction(m_signalNumbers[i], &m_previous[i], nullptr);
    writeEnd = -1;
    delete m_notifier;
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

void SignalPipe::drain()
{
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
        // Signals that came close together are read in one go; bytes 15 and 2 emit received(15),
        // then received(2).
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                emit received(buffer[i]);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}
