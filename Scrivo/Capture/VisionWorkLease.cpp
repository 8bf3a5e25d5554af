/*
 * Counts running attempts and decides when the engine goes back. The last attempt's end, the
 * operation's return and the destructor can each trigger that; whichever sets m_didRelease first
 * under m_lock calls giveBack. The call follows the unlock, so the coordinator's mutex is never
 * taken while m_lock is held.
 */
#include "VisionWorkLease.h"

#include <algorithm>

VisionWorkLease::VisionWorkLease(WorkKind kind, QUuid id, VisionWorkCoordinator *coordinator)
    : m_kind(kind)
    , m_id(id)
    , m_coordinator(coordinator)
{
}

VisionWorkLease::~VisionWorkLease()
{
    bool release = false;
    {
        std::lock_guard lock(m_lock);
        if (!m_didRelease) {
            m_didRelease = true;
            release = true;
        }
    }
    if (release)
        giveBack();
}

void VisionWorkLease::beginAttempt()
{
    std::lock_guard lock(m_lock);
    if (!m_didRelease)
        ++m_activeAttemptCount;
}

void VisionWorkLease::attemptDidFinish()
{
    bool release = false;
    {
        std::lock_guard lock(m_lock);
        const int remaining = m_activeAttemptCount - 1;
        m_activeAttemptCount = std::max(remaining, 0);
        // With two attempts running after the operation returned, the first finish leaves 1 and
        // keeps the engine; the second leaves 0 and gives it back. An unmatched finish gives -1,
        // stored as 0.
        if (m_operationDidReturn && remaining <= 0 && !m_didRelease) {
            m_didRelease = true;
            release = true;
        }
    }
    if (release)
        giveBack();
}

void VisionWorkLease::markOperationReturned()
{
    bool release = false;
    {
        std::lock_guard lock(m_lock);
        m_operationDidReturn = true;
        if (m_activeAttemptCount == 0 && !m_didRelease) {
            m_didRelease = true;
            release = true;
        }
    }
    if (release)
        giveBack();
}

int VisionWorkLease::activeAttemptCount() const
{
    std::lock_guard lock(m_lock);
    return m_activeAttemptCount;
}

bool VisionWorkLease::operationDidReturn() const
{
    std::lock_guard lock(m_lock);
    return m_operationDidReturn;
}

bool VisionWorkLease::didRelease() const
{
    std::lock_guard lock(m_lock);
    return m_didRelease;
}

void VisionWorkLease::giveBack()
{
    if (m_coordinator)
        m_coordinator->release(m_id);
}
