/*
 * Hands work to the application object's thread through Qt's event queue.
 */
#include "MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace MainQueue {

void async(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void asyncAfter(int milliseconds, std::function<void()> work)
{
    // The timer is started on the main thread, so the delay counts from when its loop gets here.
    async([milliseconds, work = std::move(work)]() mutable {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(work));
    });
}

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}
