/*
 * Turns the command line into an output path and a sound setting, or into a message saying why it
 * cannot be used. parse first sorts the arguments into options and paths and then checks the
 * paths, so the path may also come before the options. Rely on the results only after parse has
 * returned true: the sound setting can change before a later argument is refused, while the output
 * path is stored last.
 */
#include "CaptureArguments.h"

#include <QFileInfo>

QString CaptureArguments::usage()
{
    return QStringLiteral("usage: scrivo-screencapture -i [-x] PATH\n"
                          "  -i    pick a region of the screen interactively\n"
                          "  -x    do not play the capture sound\n"
                          "  PATH  where the region is written as a PNG file\n");
}

bool CaptureArguments::parse(const QStringList &arguments, QString *errorMessage)
{
    bool interactive = false;
    bool optionsEnded = false;
    QStringList paths;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument == QLatin1String("-i")) {
            interactive = true;
        } else if (!optionsEnded && argument == QLatin1String("-x")) {
            m_playSound = false;
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            *errorMessage = QStringLiteral("Unknown option \"%1\".").arg(argument);
            return false;
        } else {
            // A lone "-" and an empty argument land here too, as does whatever follows the first
            // "--": "-i -- -a.png" gives the path "-a.png".
            paths.append(argument);
        }
    }

    if (!interactive) {
        *errorMessage = QStringLiteral("Only interactive selection is supported: pass -i.");
        return false;
    }
    if (paths.isEmpty()) {
        *errorMessage = QStringLiteral("No output path given.");
        return false;
    }
    if (paths.size() > 1) {
        *errorMessage = QStringLiteral("Only one output path may be given, not %1: \"%2\".")
                            .arg(paths.size())
                            .arg(paths.join(QStringLiteral("\", \"")));
        return false;
    }
    const QString &path = paths.first();
    if (path.isEmpty()) {
        *errorMessage = QStringLiteral("The output path is empty.");
        return false;
    }

    // Found out now rather than after the user has picked a region.
    const QFileInfo target(path);
    // A path that does not exist yet is not a folder and passes, as does an existing file.
    if (target.isDir()) {
        *errorMessage = QStringLiteral("The output path \"%1\" is a folder; give a file name.").arg(path);
        return false;
    }
    // A bare name resolves against the current directory: started in /tmp, "a.png" needs /tmp to
    // exist.
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) {
        *errorMessage = QStringLiteral("The folder \"%1\" for the output file does not exist.").arg(folder.filePath());
        return false;
    }
    m_outputPath = target.absoluteFilePath();
    return true;
}
