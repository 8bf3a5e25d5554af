/*
 * Builds a throwaway tree of empty files for each data row, hands the program's folder to
 * InstallLayout, and compares the paths it gives for the screen capture helper and the desktop
 * entry. Rows hold paths relative to the tree's root, and the test puts the root in front before
 * it creates or compares them. The files' contents play no part, only which files and folders
 * exist.
 */
#include "Platform/Install/InstallLayout.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The program's folder is <root>/usr/bin (installed) or <root>/build (a build folder).
class InstallLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void findsItsOwnParts_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("desktopEntry");

        const QString installedPicker = QStringLiteral("usr/libexec/scrivo/scrivo-screencapture");
        const QString entry = QStringLiteral("usr/share/applications/com.halvern.scrivo.desktop");
        QTest::newRow("installed") << QStringLiteral("usr/bin") << QStringList{"usr/bin/scrivo", installedPicker, entry}
                                   << installedPicker << entry;
        QTest::newRow("build folder") << QStringLiteral("build")
                                      << QStringList{"build/scrivo", "build/scrivo-screencapture"}
                                      << QStringLiteral("build/scrivo-screencapture") << QString();
        // Both pickers exist here, and the one in the program's own folder must win. No desktop
        // entry is created, so an empty string is expected for it.
        QTest::newRow("a picker beside the installed app is taken first")
            << QStringLiteral("usr/bin") << QStringList{"usr/bin/scrivo", "usr/bin/scrivo-screencapture", installedPicker}
            << QStringLiteral("usr/bin/scrivo-screencapture") << QString();
        // The helper's path comes back although no file stands there, so getting a path is no
        // proof that the helper exists.
        QTest::newRow("no picker anywhere: the installed one is named")
            << QStringLiteral("usr/bin") << QStringList{"usr/bin/scrivo", entry} << installedPicker << entry;
        // The trailing slash makes the test create a folder under the entry's name, which must
        // count as no entry.
        QTest::newRow("a folder where the desktop entry would be")
            << QStringLiteral("usr/bin") << QStringList{"usr/bin/scrivo", installedPicker, entry + "/"}
            << installedPicker << QString();
    }

    void findsItsOwnParts()
    {
        QFETCH(QString, programFolder);
        QFETCH(QStringList, files);
        QFETCH(QString, picker);
        QFETCH(QString, desktopEntry);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString &file : files) {
            const QString path = root.filePath(file);
            if (file.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(path));
                continue;
            }
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        const InstallLayout layout(root.filePath(programFolder));
        QCOMPARE(layout.helperProgram(QStringLiteral("scrivo-screencapture")), root.filePath(picker));
        // An empty expectation has to stay empty: joined to the root it would turn into a
        // non-empty path.
        QCOMPARE(layout.installedDesktopEntry(), desktopEntry.isEmpty() ? QString() : root.filePath(desktopEntry));
    }
};

SCRIVO_TEST_MAIN(InstallLayoutTest)
#include "tst_installlayout.moc"
