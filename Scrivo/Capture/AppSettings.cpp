/*
 * Reads the user's settings from the shared UserDefaults at every call, so a changed value counts
 * from the next read and no copy is kept here. Plain switches and numbers go through two typed
 * readers that fall back to a default, while the table format and the onboarding flag follow rules
 * of their own. Asking for the onboarding flag can also write it.
 */
#include "AppSettings.h"

#include "Platform/Defaults/UserDefaults.h"


namespace {

bool readBool(const QString &key, bool fallback)
{
    const UserDefaults::Value v = UserDefaults::standard().value(key);
    // The stored type has to match: a value held as the integer 1 is not converted to true but
    // gives the fallback.
    if (const bool *b = std::get_if<bool>(&v))
        return *b;
    return fallback;
}

qint64 readInteger(const QString &key, qint64 fallback)
{
    const UserDefaults::Value v = UserDefaults::standard().value(key);
    if (const qint64 *i = std::get_if<qint64>(&v))
        return *i;
    return fallback;
}

}

namespace AppSettings {

// No range is applied: a stored 0 or negative number reaches the caller as it is.
qint64 copyHistoryCount() { return readInteger(Keys::copyHistoryCount, Defaults::copyHistoryCount); }
bool checkForAutomaticUpdates() { return readBool(Keys::checkForAutomaticUpdates, true); }
bool isQRDetectionEnabled() { return readBool(Keys::isQRDetectionEnabled, true); }
bool captureSound() { return readBool(Keys::captureSound, true); }
bool playSoundOnCopy() { return readBool(Keys::playSoundOnCopy, true); }
bool captureSuccessNotification() { return readBool(Keys::captureSuccessNotification, true); }
bool clearHistoryOnQuit() { return readBool(Keys::clearHistoryOnQuit, false); }
bool openAtLogin() { return readBool(Keys::openAtLogin, false); }
bool keepLineBreaks() { return readBool(Keys::keepLineBreaks, true); }
bool openURLFromCopied() { return readBool(Keys::openURLFromCopied, false); }

TableCopyFormat tableCopyFormat()
{
    const auto stored = UserDefaults::standard().stringForKey(Keys::tableCopyFormat);
    if (!stored)
        return TableCopyFormat::richTable;
    // "html" is not html's raw value ("htmlSource") and reads as the default.
    return TableCopyFormat::fromRawValue(*stored).value_or(TableCopyFormat::richTable);
}

bool setTableCopyFormat(TableCopyFormat format)
{
    return UserDefaults::standard().setString(Keys::tableCopyFormat, format.rawValue());
}

bool onboardingShown()
{
    UserDefaults &defaults = UserDefaults::standard();
    // Any value at all, also one this store cannot read (which then reads
    // false), is the answer: the migration never writes over it.
    if (defaults.hasEntry(Keys::onboardingShown))
        return defaults.boolForKey(Keys::onboardingShown);
    // Nothing is stored yet, so the older alert flag decides. Once its value is saved, later calls
    // take the branch above and no longer follow that flag.
    const bool migrated = defaults.boolForKey(Keys::clearHistoryAlertDoNotShowAgain);
    defaults.setBool(Keys::onboardingShown, migrated);
    return migrated;
}

}
