#pragma once

#include "Capture/VisionWorkCoordinator.h"

#include <QUuid>

#include <mutex>

// The right to use the recognition engine, held by one job. The holder counts
// every engine request on it (beginAttempt before, attemptDidFinish after) and
// calls markOperationReturned once its outcome is known; the engine goes back
// exactly once, at the first moment the outcome is known and no request runs.
// A lease dropped before that gives the engine back then, so a job that ends
// early can never block every later one.
class VisionWorkLease
{
public:
    using WorkKind = VisionWorkCoordinator::WorkKind;

    VisionWorkLease(WorkKind kind, QUuid id, VisionWorkCoordinator *coordinator);
    ~VisionWorkLease();
    VisionWorkLease(const VisionWorkLease &) = delete;
    VisionWorkLease &operator=(const VisionWorkLease &) = delete;

    WorkKind kind() const { return m_kind; }
    QUuid id() const { return m_id; }

    void beginAttempt();
    void attemptDidFinish();
    // Further calls have no effect.
    void markOperationReturned();

    int activeAttemptCount() const;
    bool operationDidReturn() const;
    bool didRelease() const;

private:
    void giveBack();

    const WorkKind m_kind;
    const QUuid m_id;
    VisionWorkCoordinator *const m_coordinator;
    mutable std::mutex m_lock;
    int m_activeAttemptCount = 0;
    bool m_operationDidReturn = false;
    bool m_didRelease = false;
};
