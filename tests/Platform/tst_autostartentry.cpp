/*
 * Registers, reads and removes login autostart entries as real files in a temporary folder, and
 * checks the status or the exact bytes that result. Most tests first lay out files with writeFile,
 * then build an AutostartEntry from the entry path, a program and sometimes the application's own
 * desktop entry. One test goes further and lets the desktop's tools validate the entry and start a
 * program from it. The tests share one temporary folder, which is emptied after each row, so no
 * test relies on files of another.
 */
#include "Platform/Autostart/AutostartEntry.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the parent folders and replaces the whole file. A failed QVERIFY in here marks the test
// as failed but returns from this helper alone, so the caller still goes on. The bytes are on disk
// when the function returns, as the QFile closes on the way out.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Shows the error's own description when there is one. As in writeFile, a failure is recorded and
// the calling test goes on.
void expectSuccess(const std::optional<ScrivoError> &error)
{
    QVERIFY2(!error, error ? qPrintable(error->localizedDescription) : "");
}

// A file that is missing or cannot be opened reads as empty bytes, so comparing with text that is
// not empty also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

// One object runs all the tests, so m_dir keeps the same path throughout and only its content
// changes.
class AutostartEntryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The autostart folder is not created here. Where a test has not written an entry before,
    // registerEntry() has to create the folder itself.
    QString entryPath() const { return m_dir.filePath(QStringLiteral("autostart/com.halvern.scrivo.desktop")); }

private slots:
    void cleanup()
    {
        // Removes the folder with all it holds and makes it again under the same path, since m_dir
        // is not renewed. Without this, a file left in place of the autostart folder would block
        // the rows after it.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void defaultEntryIsInTheUsersAutostartFolder()
    {
        // Needs XDG_CONFIG_HOME to be set in the test's environment, as the expected path is built
        // from it.
        QCOMPARE(AutostartEntry::defaultFilePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/com.halvern.scrivo.desktop"));
        QCOMPARE(AutostartEntry::mainApplication().program(), QCoreApplication::applicationFilePath());
        // A program in a build folder has no installed desktop entry.
        QCOMPARE(AutostartEntry::mainApplication().applicationEntry(), QString());
    }

    void statusReadsTheEntryAsTheSessionDoes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<AutostartEntry::Status>("status");
        using S = AutostartEntry::Status;
        // The lines the entries have in common. Exec is left out, so that each row adds its own,
        // or none at all.
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Scrivo\n";
        // A null array, not just an empty one, stands for no file at all; the test asks isNull()
        // before it writes.
        QTest::newRow("no entry") << QByteArray() << S::notRegistered;
        QTest::newRow("plain entry") << head + "Exec=/bin/sh\n" << S::enabled;
        // A bare name is looked up in PATH, and the words after it are arguments, not part of the
        // program's name.
        QTest::newRow("program found in PATH") << head + "Exec=sh -c true\n" << S::enabled;
        QTest::newRow("hidden") << head + "Exec=/bin/sh\nHidden=true\n" << S::notRegistered;
        QTest::newRow("not hidden") << head + "Exec=/bin/sh\nHidden=false\n" << S::enabled;
        QTest::newRow("switched off in Startup Applications")
            << head + "Exec=/bin/sh\nX-GNOME-Autostart-enabled=false\n" << S::notRegistered;
        // A value that is neither true nor false does not switch the entry off.
        QTest::newRow("switch that is not a boolean")
            << head + "Exec=/bin/sh\nX-GNOME-Autostart-enabled=maybe\n" << S::enabled;
        // Hidden belongs to the group it stands in. Here that is the action's group, so the entry
        // itself is not hidden.
        QTest::newRow("hidden key in another group")
            << head + "Exec=/bin/sh\n[Desktop Action quit]\nHidden=true\n" << S::enabled;
        QTest::newRow("program gone") << head + "Exec=/nowhere/scrivo\n" << S::notFound;
        // Exec alone would do, as /bin/sh exists; the missing TryExec program is enough to make
        // the entry unusable.
        QTest::newRow("TryExec names a missing program") << head + "Exec=/bin/sh\nTryExec=/nowhere/scrivo\n" << S::notFound;
        QTest::newRow("no Exec") << head << S::notFound;
        // The quote is never closed, so no command can be taken from the line, although the
        // program it names exists.
        QTest::newRow("unbalanced quotes") << head + "Exec=\"/bin/sh\n" << S::notFound;
        QTest::newRow("not a desktop entry") << QByteArray("this is not a key file\n") << S::notRegistered;
    }

    void statusReadsTheEntryAsTheSessionDoes()
    {
        QFETCH(QByteArray, content);
        QFETCH(AutostartEntry::Status, status);
        if (!content.isNull())
            writeFile(entryPath(), content);
        // The expected warning has to be announced before status() is called. Qt Test also fails
        // the row if the warning does not come, so this checks that the user of the log is told.
        if (QByteArray(QTest::currentDataTag()) == "not a desktop entry")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
        QCOMPARE(AutostartEntry(entryPath(), QStringLiteral("/bin/sh")).status(), status);
    }

    // The desktop's own tools accept the entry and start the program from it,
    // from a folder whose name needs every kind of quoting.
    void registeredEntryStartsTheProgram()
    {
        // The name holds spaces, a dollar sign, double and single quotes, backticks, one
        // backslash, and the characters #, ; and &. If $HOME were expanded or a space split the
        // path, the program would not be found.
        const QString folder = m_dir.filePath(QStringLiteral("my apps/$HOME \"quoted\" `tick` back\\slash 'single' #;&"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/scrivo launcher");
        const QString marker = m_dir.filePath(QStringLiteral("started"));
        // The script writes the path it was started by and its number of arguments. The marker's
        // path stands in single quotes in the script, so it is kept outside the oddly named
        // folder, whose name has single quotes of its own.
        writeFile(program, "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" + marker.toUtf8() + "'\n");
        // A newly written file has no execute permission, and without it the script cannot be
        // started.
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        const AutostartEntry entry(entryPath(), program);
        expectSuccess(entry.registerEntry());
        // The status is read back from the file, so the path has to survive both the quoting and
        // the reading of it.
        QCOMPARE(entry.status(), AutostartEntry::Status::enabled);

        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {entryPath()});
        QVERIFY2(validate.waitForFinished(60000), "desktop-file-validate is needed (scripts/install-deps installs it)");
        const QByteArray complaints = validate.readAllStandardOutput() + validate.readAllStandardError();
        // A bare warning fails the test too: the validator must exit with 0 and print nothing.
        QVERIFY2(validate.exitCode() == 0 && complaints.isEmpty(), complaints.constData());

        QProcess launch;
        launch.start(QStringLiteral("gio"), {QStringLiteral("launch"), entryPath()});
        QVERIFY2(launch.waitForFinished(60000), "gio is needed (scripts/install-deps installs it)");
        QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
        // The program may still be running when gio returns. The shell creates the marker empty
        // before printf fills it, so the wait is for content and not for the file to exist.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 30000);
        // The exact path, then 0 arguments. A path broken at a space would change the first part,
        // the count, or both.
        QCOMPARE(QString::fromUtf8(readFile(marker)), program + QStringLiteral("|0"));
    }

    void registerReplacesAnyEntryAndUnregisterRemovesIt()
    {
        // The old entry is hidden and has another name, so anything carried over from it would
        // show in the bytes or in the status below.
        writeFile(entryPath(), "[Desktop Entry]\nType=Application\nName=Old\nExec=/bin/sh\nHidden=true\n");
        const AutostartEntry entry(entryPath(), QStringLiteral("/bin/sh"));
        QCOMPARE(entry.status(), AutostartEntry::Status::notRegistered);
        expectSuccess(entry.registerEntry());
        // The whole file is compared, with the order of its keys. TryExec is there so that the
        // entry counts as missing once the program is gone.
        QCOMPARE(readFile(entryPath()),
                 QByteArray("[Desktop Entry]\nType=Application\nName=Scrivo\nExec=/bin/sh\nTryExec=/bin/sh\n"
                            "Terminal=false\n"));
        QCOMPARE(entry.status(), AutostartEntry::Status::enabled);

        expectSuccess(entry.unregisterEntry());
        QVERIFY(!QFileInfo::exists(entryPath()));
        QCOMPARE(entry.status(), AutostartEntry::Status::notRegistered);
        // Removing an entry that is not there is a success, so callers need not look first.
        expectSuccess(entry.unregisterEntry());
    }

    // Installed, the entry is the application's own, starting the program that asked.
    void registeredEntryCarriesTheApplicationsEntry_data()
    {
        QTest::addColumn<QByteArray>("application");
        QTest::addColumn<QByteArray>("written");
        // What is written when there is no usable application entry to copy from: the same six
        // lines as for an entry built without one.
        const QByteArray plain = "[Desktop Entry]\nType=Application\nName=Scrivo\nExec=/bin/sh\nTryExec=/bin/sh\n"
                                 "Terminal=false\n";
        // Just Exec and TryExec differ between the two texts. The translated names, the icon, the
        // window class and the order of the lines have to come through unchanged.
        QTest::newRow("installed entry")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Scrivo\nName[de]=Scrivo\nComment=Copy text\n"
                          "Comment[de]=Text kopieren\nExec=scrivo\nTryExec=scrivo\nIcon=com.halvern.scrivo\n"
                          "Terminal=false\nStartupWMClass=Scrivo\n")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Scrivo\nName[de]=Scrivo\nComment=Copy text\n"
                          "Comment[de]=Text kopieren\nExec=/bin/sh\nTryExec=/bin/sh\nIcon=com.halvern.scrivo\n"
                          "Terminal=false\nStartupWMClass=Scrivo\n");
        QTest::newRow("unreadable entry") << QByteArray("this is not a key file\n") << plain;
    }

    void registeredEntryCarriesTheApplicationsEntry()
    {
        QFETCH(QByteArray, application);
        QFETCH(QByteArray, written);
        const QString applicationPath = m_dir.filePath(QStringLiteral("share/applications/com.halvern.scrivo.desktop"));
        writeFile(applicationPath, application);
        // The pattern wants both parts in one message: that the entry cannot be read, and what is
        // written in its place. Registration still succeeds.
        if (QByteArray(QTest::currentDataTag()) == "unreadable entry")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read.*names the program only")));

        const AutostartEntry entry(entryPath(), QStringLiteral("/bin/sh"), applicationPath);
        expectSuccess(entry.registerEntry());
        QCOMPARE(readFile(entryPath()), written);
        QCOMPARE(entry.status(), AutostartEntry::Status::enabled);
        // The installed entry itself is left as it was.
        QCOMPARE(readFile(applicationPath), application);
    }

    void registerFailureSaysWhatIsInTheWay_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("blockerIsFolder");
        QTest::addColumn<int>("code");
        // A plain file takes the name of the autostart folder, so the folder cannot be made and
        // the attempt ends before any entry is written.
        QTest::newRow("file where the folder must be") << QStringLiteral("autostart") << false
                                                      << int(AutostartEntry::folderNotCreated);
        // Here the autostart folder exists, as mkpath creates it on the way, so the failure comes
        // at the later step of writing the file.
        QTest::newRow("folder where the entry must be") << QStringLiteral("autostart/com.halvern.scrivo.desktop")
                                                       << true << int(AutostartEntry::writeFailed);
    }

    void registerFailureSaysWhatIsInTheWay()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, blockerIsFolder);
        QFETCH(int, code);
        const QString blockerPath = m_dir.filePath(blocker);
        if (blockerIsFolder)
            QVERIFY(QDir().mkpath(blockerPath));
        else
            writeFile(blockerPath, "in the way");

        const auto error = AutostartEntry(entryPath(), QStringLiteral("/bin/sh")).registerEntry();
        QVERIFY(error);
        QCOMPARE(error->domain, AutostartEntry::errorDomain);
        QCOMPARE(error->code, code);
        // The message has to name the path that is in the way. In the first row that is the
        // folder's path, not the entry's.
        QVERIFY2(error->localizedDescription.contains(blockerPath), qPrintable(error->localizedDescription));
        // A failed registration must not delete or overwrite the file it ran into.
        if (!blockerIsFolder)
            QCOMPARE(readFile(blockerPath), QByteArray("in the way"));
    }
};

SCRIVO_TEST_MAIN(AutostartEntryTest)
#include "tst_autostartentry.moc"
