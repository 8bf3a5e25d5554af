/*
 * Passes one engine from job to job: m_activeID names the holder and m_waiters keeps the rest.
 * acquire claims the free slot or queues the grant. When a lease calls release, the slot is
 * cleared or goes to the front waiter. Both paths make the new lease under m_mutex and leave its
 * delivery to deliver, which runs the grant on m_grants.
 */
#include "VisionWorkCoordinator.h"

#include "Capture/VisionWorkLease.h"
#include "Platform/Logging/LogCategories.h"

#include <future>

QString VisionWorkCoordinator::rawValue(WorkKind kind)
{
    return kind == WorkKind::text ? QStringLiteral("text") : QStringLiteral("table");
}

VisionWorkCoordinator &VisionWorkCoordinator::shared()
{
    static VisionWorkCoordinator instance;
    return instance;
}

VisionWorkCoordinator::VisionWorkCoordinator() = default;

VisionWorkCoordinator::~VisionWorkCoordinator() = default;

void VisionWorkCoordinator::acquire(WorkKind kind, Grant grant)
{
    const QUuid id = QUuid::createUuid();
    std::shared_ptr<VisionWorkLease> lease;
    {
        std::lock_guard lock(m_mutex);
        // Checking the holder is enough: release clears m_activeID only when nobody waits, so a
        // free slot implies an empty queue.
        if (!m_activeID) {
            m_activeID = id;
            qCInfo(lcVisionWork, "Acquired Vision for %s recognition", qPrintable(rawValue(kind)));
            lease = std::make_shared<VisionWorkLease>(kind, id, this);
        } else {
            qCInfo(lcVisionWork, "Queued %s recognition", qPrintable(rawValue(kind)));
            m_waiters.push_back({id, kind, std::move(grant)});
            return;
        }
    }
    // Runs after the lock is gone: a lease that dies calls release, which takes the same
    // non-recursive mutex.
    deliver(std::move(grant), std::move(lease));
}

std::shared_ptr<VisionWorkLease> VisionWorkCoordinator::acquireAndWait(WorkKind kind)
{
    // The promise is fulfilled on the grant thread, so waiting there would block the very task
    // that ends the wait.
    Q_ASSERT(!m_grants.isCurrent());
    std::promise<std::shared_ptr<VisionWorkLease>> granted;
    auto future = granted.get_future();
    acquire(kind, [&granted](std::shared_ptr<VisionWorkLease> lease) { granted.set_value(std::move(lease)); });
    return future.get();
}

void VisionWorkCoordinator::release(const QUuid &id)
{
    Grant grant;
    std::shared_ptr<VisionWorkLease> lease;
    {
        std::lock_guard lock(m_mutex);
        if (!m_activeID || *m_activeID != id)
            return;
        if (m_waiters.empty()) {
            m_activeID.reset();
            qCInfo(lcVisionWork, "Released Vision; queue is empty");
            return;
        }
        Waiter next = std::move(m_waiters.front());
        m_waiters.pop_front();
        // The slot changes hands without ever being empty. If A holds it while B and C wait, A's
        // release makes B active, and a new D lines up behind C.
        m_activeID = next.id;
        qCInfo(lcVisionWork, "Handing Vision to queued %s recognition", qPrintable(rawValue(next.kind)));
        lease = std::make_shared<VisionWorkLease>(next.kind, next.id, this);
        grant = std::move(next.grant);
    }
    deliver(std::move(grant), std::move(lease));
}

std::optional<QUuid> VisionWorkCoordinator::activeID() const
{
    std::lock_guard lock(m_mutex);
    return m_activeID;
}

// A snapshot, front of the queue first; it may be out of date once the lock is released.
QList<VisionWorkCoordinator::WorkKind> VisionWorkCoordinator::waitingKinds() const
{
    std::lock_guard lock(m_mutex);
    QList<WorkKind> kinds;
    for (const Waiter &waiter : m_waiters)
        kinds.append(waiter.kind);
    return kinds;
}

void VisionWorkCoordinator::deliver(Grant grant, std::shared_ptr<VisionWorkLease> lease)
{
    // A holder that has no use for its grant still frees the engine: the lease releases when dropped.
    m_grants.async([grant = std::move(grant), lease = std::move(lease)]() mutable {
        if (grant)
            grant(std::move(lease));
    });
}
