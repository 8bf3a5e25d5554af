// SCRIVO_TEST_NEEDS_DISPLAY: Scrivo as installed. The build is installed into
// a staging folder (DESTDIR), or, when SCRIVO_INSTALLED_ROOT names a root
// ("/" after the Debian package was installed), that installation is taken;
// its files are checked with the desktop's own tools and its scrivo is run.
#include "Capture/AppSettings.h"
#include "Platform/Autostart/AutostartEntry.h"
#include "Platform/Defaults/UserDefaults.h"

#include "BuildConfig.h"
#include "DesktopTools.h"
#include "ScrivoProcess.h"
#include "TestEnvironment.h"
#include "X11Grabs.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <glib.h>

#include <memory>

namespace {

// Checks an installed Scrivo in two ways: by reading its files, and by running its program and
// watching what shows from outside. initTestCase() settles one prefix, and the tests build their
// paths from it through installed(), so the same checks serve a staged tree and a real root. The
// tests that run the program poll for a window, a written file or a child process, since these
// appear some time after the start. init() resets the settings before each test, so a test that
// needs another value sets it before it starts the program.
const QString appId = QStringLiteral("com.halvern.scrivo");
// Each size becomes a row of installsEveryPart_data(), so a number added here demands an installed
// PNG of exactly that many pixels; 48 is also the size iconIsInTheHicolorTheme() looks up.
const QList<int> iconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

// A key of a desktop entry's main group, read as the desktop reads it.
QString desktopEntryValue(const QString &path, const char *key)
{
    GKeyFile *file = g_key_file_new();
    QString value;
    // A file that cannot be loaded, or that lacks the group or key, leaves value empty, so callers
    // notice it by comparing and need no error path.
    if (g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr)) {
        // The returned text has its escapes resolved (\s in the file arrives as a space) and
        // belongs to the caller, hence the g_free().
        if (gchar *text = g_key_file_get_string(file, "Desktop Entry", key, nullptr)) {
            value = QString::fromUtf8(text);
            g_free(text);
        }
    }
    g_key_file_free(file);
    return value;
}

// Runs a validator: its exit status and everything it printed.
std::pair<int, QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False both when the program cannot be started and when it is still running after 120
    // seconds; the -1 given then passes no caller's check for 0.
    if (!process.waitForFinished(120000))
        return {-1, program + QStringLiteral(" did not run (scripts/install-deps installs it)")};
    // After a crash exitCode() means nothing, so -1 is given instead. Trimming turns output that
    // is only a line break into an empty string, which callers take as silence.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll()).trimmed()};
}

// The processes running this program (by the path of their executable) with this parent.
QList<qint64> processesOf(const QString &program, qint64 parent)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // The kernel gives the resolved path of the executable, so program must be canonical: a
        // path through a symbolic link would match nothing.
        if (!numeric || QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) != program)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        // The multiline option lets ^ and $ match at line breaks, so the PPid line is found within
        // the whole status text: "PPid:", a tab and 4211 yields 4211.
        const auto match = QRegularExpression(QStringLiteral("^PPid:\\s*(\\d+)$"), QRegularExpression::MultilineOption)
                               .match(QString::fromLatin1(status.readAll()));
        if (match.hasMatch() && match.captured(1).toLongLong() == parent)
            found.append(pid);
    }
    return found;
}

}

class InstalledTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_stage;
    // Has no trailing slash: /usr, or the stage's path followed by /usr. It is set once by
    // initTestCase() and read by the path helpers below, which give no usable path before that.
    QString m_prefix;

    QString installed(const QString &relative) const { return m_prefix + QLatin1Char('/') + relative; }
    QString desktopEntry() const { return installed(QStringLiteral("share/applications/") + appId + ".desktop"); }
    QString metadata() const { return installed(QStringLiteral("share/metainfo/") + appId + ".metainfo.xml"); }

    std::unique_ptr<ScrivoProcess> startInstalled()
    {
        auto scrivo = std::make_unique<ScrivoProcess>(QProcessEnvironment(), installed(QStringLiteral("bin/scrivo")));
        if (!scrivo->start())
            return nullptr;
        return scrivo;
    }

private slots:
    void initTestCase()
    {
        // The installed program must find its own picker.
        qunsetenv("SCRIVO_SCREENCAPTURE");
        const QString root = qEnvironmentVariable("SCRIVO_INSTALLED_ROOT");
        if (!root.isEmpty()) {
            // Cleaning matters for the root "/": "//usr" becomes "/usr", the form
            // iconIsInTheHicolorTheme() compares with.
            m_prefix = QDir::cleanPath(root + QStringLiteral("/usr"));
            return;
        }
        QVERIFY(m_stage.isValid());
        QProcess install;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the prefix: a stage /tmp/a and the prefix /usr give
        // /tmp/a/usr/bin/scrivo. It is added to a copy of the system environment because
        // setProcessEnvironment() replaces the whole set, PATH included.
        environment.insert(QStringLiteral("DESTDIR"), m_stage.path());
        install.setProcessEnvironment(environment);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(SCRIVO_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(SCRIVO_BINARY_DIR), QStringLiteral("--prefix"),
                       QStringLiteral("/usr")});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
        m_prefix = m_stage.path() + QStringLiteral("/usr");
    }

    void init()
    {
        // Runs before each test and each data row. A leftover autostart file would satisfy the
        // wait in launchAtLoginStartsTheInstalledProgram() before the program had written its own.
        QFile::remove(AutostartEntry::defaultFilePath());
        QFile::remove(UserDefaults::standardFilePath());
        // Comes after the removal, so that the reload finds no file and the values of an earlier
        // test are not carried on.
        UserDefaults::standard().reload();
        UserDefaults::standard().setBool(AppSettings::Keys::onboardingShown, true);
    }

    void installsEveryPart_data()
    {
        // Paths are relative to the prefix. An iconSize of 0 marks a row that is not a PNG and
        // skips the image checks.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("iconSize");
        QTest::newRow("the app") << QStringLiteral("bin/scrivo") << 0;
        QTest::newRow("its picker") << QStringLiteral("libexec/scrivo/scrivo-screencapture") << 0;
        QTest::newRow("desktop entry") << QStringLiteral("share/applications/com.halvern.scrivo.desktop") << 0;
        QTest::newRow("metadata") << QStringLiteral("share/metainfo/com.halvern.scrivo.metainfo.xml") << 0;
        QTest::newRow("scalable icon") << QStringLiteral("share/icons/hicolor/scalable/apps/com.halvern.scrivo.svg") << 0;
        for (const int size : iconSizes) {
            const QString folder = QStringLiteral("%1x%1").arg(size);
            QTest::newRow(qPrintable(folder + " icon"))
                << QStringLiteral("share/icons/hicolor/%1/apps/com.halvern.scrivo.png").arg(folder) << size;
        }
    }

    void installsEveryPart()
    {
        QFETCH(QString, path);
        QFETCH(int, iconSize);
        const QFileInfo file(installed(path));
        QVERIFY2(file.isFile() && file.size() > 0, qPrintable(file.filePath()));
        if (path.contains(QLatin1String("bin/")))
            QVERIFY(file.isExecutable());
        if (iconSize > 0) {
            QImageReader reader(file.filePath());
            QCOMPARE(reader.format(), QByteArray("png"));
            QCOMPARE(reader.size(), QSize(iconSize, iconSize));
        }
    }

    // Only the app is put on PATH; the picker is not a command of its own.
    void onlyTheAppIsACommand()
    {
        if (!qEnvironmentVariableIsEmpty("SCRIVO_INSTALLED_ROOT"))
            QSKIP("the system's bin holds other programs too");
        QCOMPARE(QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files), QStringList{"scrivo"});
    }

    void desktopToolsAcceptTheFiles()
    {
        // desktop-file-validate can print warnings and still exit with 0, so the output must be
        // empty as well.
        const auto [desktopStatus, desktopOutput] = run(QStringLiteral("desktop-file-validate"), {desktopEntry()});
        QVERIFY2(desktopStatus == 0 && desktopOutput.isEmpty(), qPrintable(desktopOutput));

        // --no-net keeps the verdict from depending on whether the addresses in the metadata can
        // be reached.
        const auto [metadataStatus, metadataOutput] =
            run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metadata()});
        // Clean: no error, warning, info or hint, only the verdict.
        QVERIFY2(metadataStatus == 0 && metadataOutput.endsWith(QLatin1String("Validation was successful."))
                     && !metadataOutput.contains(QLatin1Char('\n')),
                 qPrintable(metadataOutput));
    }

    // What the metadata promises is what was installed, at this build's version.
    void metadataDescribesTheInstallation()
    {
        QFile file(metadata());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString id;
        QString launchable;
        // Only the first release with a version is kept, so the list must start with the build's
        // own version: 2.1 above 2.0 gives 2.1.
        QString release;
        QStringList binaries;
        bool rated = false;
        // The loop also ends at malformed XML, as atEnd() is then true; hasError() below tells
        // that from a real end. Elements are matched by name at any depth.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            if (name == QLatin1String("id"))
                id = xml.readElementText();
            else if (name == QLatin1String("launchable"))
                launchable = xml.readElementText();
            else if (name == QLatin1String("binary"))
                binaries.append(xml.readElementText());
            else if (name == QLatin1String("content_rating"))
                rated = true;
            else if (name == QLatin1String("release") && release.isEmpty())
                release = xml.attributes().value(QLatin1String("version")).toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, appId);
        QCOMPARE(launchable, appId + QStringLiteral(".desktop"));
        QVERIFY(QFileInfo(installed(QStringLiteral("share/applications/") + launchable)).isFile());
        QCOMPARE(binaries, QStringList{"scrivo"});
        QVERIFY(QFileInfo(installed(QStringLiteral("bin/") + binaries.value(0))).isExecutable());
        QVERIFY(rated);
        QCOMPARE(release, QString::fromUtf8(BuildConfig::version));
    }

    // Looked up as a desktop looks up the entry's Icon: by name in the hicolor
    // theme of the installation's data folder.
    void iconIsInTheHicolorTheme()
    {
        const QString iconName = desktopEntryValue(desktopEntry(), "Icon");
        QCOMPARE(iconName, appId);
        // The theme's index comes from the system's hicolor theme, as on any desktop.
        QStringList searchPaths{installed(QStringLiteral("share/icons"))};
        if (m_prefix != QLatin1String("/usr"))
            searchPaths << QStringLiteral("/usr/share/icons");
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QIcon icon = QIcon::fromTheme(iconName);
        QVERIFY(!icon.isNull());
        // Both images are brought to one format because QImage does not find images of different
        // formats equal. Equal pixels show that the lookup gave the picture of this installation's
        // 48-pixel file and not another size scaled down.
        const QImage found = icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = QImage(installed(QStringLiteral("share/icons/hicolor/48x48/apps/") + appId + ".png"))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(found, drawn);
    }

    // The window manager ties the app's windows to its desktop entry by their class.
    void windowsBelongToTheDesktopEntry()
    {
        const QString expected = desktopEntryValue(desktopEntry(), "StartupWMClass");
        QVERIFY(!expected.isEmpty());
        // Until onboarding is done, Scrivo opens its window at start.
        UserDefaults::standard().setBool(AppSettings::Keys::onboardingShown, false);
        auto scrivo = startInstalled();
        QVERIFY(scrivo);
        const QString pid = QString::number(scrivo->process().processId());
        QStringList windows;
        // The assignment is repeated at each poll, and windows keeps the last result. Empty parts
        // are dropped because splitting empty output would otherwise give a list of one empty
        // string, which is not empty, and end the wait at once.
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = DesktopTools::output(QStringLiteral("xdotool"),
                                                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                    QStringLiteral("--pid"), pid})
                                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                                      .isEmpty(),
                                 60000);
        for (const QString &window : windows) {
            const QString wmClass = DesktopTools::output(QStringLiteral("xprop"),
                                                         {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")});
            // WM_CLASS(STRING) = "instance", "class"
            const auto match = QRegularExpression(QStringLiteral("= \"([^\"]*)\", \"([^\"]*)\"$")).match(wmClass);
            QVERIFY2(match.hasMatch(), qPrintable(wmClass));
            QCOMPARE(match.captured(2), expected);
        }
        QVERIFY(scrivo->stop());
    }

    // Launch at login, turned on by the installed program (here through the
    // carried-over legacy setting), starts that program, under the app's name and icon.
    void launchAtLoginStartsTheInstalledProgram()
    {
        UserDefaults::standard().setBool(AppSettings::Keys::openAtLogin, true);
        auto scrivo = startInstalled();
        QVERIFY(scrivo);
        const QString entry = AutostartEntry::defaultFilePath();
        // The program writes the entry some time after it starts. It is read only once stop() has
        // ended the program, so its content no longer changes.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(entry), 60000);
        QVERIFY(scrivo->stop());

        const QString installedProgram = QFileInfo(installed(QStringLiteral("bin/scrivo"))).canonicalFilePath();
        QCOMPARE(desktopEntryValue(entry, "TryExec"), installedProgram);
        // TryExec holds the bare path, while Exec is a command line, so the path is expected in
        // the form execArgument() gives it.
        QCOMPARE(desktopEntryValue(entry, "Exec"), AutostartEntry::execArgument(installedProgram));
        QCOMPARE(desktopEntryValue(entry, "Icon"), appId);
        QCOMPARE(desktopEntryValue(entry, "Name"), QStringLiteral("Scrivo"));
        const auto [status, output] = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(status == 0 && output.isEmpty(), qPrintable(output));
    }

    void shortcutStartsItsOwnPicker_data()
    {
        QTest::addColumn<bool>("fromInstallation");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("picker");
        QTest::newRow("installed") << true << QStringLiteral("bin/scrivo")
                                   << QStringLiteral("libexec/scrivo/scrivo-screencapture");
        QTest::newRow("build folder") << false << TestEnvironment::binaryPath(QStringLiteral("scrivo"))
                                      << TestEnvironment::binaryPath(QStringLiteral("scrivo-screencapture"));
    }

    void shortcutStartsItsOwnPicker()
    {
        QFETCH(bool, fromInstallation);
        QFETCH(QString, app);
        QFETCH(QString, picker);
        if (fromInstallation) {
            app = installed(app);
            picker = installed(picker);
        }
        // processesOf() compares with resolved paths, so the picker's must be resolved too.
        // canonicalFilePath() is empty for a missing file, and an empty program would match the
        // processes whose exe link cannot be read.
        picker = QFileInfo(picker).canonicalFilePath();
        QVERIFY(!picker.isEmpty());
        ScrivoProcess scrivo(QProcessEnvironment(), app);
        QVERIFY(scrivo.start());
        const qint64 scrivoPid = scrivo.process().processId();

        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("shift+super+2")}));
        QTRY_COMPARE_WITH_TIMEOUT(processesOf(picker, scrivoPid).size(), 1, 60000);
        // The picker exists as a process before it holds the input. An Escape sent in between
        // could go elsewhere and leave the picker open.
        QTRY_VERIFY_WITH_TIMEOUT(X11Grabs::inputHeldElsewhere(), 60000);

        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(processesOf(picker, scrivoPid).isEmpty(), 60000);
        // Cancelled, and Scrivo goes on.
        QCOMPARE(scrivo.process().state(), QProcess::Running);
        QVERIFY(scrivo.stop());
    }
};

SCRIVO_TEST_MAIN(InstalledTest)
#include "tst_installed.moc"
