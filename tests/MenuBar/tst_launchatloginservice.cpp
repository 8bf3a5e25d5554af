/*
 * Tests starting the app at login against a real autostart file and the real settings store. A
 * test puts a starting file or stored flags in place, calls the shared service and compares the
 * resulting file, often byte for byte, with what is expected. Service, settings and entry path
 * belong to the whole process, so cleanup() must bring folder and keys back to absent between data
 * rows. The tests cover setEnabled(), which goes by the entry's status, and the one-time migration
 * of a legacy setting, which a stored flag guards.
 */
#include "Capture/AppSettings.h"
#include "MenuBar/LaunchAtLoginService.h"
#include "Platform/Defaults/UserDefaults.h"

#include "RawDefaults.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// A file that cannot be opened reads as a null array, which QCOMPARE treats as equal to an empty
// one. Comparing with ownEntry() still catches a missing file, because that text is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from this helper only. When the open fails, the test is marked as failed but the
// caller goes on to its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create missing folders, so the parent has to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Shared by the test that forbids this warning and the one that expects it. The trailing ".+"
// requires a reason after the colon.
const QRegularExpression migrationFailed(QStringLiteral("^Unable to migrate Launch at Login to the autostart entry: .+"));

}

// Against the real autostart entry in this test's own XDG config folder.
class LaunchAtLoginServiceTest : public QObject
{
    Q_OBJECT

    QString entryPath() const { return AutostartEntry::defaultFilePath(); }
    QString autostartFolder() const { return QFileInfo(entryPath()).absolutePath(); }
    LaunchAtLoginService &service() { return LaunchAtLoginService::shared(); }

    // A file where the autostart folder must be: no entry can be written.
    void blockAutostart()
    {
        // The real folder has to go first, since a plain file cannot take the path of an existing
        // folder.
        QDir(autostartFolder()).removeRecursively();
        writeFile(autostartFolder(), "in the way");
    }

    // The exact bytes the service must write when this test program registers itself. The program
    // path appears twice, in Exec and TryExec, and the final newline counts too.
    QByteArray ownEntry() const
    {
        const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
        return "[Desktop Entry]\nType=Application\nName=Scrivo\nExec=" + program + "\nTryExec=" + program
            + "\nTerminal=false\n";
    }

private slots:
    void cleanup()
    {
        // Two removals for the two things that can be at this path: the plain file left by
        // blockAutostart(), or a real folder with an entry in it. The one that does not apply does
        // nothing.
        QFile::remove(autostartFolder());
        QDir(autostartFolder()).removeRecursively();
        UserDefaults &defaults = UserDefaults::standard();
        defaults.remove(LaunchAtLoginService::migrationCompletedKey);
        defaults.remove(AppSettings::Keys::openAtLogin);
    }

    // The entry is written or removed only when the status asks for it; an
    // entry that already does what was asked stays byte for byte.
    void setEnabledActsOnlyWhenTheStatusAsks_data()
    {
        // A null "before" means no file at all. "after" is one of three words that the test body
        // turns into a check: written, untouched or absent.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("after");
        const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
        // Enabled, yet different from ownEntry() through its comment line, its extra argument and
        // its missing keys, so a needless rewrite would show.
        const QByteArray edited = "# edited by hand\n[Desktop Entry]\nType=Application\nName=Scrivo\nExec=" + program
            + " --from-login\n";
        // In a desktop entry Hidden=true means the entry counts as deleted, so the file exists but
        // does not start the program.
        const QByteArray hidden = edited + "Hidden=true\n";
        const QByteArray stale = "[Desktop Entry]\nType=Application\nName=Scrivo\nExec=/moved/away/scrivo\n";

        QTest::newRow("none, on") << QByteArray() << true << QStringLiteral("written");
        QTest::newRow("none, off") << QByteArray() << false << QStringLiteral("absent");
        QTest::newRow("enabled, on") << edited << true << QStringLiteral("untouched");
        QTest::newRow("enabled, off") << edited << false << QStringLiteral("absent");
        QTest::newRow("hidden, on") << hidden << true << QStringLiteral("written");
        // Off is already true for a hidden entry, so the file must survive; deleting it would be a
        // needless change. The stale entry below follows the same rule.
        QTest::newRow("hidden, off") << hidden << false << QStringLiteral("untouched");
        QTest::newRow("program gone, on") << stale << true << QStringLiteral("written");
        QTest::newRow("program gone, off") << stale << false << QStringLiteral("untouched");
    }

    void setEnabledActsOnlyWhenTheStatusAsks()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, enabled);
        QFETCH(QString, after);
        // Tests for null, not for empty, because null is how the data rows say that no file exists
        // beforehand.
        if (!before.isNull())
            writeFile(entryPath(), before);

        const auto error = service().setEnabled(enabled);
        // setEnabled() returns an optional error, empty on success. The condition keeps the
        // message from reading an error that is not there.
        QVERIFY2(!error, error ? qPrintable(error->localizedDescription) : "");
        if (after == QLatin1String("written"))
            QCOMPARE(readFile(entryPath()), ownEntry());
        else if (after == QLatin1String("untouched"))
            QCOMPARE(readFile(entryPath()), before);
        else
            QVERIFY(!QFileInfo::exists(entryPath()));
        // The status must agree with the request even where the file stayed: after "program gone,
        // off" the stale entry still exists but does not count as enabled.
        QCOMPARE(service().status() == AutostartEntry::Status::enabled, enabled);
    }

    void setEnabledReturnsTheFailure()
    {
        blockAutostart();
        const auto error = service().setEnabled(true);
        QVERIFY(error);
        // QCOMPARE needs the same type on both sides, hence the cast of the enumerator to the type
        // of the code.
        QCOMPARE(error->code, qint64(AutostartEntry::folderNotCreated));
        QVERIFY2(error->localizedDescription.contains(autostartFolder()), qPrintable(error->localizedDescription));
        // The plain file in the folder's place must not be taken for an entry.
        QCOMPARE(service().status(), AutostartEntry::Status::notRegistered);
    }

    void migration_data()
    {
        QTest::addColumn<bool>("alreadyMigrated");
        QTest::addColumn<int>("legacy"); // -1: absent
        QTest::addColumn<bool>("registered");
        QTest::newRow("legacy on") << false << 1 << true;
        QTest::newRow("legacy off") << false << 0 << false;
        QTest::newRow("legacy absent") << false << -1 << false;
        // The legacy setting says on, but the completed flag wins and no entry appears.
        QTest::newRow("legacy on, already migrated") << true << 1 << false;
    }

    void migration()
    {
        QFETCH(bool, alreadyMigrated);
        QFETCH(int, legacy);
        QFETCH(bool, registered);
        UserDefaults &defaults = UserDefaults::standard();
        if (alreadyMigrated)
            defaults.setBool(LaunchAtLoginService::migrationCompletedKey, true);
        // For -1 the key is not written, so the service meets a setting that is absent, not one
        // that is false.
        if (legacy >= 0)
            defaults.setBool(AppSettings::Keys::openAtLogin, legacy == 1);
        // Makes the current test fail if a matching warning is logged, so a migration that fails
        // without throwing off the file checks is still caught.
        QTest::failOnWarning(migrationFailed);

        service().migrateLegacySettingIfNeeded();
        QCOMPARE(QFileInfo::exists(entryPath()), registered);
        if (registered)
            QCOMPARE(readFile(entryPath()), ownEntry());
        // The flag must be set in all four rows, also when the legacy setting was off or absent
        // and there was nothing to register.
        QVERIFY(defaults.boolForKey(LaunchAtLoginService::migrationCompletedKey));
        // The legacy key is only ever read.
        QCOMPARE(defaults.contains(AppSettings::Keys::openAtLogin), legacy >= 0);
    }

    // A flag the settings cannot read may mean the migration ran: it is not
    // run again (it could turn launch at login back on), and the flag stays.
    void unreadableFlagIsLeftAlone()
    {
        UserDefaults &defaults = UserDefaults::standard();
        QVERIFY(defaults.setBool(AppSettings::Keys::openAtLogin, true));
        // Stores a string where a bool is expected, straight into the settings file. reload() then
        // has to run, so that the settings object sees what was written behind its back.
        QVERIFY(RawDefaults::writeEntry(defaults.filePath(), LaunchAtLoginService::migrationCompletedKey,
                                        R"({"bool": "done"})"));
        defaults.reload();
        // An expected message that does not arrive fails the test, so this also proves that the
        // warning is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read; the legacy launch-at-login")));
        service().migrateLegacySettingIfNeeded();
        QVERIFY(!QFileInfo::exists(entryPath()));
        // The entry comes back as compact JSON, without the space that was written after the
        // colon.
        QCOMPARE(RawDefaults::entry(defaults.filePath(), LaunchAtLoginService::migrationCompletedKey),
                 QByteArray(R"({"bool":"done"})"));
    }

    // A failed registration is logged and tried again at every launch until it
    // succeeds; after that the legacy setting no longer matters.
    void failedMigrationIsRetriedAtTheNextLaunch()
    {
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setBool(AppSettings::Keys::openAtLogin, true);
        blockAutostart();
        for (int launch = 0; launch < 2; ++launch) {
            // One ignoreMessage() call covers one message, so it is repeated for both launches.
            QTest::ignoreMessage(QtWarningMsg, migrationFailed);
            service().migrateLegacySettingIfNeeded();
            QVERIFY(!defaults.boolForKey(LaunchAtLoginService::migrationCompletedKey));
        }

        // Removes the blocking file, so the next attempt can create the folder and succeed.
        QVERIFY(QFile::remove(autostartFolder()));
        service().migrateLegacySettingIfNeeded();
        QCOMPARE(readFile(entryPath()), ownEntry());
        QVERIFY(defaults.boolForKey(LaunchAtLoginService::migrationCompletedKey));

        // The user turned it off later; the legacy key must not turn it back on.
        QVERIFY(!service().setEnabled(false));
        // The legacy key is still true here. Only the completed flag, set by the successful
        // attempt, keeps the entry from being written again.
        service().migrateLegacySettingIfNeeded();
        QVERIFY(!QFileInfo::exists(entryPath()));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc file has to be included
// after it.
SCRIVO_TEST_MAIN(LaunchAtLoginServiceTest)
#include "tst_launchatloginservice.moc"
