/*
 * Switches starting at login on or off through the autostart entry, and carries an older stored
 * setting over to that entry. The entry's status is read anew on each change, so nothing here can
 * disagree with it. The migration uses the same setEnabled() path and marks its completion under
 * one defaults key, which it checks before doing anything else.
 */
#include "LaunchAtLoginService.h"

#include "Capture/AppSettings.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Logging/LogCategories.h"

const QString LaunchAtLoginService::migrationCompletedKey = QStringLiteral("LaunchAtLoginSMAppServiceMigrationCompleted");

LaunchAtLoginService::LaunchAtLoginService(AutostartEntry entry)
    : m_entry(std::move(entry))
{
}

LaunchAtLoginService &LaunchAtLoginService::shared()
{
    static LaunchAtLoginService service(AutostartEntry::mainApplication());
    return service;
}

std::optional<ScrivoError> LaunchAtLoginService::setEnabled(bool enabled)
{
    // The current status decides whether anything is written, so asking for a state that already
    // holds returns no error and leaves the entry alone.
    switch (m_entry.status()) {
    case AutostartEntry::Status::notRegistered:
    case AutostartEntry::Status::notFound:
        return enabled ? m_entry.registerEntry() : std::nullopt;
    // An entry still waiting for approval counts as on: enabling does not register it again, and
    // disabling removes it.
    case AutostartEntry::Status::enabled:
    case AutostartEntry::Status::requiresApproval:
        return enabled ? std::nullopt : m_entry.unregisterEntry();
    }
    // Reached only if status() yields a value outside the four cases; the request is then passed
    // on whatever the state.
    return enabled ? m_entry.registerEntry() : m_entry.unregisterEntry();
}

void LaunchAtLoginService::migrateLegacySettingIfNeeded()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.boolForKey(migrationCompletedKey))
        return;
    // Whether it ran is unknown; running again could turn launch at login
    // back on after the user turned it off.
    if (defaults.holdsUnreadable(migrationCompletedKey)) {
        qCWarning(lcApp, "The setting %s cannot be read; the legacy launch-at-login setting is not migrated, and the "
                         "setting is left as it is.", qPrintable(migrationCompletedKey));
        return;
    }
    // Nothing to carry over, yet the flag is set, so the old setting is not looked at again on
    // later starts.
    if (!AppSettings::openAtLogin()) {
        defaults.setBool(migrationCompletedKey, true);
        return;
    }
    if (const auto error = setEnabled(true)) {
        // The flag stays unset: the next launch tries again.
        qCWarning(lcApp, "Unable to migrate Launch at Login to the autostart entry: %s",
                  qPrintable(error->localizedDescription));
        return;
    }
    defaults.setBool(migrationCompletedKey, true);
}
