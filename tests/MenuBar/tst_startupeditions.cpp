// SCRIVO_TEST_NEEDS_DISPLAY
// What start-up does for launch at login, updates and the review prompt, in
// both editions. The updater, once started, lives as long as the process (as
// in the application), so the store edition runs first.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "MenuBar/AppReviewPromptManager.h"
#include "MenuBar/LaunchAtLoginService.h"
#include "MenuBar/SoftwareUpdateService.h"
#include "Platform/Defaults/UserDefaults.h"

#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result.append(action->text());
    return result;
}

QMessageBox *visibleDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

}

class StartupEditionsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString storePath() const { return m_dir.filePath(QStringLiteral("scrivo/Dupelo.sqlite")); }

private slots:
    void init()
    {
        UserDefaults &defaults = UserDefaults::standard();
        defaults.remove(AppReviewPromptManager::nextEligibleDateKey);
        defaults.remove(LaunchAtLoginService::migrationCompletedKey);
        defaults.setBool(AppSettings::Keys::openAtLogin, true);
        defaults.setBool(AppSettings::Keys::checkForAutomaticUpdates, false);
        QFile::remove(AutostartEntry::defaultFilePath());
    }

    void storeEditionStartsNoUpdater()
    {
        AppDelegate delegate(storePath());
        delegate.edition = Edition::store;
        delegate.applicationDidFinishLaunching();

        QVERIFY(std::holds_alternative<QDateTime>(UserDefaults::standard().value(AppReviewPromptManager::nextEligibleDateKey)));
        QVERIFY(!SoftwareUpdateService::shared().updaterController());
        QVERIFY(delegate.applicationMenu());
        QVERIFY(!titles(delegate.applicationMenu()).contains(QStringLiteral("Check for Updates…")));
        // The menu's command does nothing while no updater runs.
        delegate.checkForUpdates();
        QVERIFY(!SoftwareUpdateService::shared().updaterController());
        // The older launch-at-login setting was carried over to the autostart entry.
        QCOMPARE(LaunchAtLoginService::shared().status(), AutostartEntry::Status::enabled);
        QVERIFY(UserDefaults::standard().boolForKey(LaunchAtLoginService::migrationCompletedKey));
    }

    void directEditionStartsTheUpdaterAndOffersTheCheck()
    {
        AppDelegate delegate(storePath());
        delegate.edition = Edition::direct;
        QMenu *menu = delegate.applicationMenu();
        delegate.applicationDidFinishLaunching();

        QVERIFY(std::holds_alternative<QDateTime>(UserDefaults::standard().value(AppReviewPromptManager::nextEligibleDateKey)));
        UpdaterController *updater = SoftwareUpdateService::shared().updaterController();
        QVERIFY(updater);
        QVERIFY(!updater->automaticallyChecksForUpdates());
        // The tray icon's menu, as Linux tray applications have it.
        const QStringList expected{QStringLiteral("Open Scrivo"), QStringLiteral("Settings…"),
                                   QStringLiteral("Check for Updates…"), QString(), QStringLiteral("Quit Scrivo")};
        QCOMPARE(titles(menu), expected);
        delegate.addCheckForUpdatesMenuItem();
        QCOMPARE(titles(menu), expected);

        // The item starts a check the user can see (its progress, or why it cannot check).
        menu->actions().at(2)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(), 30000);
        delete visibleDialog();
    }
};

SCRIVO_TEST_MAIN(StartupEditionsTest)
#include "tst_startupeditions.moc"
