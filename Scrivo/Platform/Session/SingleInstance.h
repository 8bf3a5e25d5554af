#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One running Scrivo per user: a lock file in the user's private runtime
// folder, and beside it a local socket on which the running instance hears
// about later starts. Only processes of the same user are listened to.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        // This process is the one instance.
        primary,
        // Another instance runs and has been told of this start.
        secondary,
        // Neither could be established; the message says why.
        failed,
    };

    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultFolder();
    QString lockFilePath() const;
    QString socketPath() const;

    // message receives a line for the user when the answer is not primary.
    Claim claim(QString *message);

    // Runs in the running instance when a later start asks it to come
    // forward; answers whether its window is on screen afterwards, which the
    // later start then reports.
    void setActivationHandler(std::function<bool()> handler) { m_activationHandler = std::move(handler); }

private:
    bool tellRunningInstance(QString *message);
    void acceptConnections();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::function<bool()> m_activationHandler;
};
