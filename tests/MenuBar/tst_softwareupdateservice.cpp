/*
 * Checks that the update service creates its updater only in start(), that the updater takes over
 * the stored setting, and that later changes reach both the store and a running updater. The tests
 * share the process-wide UserDefaults::standard(), so init() removes the key before each test and
 * each data row. Expected values are read back through storedSetting() and the updater's own
 * state.
 */
#include "Capture/AppSettings.h"
#include "MenuBar/SoftwareUpdateService.h"
#include "Platform/Defaults/UserDefaults.h"

#include "TestEnvironment.h"

#include <QtTest>

class SoftwareUpdateServiceTest : public QObject
{
    Q_OBJECT

    static UpdaterController::Configuration configuration()
    {
        // The first check is an hour away, so none falls due during a test, and the feed's
        // .invalid domain is reserved and does not resolve.
        UpdaterController::Configuration c;
        c.feedURL = QUrl(QStringLiteral("https://updates.invalid/scrivo.json"));
        c.currentVersion = QVersionNumber(1, 0, 0);
        c.firstCheckDelay = std::chrono::hours(1);
        return c;
    }

    // An absent or non-boolean entry gives nullopt, which keeps it apart from a stored false.
    static std::optional<bool> storedSetting()
    {
        const UserDefaults::Value v = UserDefaults::standard().value(AppSettings::Keys::checkForAutomaticUpdates);
        if (const bool *b = std::get_if<bool>(&v))
            return *b;
        return std::nullopt;
    }

private slots:
    void init() { UserDefaults::standard().remove(AppSettings::Keys::checkForAutomaticUpdates); }

    void startAppliesTheStoredSettingOnce_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("on") << QStringLiteral("true") << true;
        QTest::newRow("off") << QStringLiteral("false") << false;
        // "text" is only a selector: the test then stores the string "no". That is not read as
        // off; like an absent entry, it leaves automatic checks on.
        QTest::newRow("not a boolean") << QStringLiteral("text") << true;
    }

    void startAppliesTheStoredSettingOnce()
    {
        QFETCH(QString, stored);
        QFETCH(bool, automatic);
        UserDefaults &defaults = UserDefaults::standard();
        if (stored == QLatin1String("text"))
            defaults.setString(AppSettings::Keys::checkForAutomaticUpdates, QStringLiteral("no"));
        else if (!stored.isEmpty())
            defaults.setBool(AppSettings::Keys::checkForAutomaticUpdates, stored == QLatin1String("true"));

        SoftwareUpdateService service(configuration());
        QVERIFY(!service.updaterController());
        service.start();
        UpdaterController *updater = service.updaterController();
        QVERIFY(updater);
        QCOMPARE(updater->automaticallyChecksForUpdates(), automatic);
        // A next check date exists exactly when automatic checks are on.
        QCOMPARE(updater->nextAutomaticCheckDate().has_value(), automatic);

        // A second start must keep the same updater, not replace it.
        service.start();
        QCOMPARE(service.updaterController(), updater);
    }

    void switchStoresTheSettingAndDrivesARunningUpdater()
    {
        SoftwareUpdateService service(configuration());
        // Before the updater runs (the store edition never starts it): only the setting changes.
        service.setAutomaticUpdateChecks(false);
        QCOMPARE(storedSetting(), std::optional<bool>(false));
        QVERIFY(!service.updaterController());

        // The false stored before the updater existed has to be picked up now.
        service.start();
        QVERIFY(!service.updaterController()->automaticallyChecksForUpdates());
        service.setAutomaticUpdateChecks(true);
        QCOMPARE(storedSetting(), std::optional<bool>(true));
        QVERIFY(service.updaterController()->automaticallyChecksForUpdates());
        QVERIFY(service.updaterController()->nextAutomaticCheckDate());
        // Switching off must also drop the date that switching on had scheduled.
        service.setAutomaticUpdateChecks(false);
        QCOMPARE(storedSetting(), std::optional<bool>(false));
        QVERIFY(!service.updaterController()->automaticallyChecksForUpdates());
        QVERIFY(!service.updaterController()->nextAutomaticCheckDate());
    }
};

SCRIVO_TEST_MAIN(SoftwareUpdateServiceTest)
#include "tst_softwareupdateservice.moc"
