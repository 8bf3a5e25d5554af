#pragma once

#include <QString>
#include <QStringList>

// The command line: -i (interactive selection, required), -x (no sound), then
// the output path. "--" ends the options.
class CaptureArguments
{
public:
    // Returns whether the arguments (without the program name) are usable;
    // otherwise errorMessage says why.
    bool parse(const QStringList &arguments, QString *errorMessage);

    bool playSound() const { return m_playSound; }
    const QString &outputPath() const { return m_outputPath; }

    static QString usage();

private:
    bool m_playSound = true;
    QString m_outputPath;
};
