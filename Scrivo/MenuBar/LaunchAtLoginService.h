#pragma once

#include "Capture/ScrivoError.h"
#include "Platform/Autostart/AutostartEntry.h"

#include <QString>

#include <optional>

// Starting Scrivo at login. The autostart entry itself is the on/off state;
// Scrivo keeps no setting of its own for it. Older versions kept one
// ("OpenAtLoginKey"); it is carried over once, at start-up.
class LaunchAtLoginService
{
public:
    explicit LaunchAtLoginService(AutostartEntry entry);
    static LaunchAtLoginService &shared();

    static const QString migrationCompletedKey;

    AutostartEntry::Status status() const { return m_entry.status(); }
    // Writes or removes the entry when the status asks for it; a failure is
    // returned as it is, neither retried nor logged. Main thread.
    std::optional<ScrivoError> setEnabled(bool enabled);
    // Carries the legacy setting over, until that has once succeeded. Never fails outward.
    void migrateLegacySettingIfNeeded();

private:
    AutostartEntry m_entry;
};
