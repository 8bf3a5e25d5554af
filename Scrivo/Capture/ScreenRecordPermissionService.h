#pragma once

#include <QList>
#include <QString>

#include <functional>

// Tells the captures whether this session may read the screen, asking the
// system at most once per installation: the first time access is missing it
// makes the system request; every later time it answers denied without asking
// again, and the caller explains in an alert.
class ScreenRecordPermissionService
{
public:
    enum class RequestResult {
        granted,
        // Just requested and not (yet) granted: the capture ends silently.
        systemPromptPresented,
        // Missing, and requested once before: the caller reports it.
        denied,
    };
    using Completion = std::function<void(RequestResult)>;

    // Set just before the system request is made; nothing clears it.
    static inline const QString requestedFlagKey =
        QStringLiteral("com.halvern.scrivo.hasRequestedScreenRecordingPermission");

    static ScreenRecordPermissionService &shared();

    // Main thread only, which never waits for the session's answer. The
    // completion runs on the main thread exactly once, on a later turn: when
    // the session has answered, or, when a request is already running, when
    // that request finishes.
    void requestAccess(Completion completion);

    // Whether access is there now, without any request. Safe on any thread.
    static bool preflight();

    bool isRequestInFlight() const { return m_isRequestInFlight; }

private:
    void continueRequest(bool access, Completion completion);

    bool m_isRequestInFlight = false;
    QList<Completion> m_pendingCompletions;
};
