#pragma once

#include "Capture/TableCopyFormat.h"

#include <QString>

// Every user setting with its key and default, read at the moment of use.
// A key that is absent or holds a value of another type reads as the default;
// a stored false or 0 reads as stored.
namespace AppSettings {

namespace Keys {
inline const QString copyHistoryCount = QStringLiteral("CopyHistoryCountKey");
inline const QString checkForAutomaticUpdates = QStringLiteral("CheckForAutomaticUpdatesKey");
inline const QString isQRDetectionEnabled = QStringLiteral("isQRDetectionEnabledKey");
inline const QString captureSound = QStringLiteral("CaptureSoundKey");
inline const QString playSoundOnCopy = QStringLiteral("playSoundOnCopyKey");
inline const QString captureSuccessNotification = QStringLiteral("captureSuccessNotificationKey");
inline const QString clearHistoryOnQuit = QStringLiteral("ClearHistoryOnQuitKey");
inline const QString tableCopyFormat = QStringLiteral("TableCopyFormatKey");
inline const QString openAtLogin = QStringLiteral("OpenAtLoginKey");
inline const QString keepLineBreaks = QStringLiteral("LineBreakFromCapturedSCKey");
inline const QString openURLFromCopied = QStringLiteral("OpenURLFromCopiedSCKey");
inline const QString onboardingShown = QStringLiteral("OnboardingShownKey");
inline const QString clearHistoryAlertDoNotShowAgain = QStringLiteral("ClearHistoryAlertDoNotShowAgainKey");
}

namespace Defaults {
inline constexpr qint64 copyHistoryCount = 15;
}

qint64 copyHistoryCount();
bool checkForAutomaticUpdates();
bool isQRDetectionEnabled();
bool captureSound();
bool playSoundOnCopy();
bool captureSuccessNotification();
bool clearHistoryOnQuit();
TableCopyFormat tableCopyFormat();
// False when the change could not be saved to disk.
bool setTableCopyFormat(TableCopyFormat format);
bool openAtLogin();
bool keepLineBreaks();
bool openURLFromCopied();
// The first read of an absent key takes, and stores, the value of
// "ClearHistoryAlertDoNotShowAgainKey".
bool onboardingShown();

}
