#pragma once

#include <QObject>

#include <functional>

class QGuiApplication;
class QSessionManager;

// The session manager's commit request (the user logs out or shuts down)
// becomes a request to terminate. When the handler refuses, the logout is
// cancelled. The handler may ask the user only after mayInteract() said yes.
class SessionCommitWatcher : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<bool(const std::function<bool()> &mayInteract)>;

    SessionCommitWatcher(QGuiApplication *application, Handler handler, QObject *parent = nullptr);

private:
    void commitDataRequested(QSessionManager &manager);

    Handler m_handler;
};
