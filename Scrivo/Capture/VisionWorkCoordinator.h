#pragma once

#include "Platform/Dispatch/SerialQueue.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class VisionWorkLease;

// Lets one recognition job at a time use the recognition engine. Every other
// job waits in arrival order and receives the engine directly from the job
// before it, so no newcomer overtakes the queue. State is touched only under
// the coordinator's own lock; grants are delivered on its own grant thread,
// never on the thread that released.
class VisionWorkCoordinator
{
public:
    enum class WorkKind { text, table };
    static QString rawValue(WorkKind kind);

    // Receives the lease once the engine is granted, on the grant thread. Keep
    // it short (hand the work to a queue); the lease may be moved anywhere.
    using Grant = std::function<void(std::shared_ptr<VisionWorkLease> lease)>;

    static VisionWorkCoordinator &shared();

    VisionWorkCoordinator();
    ~VisionWorkCoordinator();
    VisionWorkCoordinator(const VisionWorkCoordinator &) = delete;
    VisionWorkCoordinator &operator=(const VisionWorkCoordinator &) = delete;

    // Never fails, has no time-out and cannot be cancelled.
    void acquire(WorkKind kind, Grant grant);
    // Blocks the calling worker thread until the engine is granted. Never call
    // it on the main thread or from inside a grant.
    std::shared_ptr<VisionWorkLease> acquireAndWait(WorkKind kind);

    // Called only by leases. A release for a job that does not hold the engine is ignored.
    void release(const QUuid &id);

    std::optional<QUuid> activeID() const;
    QList<WorkKind> waitingKinds() const;

private:
    struct Waiter {
        QUuid id;
        WorkKind kind;
        Grant grant;
    };
    void deliver(Grant grant, std::shared_ptr<VisionWorkLease> lease);

    mutable std::mutex m_mutex;
    std::optional<QUuid> m_activeID;
    std::deque<Waiter> m_waiters;
    SerialQueue m_grants{QStringLiteral("com.halvern.scrivo.vision-work")};
};
