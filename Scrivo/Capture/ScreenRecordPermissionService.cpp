/*
 * Answers whether the screen may be read, making the system request only while the stored flag is
 * unset. requestAccess() first asks for the present state without blocking, and continueRequest()
 * then answers from that state, from the flag, or from the outcome of a system request. The
 * waiting completions and the in-flight mark are unlocked members, so they rely on main-thread
 * use.
 */
#include "ScreenRecordPermissionService.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Permission/ScreenCaptureAccess.h"

#include <QCoreApplication>

ScreenRecordPermissionService &ScreenRecordPermissionService::shared()
{
    static ScreenRecordPermissionService instance;
    return instance;
}

bool ScreenRecordPermissionService::preflight()
{
    return ScreenCaptureAccess::preflight();
}

void ScreenRecordPermissionService::requestAccess(Completion completion)
{
    Q_ASSERT(MainQueue::isMainThread());
    // Asking the session can take a D-Bus round trip: the main thread never waits for it.
    ScreenCaptureAccess::preflight(QCoreApplication::instance(), [this, completion = std::move(completion)](bool access) {
        continueRequest(access, completion);
    });
}

void ScreenRecordPermissionService::continueRequest(bool access, Completion completion)
{
    if (access) {
        completion(RequestResult::granted);
        return;
    }
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.boolForKey(requestedFlagKey)) {
        completion(RequestResult::denied);
        return;
    }
    m_pendingCompletions.append(std::move(completion));
    if (m_isRequestInFlight)
        return;
    m_isRequestInFlight = true;
    defaults.setBool(requestedFlagKey, true);

    ScreenCaptureAccess::request(QCoreApplication::instance(), [this](bool granted) {
        // The list is emptied and the mark cleared before the first waiter runs, so a waiter that
        // asks for access again cannot change the list being walked.
        const QList<Completion> waiting = std::exchange(m_pendingCompletions, {});
        m_isRequestInFlight = false;
        for (const Completion &waiter : waiting)
            waiter(granted ? RequestResult::granted : RequestResult::systemPromptPresented);
    });
}
