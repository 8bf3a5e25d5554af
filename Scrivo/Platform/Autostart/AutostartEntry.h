#pragma once

#include "Capture/ScrivoError.h"

#include <QString>

#include <optional>

// Starting a program when the user logs in: an XDG autostart entry, a desktop
// entry in $XDG_CONFIG_HOME/autostart that the session reads at login (and
// that Startup Applications shows and switches). The file is the only record
// of the choice; nothing else is stored.
class AutostartEntry
{
public:
    // The login item's status with its usual raw values. Nothing on Linux asks
    // for approval, so requiresApproval is never reported. notFound: the entry
    // is there but the program it names is not, so the session skips it.
    enum class Status {
        notRegistered = 0,
        enabled = 1,
        requiresApproval = 2,
        notFound = 3,
    };

    enum ErrorCode {
        folderNotCreated = 1,
        writeFailed = 2,
        removeFailed = 3,
    };
    static const QString errorDomain;

    // applicationEntry: the application's installed desktop entry, whose
    // name, comment and icon (with their translations) the entry carries;
    // without one, the entry names the program "Scrivo" and nothing more.
    AutostartEntry(QString filePath, QString program, QString applicationEntry = QString());
    // Scrivo's own entry, starting the running program: when that is an
    // installed one, with the installation's desktop entry.
    static AutostartEntry mainApplication();
    // $XDG_CONFIG_HOME/autostart/com.halvern.scrivo.desktop
    static QString defaultFilePath();

    // Read from the file each time: the user may change it in Startup Applications.
    Status status() const;
    // Writes a fresh entry for the program in one atomic step.
    std::optional<ScrivoError> registerEntry() const;
    // Removes the entry; an entry that is not there is no error.
    std::optional<ScrivoError> unregisterEntry() const;

    QString filePath() const { return m_filePath; }
    QString program() const { return m_program; }
    QString applicationEntry() const { return m_applicationEntry; }

    // One argument of an Exec line, quoted and escaped as desktop entries
    // require (before the key file's own string escaping).
    static QString execArgument(const QString &argument);

private:
    QString m_filePath;
    QString m_program;
    QString m_applicationEntry;
};
