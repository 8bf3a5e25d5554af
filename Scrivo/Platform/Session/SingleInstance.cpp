/*
 * The lock file decides who is the one instance, and the socket only carries messages. claim()
 * tries the lock once: the winner clears any old socket and listens, while a loser connects, sends
 * one line and waits for a one-line reply. The loser uses blocking waits and needs no event loop,
 * but the winner answers from its event loop and so responds only once that runs. The lock is a
 * member, so it is held as long as this object lives.
 */
#include "SingleInstance.h"

#include "Platform/Files/PrivateTemporaryDirectory.h"
#include "Platform/Logging/LogCategories.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The newline ends each message; both sides wait for it, since a stream socket may deliver a
// message in pieces.
const QByteArray kActivate = "activate\n";
// The running instance heard the request; with kShown its window is on screen.
const QByteArray kAcknowledge = "ok\n";
const QByteArray kShown = "shown\n";

// Asks the kernel who is at the other end instead of relying on anything the peer sends. If the
// credentials cannot be read, the peer counts as a stranger.
bool peerIsThisUser(const QLocalSocket *socket)
{
    struct ucred credentials;
    socklen_t size = sizeof credentials;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == geteuid();
}

}

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    return PrivateTemporaryDirectory::path();
}

QString SingleInstance::lockFilePath() const
{
    return m_folder + QStringLiteral("/scrivo.lock");
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/scrivo.socket");
}

SingleInstance::Claim SingleInstance::claim(QString *message)
{
    if (m_folder.isEmpty()) {
        *message = QStringLiteral("Scrivo cannot start: there is no private folder for its instance lock. Set "
                                  "XDG_RUNTIME_DIR to a folder only you can use.");
        return Claim::failed;
    }
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Held for the whole run; only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        // Holding the lock, any socket file left here is from an instance that has ended.
        QLocalServer::removeServer(socketPath());
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
        // A failure to listen is only logged: the lock is held, so this is still the primary
        // instance, though later starts will get no answer.
        if (!m_server->listen(socketPath()))
            qCWarning(lcApp, "Later starts of Scrivo cannot reach this one: %s", qPrintable(m_server->errorString()));
        return Claim::primary;
    }
    // This error means that another process holds the lock; other errors mean the lock file itself
    // could not be used.
    if (m_lock->error() == QLockFile::LockFailedError)
        return tellRunningInstance(message) ? Claim::secondary : Claim::failed;
    *message = QStringLiteral("Scrivo cannot start: its instance lock %1 cannot be used (%2). Check that the "
                              "folder is yours and writable.")
                   .arg(lockFilePath(),
                        m_lock->error() == QLockFile::PermissionError ? QStringLiteral("permission denied")
                                                                      : QStringLiteral("unknown error"));
    return Claim::failed;
}

bool SingleInstance::tellRunningInstance(QString *message)
{
    // The running instance may be between taking the lock and listening.
    QElapsedTimer elapsed;
    elapsed.start();
    QString lastError;
    // The limit is tested only between rounds. One begun at 4.9 s may still wait 1 s to connect, 1
    // s to write and 2 s for each piece of the reply.
    while (elapsed.elapsed() < 5000) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(1000)) {
            socket.write(kActivate);
            if (socket.waitForBytesWritten(1000)) {
                QByteArray reply;
                while (!reply.contains('\n') && socket.waitForReadyRead(2000))
                    reply += socket.readAll();
                // An empty, partial or unknown reply matches neither case and leads to another
                // attempt with a fresh socket.
                if (reply == kShown) {
                    *message = QStringLiteral("Scrivo is already running and now shows its popover.");
                    return true;
                }
                if (reply == kAcknowledge) {
                    *message = QStringLiteral("Scrivo is already running.");
                    return true;
                }
            }
        }
        lastError = socket.errorString();
        QThread::msleep(100);
    }
    qint64 pid = 0;
    QString host, application;
    // The lock file records its holder's process number, which gives the user something to act on.
    m_lock->getLockInfo(&pid, &host, &application);
    *message = QStringLiteral("Scrivo is already running (process %1) but does not answer (%2). End that process "
                              "and start Scrivo again.")
                   .arg(pid)
                   .arg(lastError);
    return false;
}

void SingleInstance::acceptConnections()
{
    // One newConnection signal may stand for several waiting peers, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            qCWarning(lcApp, "A connection from another user to the instance socket was refused.");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // With only "activ" received there is no full line and 5 bytes are under the limit, so
            // this returns and runs again when more arrives.
            if (!socket->canReadLine()) {
                // A peer that never ends its line is not kept forever.
                if (socket->bytesAvailable() > 256)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine();
            if (line == kActivate) {
                // Without a handler shown is false, and the later start is told only that Scrivo
                // is running.
                const bool shown = m_activationHandler && m_activationHandler();
                socket->write(shown ? kShown : kAcknowledge);
                socket->flush();
            }
            // Other lines get no reply, just the close. Closing lets pending bytes go out first,
            // and the disconnected signal then deletes the socket.
            socket->disconnectFromServer();
        });
    }
}
