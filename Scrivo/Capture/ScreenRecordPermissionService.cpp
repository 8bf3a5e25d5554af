#include "ScreenRecordPermissionService.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Permission/ScreenCaptureAccess.h"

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
    if (ScreenCaptureAccess::preflight()) {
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

    const bool granted = ScreenCaptureAccess::request();

    const QList<Completion> waiting = std::exchange(m_pendingCompletions, {});
    m_isRequestInFlight = false;
    for (const Completion &waiter : waiting)
        waiter(granted ? RequestResult::granted : RequestResult::systemPromptPresented);
}
