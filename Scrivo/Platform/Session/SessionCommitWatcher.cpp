#include "SessionCommitWatcher.h"

#include <QGuiApplication>
#include <QSessionManager>

SessionCommitWatcher::SessionCommitWatcher(QGuiApplication *application, Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    connect(application, &QGuiApplication::commitDataRequest, this, &SessionCommitWatcher::commitDataRequested,
            Qt::DirectConnection);
}

void SessionCommitWatcher::commitDataRequested(QSessionManager &manager)
{
    bool interacting = false;
    // Asking the session manager for leave to interact is only done when there
    // is something to ask the user.
    const bool terminate = m_handler([&manager, &interacting] {
        interacting = manager.allowsInteraction();
        return interacting;
    });
    if (interacting)
        manager.release();
    if (!terminate)
        manager.cancel();
}
