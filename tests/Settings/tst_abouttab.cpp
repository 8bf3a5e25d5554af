// SCRIVO_TEST_NEEDS_DISPLAY
// The About tab as a real window: the version, the update button of each
// edition against an update feed on 127.0.0.1, and the support link handed to
// the desktop's mail handler through xdg-open.
#include "BuildConfig.h"
#include "Capture/AppSettings.h"
#include "MenuBar/SoftwareUpdateService.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/DVAboutTabViewController.h"

#include "LocalHttpServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

// Milliseconds, as an upper limit: the waiting macros go on as soon as their condition holds.
constexpr int kTimeout = 20000;

// Finds an open message box by object name. Boxes that are closed but not yet deleted are passed
// over, and null means none is showing, so the call can serve as a wait condition.
QMessageBox *visibleBox(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->objectName() == name && box->isVisible())
            return box;
    }
    return nullptr;
}

// Creates the parent folders, and returns false on a short write as well as on a failed open.
// Empty permissions leave the file with those it was created with; otherwise they are set after
// the file is closed.
bool writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

}

class tst_AboutTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<DVAboutTabViewController> m_tab;

    // Replaces any earlier tab and returns once the window is exposed, so that visibility and
    // geometry can be checked and clicks reach a shown widget.
    void showTab(Edition edition, SoftwareUpdateService &updates)
    {
        m_tab = std::make_unique<DVAboutTabViewController>(edition, updates);
        m_tab->resize(560, 300);
        m_tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
    }

    static UpdaterController::Configuration feedOn(const LocalHttpServer &server)
    {
        UpdaterController::Configuration configuration;
        configuration.feedURL = server.url(QStringLiteral("/feed.json"));
        configuration.currentVersion = QVersionNumber::fromString(QString::fromUtf8(BuildConfig::version));
        // An hour lies far beyond the length of a test, so no scheduled check adds to the request
        // counts.
        configuration.firstCheckDelay = std::chrono::hours(1);
        configuration.allowsPlainHTTPOnLoopbackForTesting = true;
        return configuration;
    }

private slots:
    // Destroys the window after each test and data row, so the next one starts without a tab.
    void cleanup() { m_tab.reset(); }

    void showsTheVersionAtEveryShowing()
    {
        SoftwareUpdateService updates({});
        showTab(Edition::direct, updates);
        const QString expected = QStringLiteral("Version ") + QString::fromUtf8(BuildConfig::version);
        QCOMPARE(m_tab->versionString()->text(), expected);
        QCOMPARE(m_tab->supportButton()->text(), QString::fromUtf8(BuildConfig::supportEmail));
        // Blanks the label to show that showing the tab again fills it in, and not just its
        // construction.
        m_tab->versionString()->clear();
        m_tab->hide();
        m_tab->show();
        QCOMPARE(m_tab->versionString()->text(), expected);
    }

    void updateButtonOnlyInTheDirectEdition_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<bool>("shown");
        // The edition travels as an int, which Qt Test can store in a column without registering
        // the enum, and is cast back in the test.
        QTest::newRow("direct") << int(Edition::direct) << true;
        QTest::newRow("store") << int(Edition::store) << false;
    }

    void updateButtonOnlyInTheDirectEdition()
    {
        QFETCH(int, edition);
        QFETCH(bool, shown);
        SoftwareUpdateService updates({});
        showTab(Edition(edition), updates);
        QPushButton *button = m_tab->checkForUpdatesButton();
        QCOMPARE(button->isVisible(), shown);
        QCOMPARE(button->text(), QStringLiteral("Check for Updates"));
        if (!shown)
            return;
        // The top right corner, and it stays there as the tab resizes.
        for (const QSize size : {QSize(560, 300), QSize(700, 420)}) {
            m_tab->resize(size);
            // The window system may apply a new size later, so the geometry is read once the tab
            // has it.
            QTRY_COMPARE_WITH_TIMEOUT(m_tab->size(), size, kTimeout);
            QCOMPARE(button->geometry().top(), 16);
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1. In a tab
            // 560 wide with a margin of 20, right() is 539 and 560 - 539 - 1 = 20.
            QCOMPARE(m_tab->width() - button->geometry().right() - 1, 20);
        }
    }

    void checkForUpdatesStartsOneUpdaterAndAsksTheFeed()
    {
        LocalHttpServer server;
        QVERIFY(server.isListening());
        // The feed offers the very version that is running, so the answer has to be the upToDate
        // box.
        server.setJson(QStringLiteral("/feed.json"),
                       QByteArrayLiteral("{\"version\": \"") + BuildConfig::version
                           + QByteArrayLiteral("\", \"releasePage\": \"https://halvern.com/scrivo\"}"));
        // Stored before the click, because the updater that the click creates takes this setting
        // over when it starts.
        UserDefaults::standard().setBool(AppSettings::Keys::checkForAutomaticUpdates, false);
        SoftwareUpdateService updates(feedOn(server));
        showTab(Edition::direct, updates);
        // Neither building the service nor showing the tab creates an updater; the first click
        // does.
        QVERIFY(!updates.updaterController());

        QTest::mouseClick(m_tab->checkForUpdatesButton(), Qt::LeftButton);
        UpdaterController *updater = updates.updaterController();
        QVERIFY(updater);
        // Started with automatic checks as stored.
        QVERIFY(!updater->automaticallyChecksForUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(visibleBox(QStringLiteral("upToDate")), kTimeout);
        // Exactly one request: starting the updater and answering the click must not both ask the
        // feed.
        QCOMPARE(server.requestCount(QStringLiteral("/feed.json")), 1);
        visibleBox(QStringLiteral("upToDate"))->button(QMessageBox::Ok)->click();
        // The first box has to be gone before the second click, or the next wait would find it and
        // pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleBox(QStringLiteral("upToDate")), kTimeout);

        QTest::mouseClick(m_tab->checkForUpdatesButton(), Qt::LeftButton);
        // The same pointer as before: a further click uses the running updater again and does not
        // start a second one.
        QCOMPARE(updates.updaterController(), updater);
        QTRY_VERIFY_WITH_TIMEOUT(visibleBox(QStringLiteral("upToDate")), kTimeout);
        QCOMPARE(server.requestCount(QStringLiteral("/feed.json")), 2);
        visibleBox(QStringLiteral("upToDate"))->button(QMessageBox::Ok)->click();
    }

    // Before any link was opened: Qt keeps the opener it found once.
    void withoutAMailOpenerTheAddressIsShown()
    {
        // Qt Test runs the slots in the order they are declared, so this one has to stay above
        // supportLinkWritesToSupport, which does open a link.
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        // With an empty folder as the whole PATH, no program can be found to open the link.
        qputenv("PATH", empty.path().toLocal8Bit());
        SoftwareUpdateService updates({});
        showTab(Edition::direct, updates);
        QTest::mouseClick(m_tab->supportButton(), Qt::LeftButton);
        // Put back right after the click, before any check that could leave the function early.
        qputenv("PATH", path);
        QMessageBox *box = nullptr;
        // The assignment runs again at each poll, so box holds the visible message box when the
        // wait ends.
        QTRY_VERIFY_WITH_TIMEOUT((box = visibleBox(QStringLiteral("supportMailError"))), kTimeout);
        QVERIFY2(box->informativeText().contains(QString::fromUtf8(BuildConfig::supportEmail)),
                 qPrintable(box->informativeText()));
        box->button(QMessageBox::Ok)->click();
    }

    void supportLinkWritesToSupport()
    {
        // The desktop's mail handler, as xdg-open finds it: it notes the address it was given.
        const QString home = TestEnvironment::root() + QStringLiteral("/home");
        const QString received = home + QStringLiteral("/mail-received");
        const QString handler = home + QStringLiteral("/bin/mail-handler");
        // The script writes to a .part file and then renames it. The result thus appears under its
        // final name in one step, and a wait for the file to exist cannot catch it half written.
        QVERIFY(writeFile(handler, QByteArrayLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"") + received.toUtf8()
                                       + QByteArrayLiteral(".part\" && mv \"") + received.toUtf8()
                                       + QByteArrayLiteral(".part\" \"") + received.toUtf8() + QByteArrayLiteral("\"\n"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Registers the script as an application for mailto links; %u is where the link goes on
        // its command line.
        QVERIFY(writeFile(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/test-mail.desktop"),
                          QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Test Mail\nExec=") + handler.toUtf8()
                              + QByteArrayLiteral(" %u\nMimeType=x-scheme-handler/mailto;\n")));
        // Makes that application the default for mailto links.
        QVERIFY(writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
                          QByteArrayLiteral("[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n")));

        SoftwareUpdateService updates({});
        showTab(Edition::store, updates);
        QTest::mouseClick(m_tab->supportButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), kTimeout);
        QFile mail(received);
        QVERIFY(mail.open(QIODevice::ReadOnly));
        // The address arrives as one encoded argument: spaces are %20, while the commas and dots
        // stay as they are.
        QCOMPARE(QString::fromUtf8(mail.readAll()),
                 QStringLiteral("mailto:") + QString::fromUtf8(BuildConfig::supportEmail)
                     + QStringLiteral("?subject=Support%20query&body=Hello,%20I%20would%20like%20need%20assistance..."));
        QVERIFY(!visibleBox(QStringLiteral("supportMailError")));
    }

};

SCRIVO_TEST_MAIN(tst_AboutTab)
#include "tst_abouttab.moc"
