#pragma once

#include <QString>

// Where Scrivo's parts are, found from the folder of the running program: in
// a build folder they sit beside it; installed, under the prefix's libexec
// and share folders, reached relative to bin so that a staged (DESTDIR) or
// moved installation finds its own parts rather than another one's.
class InstallLayout
{
public:
    explicit InstallLayout(QString programFolder);
    // The layout around the running program.
    static InstallLayout running();

    static const QString applicationId;

    // A helper program: the one beside the program when it is there (a build
    // folder), else the installed one in libexec/scrivo.
    QString helperProgram(const QString &name) const;
    // The application's desktop entry installed with this program, or an
    // empty string when the program does not run from an installation.
    QString installedDesktopEntry() const;

private:
    QString m_programFolder;
};
