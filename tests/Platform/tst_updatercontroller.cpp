// SCRIVO_TEST_NEEDS_DISPLAY
// The updater against a real HTTP server on 127.0.0.1, its dialogs as real windows.
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Updates/UpdaterController.h"

#include "LocalHttpServer.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Stands where the web browser would: records what Scrivo asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were opened. init() empties the list, so each row sees only its
    // own.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, given as text in initTestCase(), so it has to stay
    // a slot that takes one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

QList<QMessageBox *> visibleDialogs()
{
    QList<QMessageBox *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Boxes that are closed but not yet deleted are still among the top-level widgets.
        // Counting only visible ones gives what the user would see.
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            found.append(box);
    }
    return found;
}

// Looks a dialog up by its object name, not by its title or text. It returns null while no such
// dialog is visible, which lets the tests poll it until one appears.
QMessageBox *dialog(const QString &name)
{
    for (QMessageBox *box : visibleDialogs()) {
        if (box->objectName() == name)
            return box;
    }
    return nullptr;
}

// The label has to match in full. A button that is missing or named otherwise gives false, which
// fails the calling test. The box must not be null.
bool press(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            // click() emits the button's signals before it returns, so callers can check the
            // effects straight afterwards.
            button->click();
            return true;
        }
    }
    return false;
}

// 1.2.0 is above and 1.0.0 equal to the currentVersion that configuration() sets.
const QByteArray newerFeed = "{\"version\": \"1.2.0\", \"releasePage\": \"https://halvern.com/scrivo/releases/1.2.0\"}";
const QByteArray sameFeed = "{\"version\": \"1.0.0\", \"releasePage\": \"https://halvern.com/scrivo/releases/1.0.0\"}";

}

// Each row starts with a new server, no saved check date and no skipped version. The controllers
// are locals of the tests, so they are gone before cleanup() removes leftover dialogs and before
// init() replaces the server.
class UpdaterControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalHttpServer> m_http;
    // Valid only after init() has created the server.
    LocalHttpServer &server() { return *m_http; }
    UrlCatcher m_browser;

    UpdaterController::Configuration configuration(const QUrl &feed) const
    {
        UpdaterController::Configuration c;
        c.feedURL = feed;
        c.currentVersion = QVersionNumber(1, 0, 0);
        // Long enough that no automatic check starts during a test. The request counts then show
        // only the checks a test asks for; tests of the automatic check set a shorter delay.
        c.firstCheckDelay = 1h;
        // The local server speaks plain http, which is refused without this setting.
        c.allowsPlainHTTPOnLoopbackForTesting = true;
        return c;
    }

    static std::optional<QDateTime> lastCheck()
    {
        const UserDefaults::Value v = UserDefaults::standard().value(UpdaterController::lastCheckDateKey);
        // A missing value and one of another type both give no date.
        if (const QDateTime *date = std::get_if<QDateTime>(&v))
            return *date;
        return std::nullopt;
    }

private slots:
    void initTestCase()
    {
        // Release pages are https addresses, so opening one ends up in m_browser and no real
        // browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    // The handler is a member of this object, so it must be unregistered before the object goes
    // away.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void init()
    {
        // Both values outlive a controller. A check date left by the row before would put off the
        // next automatic check, and a skipped version would silence it.
        UserDefaults::standard().remove(UpdaterController::lastCheckDateKey);
        UserDefaults::standard().remove(UpdaterController::skippedVersionKey);
        m_browser.opened.clear();
        // A new server also starts its request counts at zero, which the exact counts in the tests
        // depend on.
        m_http = std::make_unique<LocalHttpServer>();
        QVERIFY(server().isListening());
    }

    // Runs after failed rows too, so that a dialog left open cannot spoil the count of the next
    // row. The list is a copy, so deleting the boxes does not disturb it.
    void cleanup() { qDeleteAll(visibleDialogs()); }

    // The status and body are what /feed.json serves, while path is the address the updater asks
    // for. The answer is the object name of the expected dialog, and says is a part of its text.
    void userCheckShowsTheOutcome_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("says");
        const QString available = QStringLiteral("updateAvailable");
        const QString upToDate = QStringLiteral("upToDate");
        const QString error = QStringLiteral("updateError");
        const QString feed = QStringLiteral("/feed.json");

        QTest::newRow("newer") << feed << 200 << newerFeed << available
                               << QStringLiteral("Scrivo 1.2.0 is now available—you have 1.0.0.");
        QTest::newRow("newer by a fourth number")
            << feed << 200 << QByteArray("{\"version\": \"1.0.0.1\", \"releasePage\": \"https://halvern.com/r\"}")
            << available << QStringLiteral("Scrivo 1.0.0.1 is now available");
        QTest::newRow("same") << feed << 200 << sameFeed << upToDate
                              << QStringLiteral("Scrivo 1.0.0 is currently the newest version available.");
        QTest::newRow("same, written shorter")
            << feed << 200 << QByteArray("{\"version\": \"1.0\", \"releasePage\": \"https://halvern.com/r\"}") << upToDate
            << QStringLiteral("newest version");
        // A feed that is behind the running version must not be offered as an update.
        QTest::newRow("older") << feed << 200
                               << QByteArray("{\"version\": \"0.9.9\", \"releasePage\": \"https://halvern.com/r\"}")
                               << upToDate << QStringLiteral("newest version");
        // /moved redirects to /feed.json, so the status and body here describe what the redirect
        // leads to.
        QTest::newRow("redirected on the same server") << QStringLiteral("/moved") << 200 << newerFeed << available
                                                       << QStringLiteral("Scrivo 1.2.0");
        // No response is set for this path. The 404 in this row goes to /feed.json, which is not
        // asked for.
        QTest::newRow("missing") << QStringLiteral("/nothing-here") << 404 << QByteArray() << error
                                 << QStringLiteral("could not be read");
        QTest::newRow("server error") << feed << 500 << QByteArray("oops") << error << QStringLiteral("could not be read");
        QTest::newRow("not JSON") << feed << 200 << QByteArray("<html>") << error << QStringLiteral("it is not JSON");
        QTest::newRow("not an object") << feed << 200 << QByteArray("[1, 2]") << error
                                       << QStringLiteral("not a JSON object");
        // The leading "2.0.0" alone would pass as a newer version, so the text has to be judged as
        // a whole.
        QTest::newRow("version with a suffix")
            << feed << 200 << QByteArray("{\"version\": \"2.0.0-beta\", \"releasePage\": \"https://halvern.com/r\"}")
            << error << QStringLiteral("\"version\" is not a version number");
        QTest::newRow("version missing") << feed << 200 << QByteArray("{\"releasePage\": \"https://halvern.com/r\"}")
                                         << error << QStringLiteral("\"version\"");
        // The release page is handed to the browser later, so its address is held to https as the
        // feed's is, even though the version is fine.
        QTest::newRow("release page not https")
            << feed << 200 << QByteArray("{\"version\": \"2.0\", \"releasePage\": \"http://halvern.com/r\"}") << error
            << QStringLiteral("\"releasePage\" is not an https address");
        QTest::newRow("release page missing") << feed << 200 << QByteArray("{\"version\": \"2.0\"}") << error
                                              << QStringLiteral("\"releasePage\"");
        // 204800 spaces come before a valid feed. Leading spaces are allowed in JSON, so the size
        // is the only reason to refuse this one.
        QTest::newRow("far too large") << feed << 200 << QByteArray(200 * 1024, ' ') + newerFeed << error
                                       << QStringLiteral("sent more than 64 KB");
    }

    void userCheckShowsTheOutcome()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, answer);
        QFETCH(QString, says);
        server().setResponse(QStringLiteral("/feed.json"), {status, body, {}, false});
        server().setResponse(QStringLiteral("/moved"), {302, {}, {{"Location", "/feed.json"}}, false});

        UpdaterController updater(configuration(server().url(path)));
        // Must be set before the check starts. It also fails the row if the warning never comes,
        // so each failure has to be logged as well as shown.
        if (answer == QLatin1String("updateError"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Update check failed: ")));
        updater.checkForUpdates();
        // No event loop has run since the call, so the reply cannot have been handled yet and the
        // check is still under way.
        QVERIFY(updater.isChecking());
        QVERIFY(dialog(QStringLiteral("checkingForUpdates")));

        // This runs the event loop, which the network needs, and goes on as soon as the dialog is
        // there. The 30 seconds are only the upper limit.
        QTRY_VERIFY_WITH_TIMEOUT(dialog(answer), 30000);
        QVERIFY(!updater.isChecking());
        // The progress dialog has to be gone by the time the answer is shown.
        QCOMPARE(visibleDialogs().size(), 1);
        QVERIFY2(dialog(answer)->informativeText().contains(says), qPrintable(dialog(answer)->informativeText()));
        QCOMPARE(server().lastUserAgent(), QByteArray("Scrivo/1.0.0"));
        // Only a feed that was read counts as a check.
        QCOMPARE(lastCheck().has_value(), answer != QLatin1String("updateError"));
    }

    void updateAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opensPage");
        QTest::addColumn<bool>("skips");
        QTest::newRow("open release page") << QStringLiteral("Open Release Page") << true << false;
        QTest::newRow("remind me later") << QStringLiteral("Remind Me Later") << false << false;
        QTest::newRow("skip this version") << QStringLiteral("Skip This Version") << false << true;
    }

    void updateAnswers()
    {
        QFETCH(QString, button);
        QFETCH(bool, opensPage);
        QFETCH(bool, skips);
        server().setJson(QStringLiteral("/feed.json"), newerFeed);
        UpdaterController updater(configuration(server().url(QStringLiteral("/feed.json"))));
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(dialog(QStringLiteral("updateAvailable")), 30000);

        // Asking again while the answer is on screen brings it forward instead of checking again.
        updater.checkForUpdates();
        QCOMPARE(visibleDialogs().size(), 1);
        // Still the one request of the first call, so the second call did not reach the network.
        QCOMPARE(server().totalRequests(), 1);

        QVERIFY(press(dialog(QStringLiteral("updateAvailable")), button));
        QCOMPARE(m_browser.opened,
                 opensPage ? QList<QUrl>{QUrl(QStringLiteral("https://halvern.com/scrivo/releases/1.2.0"))}
                           : QList<QUrl>{});
        QVERIFY(visibleDialogs().isEmpty());
        // Only skipping stores a version. Putting the update off must leave nothing behind.
        QCOMPARE(UserDefaults::standard().stringForKey(UpdaterController::skippedVersionKey),
                 skips ? std::optional<QString>(QStringLiteral("1.2.0")) : std::nullopt);

        // An automatic check keeps quiet about a skipped version; the user's own check still shows it.
        UserDefaults::standard().remove(UpdaterController::lastCheckDateKey);
        // With no stored check date and no delay, a second controller checks at once. The skipped
        // version stays stored, so this check meets the answer given above.
        auto automatic = configuration(server().url(QStringLiteral("/feed.json")));
        automatic.firstCheckDelay = 0ms;
        UpdaterController background(automatic);
        // isChecking() is also false before the check begins. The check date was removed above and
        // comes back only once the feed was read, so both together mean that the check is over.
        QTRY_VERIFY_WITH_TIMEOUT(lastCheck() && !background.isChecking(), 30000);
        // One request from the user's check and one from the automatic check.
        QCOMPARE(server().totalRequests(), 2);
        QCOMPARE(dialog(QStringLiteral("updateAvailable")) != nullptr, !skips);
        // An open dialog would only be brought forward, as seen above. It has to go so that the
        // next call makes a check of its own.
        qDeleteAll(visibleDialogs());
        background.checkForUpdates();
        // Expected in all three rows, even where the version was skipped.
        QTRY_VERIFY_WITH_TIMEOUT(dialog(QStringLiteral("updateAvailable")), 30000);
    }

    // Nothing but https is read; plain http only to loopback and only with the test setting.
    void refusesFeedsItDoesNotTrust_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("loopbackAllowed");
        QTest::addColumn<QString>("says");
        const QString notHttps = QStringLiteral("is not an https address");
        QTest::newRow("no feed in this build") << QString() << false << QStringLiteral("built without an update feed");
        // LOCAL stands for the server's address, which is known only once the server runs. The
        // test puts it in.
        QTest::newRow("plain http without the test setting") << QStringLiteral("LOCAL/feed.json") << false << notHttps;
        // The test setting is on here and still must not help, because the host is not the
        // loopback.
        QTest::newRow("plain http to another host") << QStringLiteral("http://192.0.2.1/feed.json") << true << notHttps;
        QTest::newRow("local file") << QStringLiteral("file:///etc/hostname") << true << notHttps;
        // The first address is allowed and only the redirect leads elsewhere, so the rule has to
        // be applied to the target of a redirect too.
        QTest::newRow("redirect off the loopback") << QStringLiteral("LOCAL/away") << true << notHttps;
    }

    void refusesFeedsItDoesNotTrust()
    {
        QFETCH(QString, feed);
        QFETCH(bool, loopbackAllowed);
        QFETCH(QString, says);
        server().setJson(QStringLiteral("/feed.json"), newerFeed);
        server().setResponse(QStringLiteral("/away"), {302, {}, {{"Location", "http://192.0.2.1/feed.json"}}, false});
        // replace() changes feed itself, but its ending stays the same, so the check for "/away"
        // further down still works. The empty feed of the first row stays empty.
        auto c = configuration(QUrl(feed.replace(QStringLiteral("LOCAL"), server().url({}).toString())));
        c.allowsPlainHTTPOnLoopbackForTesting = loopbackAllowed;

        UpdaterController updater(c);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Update check failed: ")));
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(dialog(QStringLiteral("updateError")), 30000);
        QVERIFY2(dialog(QStringLiteral("updateError"))->informativeText().contains(says),
                 qPrintable(dialog(QStringLiteral("updateError"))->informativeText()));
        // A newer version is waiting at this address. No request means that the feed was turned
        // down before anything was sent, not after it was read.
        QCOMPARE(server().requestCount(QStringLiteral("/feed.json")), 0);
        // Only the redirecting address itself was asked.
        QCOMPARE(server().totalRequests(), server().requestCount(QStringLiteral("/away")));
        QCOMPARE(server().requestCount(QStringLiteral("/away")), feed.endsWith(QLatin1String("/away")) ? 1 : 0);
        QVERIFY(!lastCheck());
    }

    // An empty answer means that no dialog may appear.
    void automaticCheckSpeaksOnlyOfAnUpdate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("answer");
        QTest::newRow("up to date") << QStringLiteral("/feed.json") << sameFeed << QString();
        QTest::newRow("update") << QStringLiteral("/feed.json") << newerFeed << QStringLiteral("updateAvailable");
        QTest::newRow("failure") << QStringLiteral("/nothing-here") << QByteArray() << QString();
    }

    void automaticCheckSpeaksOnlyOfAnUpdate()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, answer);
        server().setJson(QStringLiteral("/feed.json"), body);
        auto c = configuration(server().url(path));
        c.firstCheckDelay = 0ms;
        // Only the failure row has an empty body. That body is set for /feed.json, while the row
        // asks for another path.
        const bool fails = body.isEmpty();
        if (fails)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Update check failed: ")));

        // The moment of a failure is not stored anywhere, so it is enclosed between two times: the
        // next check must lie from one hour after before to one hour after after.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        UpdaterController updater(c);
        // Without the request count this could pass before the check has even started, since
        // isChecking() is false then as well.
        QTRY_VERIFY_WITH_TIMEOUT(server().totalRequests() == 1 && !updater.isChecking(), 30000);
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QCOMPARE(visibleDialogs().size(), answer.isEmpty() ? 0 : 1);
        if (!answer.isEmpty())
            QVERIFY(dialog(answer));

        // The next check: a day after a feed was read, an hour after a failure.
        QVERIFY(updater.nextAutomaticCheckDate());
        if (fails) {
            QVERIFY(!lastCheck());
            QVERIFY(*updater.nextAutomaticCheckDate() >= before.addSecs(3600));
            QVERIFY(*updater.nextAutomaticCheckDate() <= after.addSecs(3600));
        } else {
            // Exact, unlike the failure case, because the date is worked out from the stored
            // check: 24 * 3600 = 86400 seconds later.
            QCOMPARE(*updater.nextAutomaticCheckDate(), lastCheck()->addSecs(24 * 3600));
        }
    }

    void scheduleFollowsTheSwitchAndTheLastCheck()
    {
        // Checked an hour ago, so the next check is due in about 23 hours. That is far beyond the
        // one-minute delay, so the delay does not move the date.
        const QDateTime recent = QDateTime::currentDateTimeUtc().addSecs(-3600);
        UserDefaults::standard().set(UpdaterController::lastCheckDateKey, UserDefaults::Value(recent));
        auto c = configuration(server().url(QStringLiteral("/feed.json")));
        c.firstCheckDelay = 1min;
        {
            UpdaterController updater(c);
            QCOMPARE(updater.nextAutomaticCheckDate(), std::optional<QDateTime>(recent.addSecs(24 * 3600)));
            // Switching off clears the date. Switching on again must work it out from the last
            // check, not from the present moment, so the same date comes back.
            updater.setAutomaticallyChecksForUpdates(false);
            QVERIFY(!updater.automaticallyChecksForUpdates());
            QCOMPARE(updater.nextAutomaticCheckDate(), std::nullopt);
            updater.setAutomaticallyChecksForUpdates(true);
            QCOMPARE(updater.nextAutomaticCheckDate(), std::optional<QDateTime>(recent.addSecs(24 * 3600)));
        }

        // Overdue: still not before start-up has had its minute.
        const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-3);
        UserDefaults::standard().set(UpdaterController::lastCheckDateKey, UserDefaults::Value(longAgo));
        const QDateTime before = QDateTime::currentDateTimeUtc();
        UpdaterController updater(c);
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QVERIFY(updater.nextAutomaticCheckDate());
        QVERIFY(*updater.nextAutomaticCheckDate() >= before.addSecs(60));
        QVERIFY(*updater.nextAutomaticCheckDate() <= after.addSecs(60));
        // Working out the dates must not send anything.
        QCOMPARE(server().totalRequests(), 0);

        // A build without a feed never looks by itself.
        UpdaterController feedless(configuration(QUrl()));
        // The switch is still on, so the missing date comes from the missing feed and not from the
        // setting.
        QVERIFY(feedless.automaticallyChecksForUpdates());
        QCOMPARE(feedless.nextAutomaticCheckDate(), std::nullopt);
    }

    void cancellingAHangingCheckShowsNothingMore()
    {
        // The final true, which is false in the other responses, keeps the check waiting after its
        // request has arrived.
        server().setResponse(QStringLiteral("/feed.json"), {200, {}, {}, true});
        UpdaterController updater(configuration(server().url(QStringLiteral("/feed.json"))));
        updater.checkForUpdates();
        // Waiting for the request makes sure that Cancel meets a check already on the network, not
        // one about to start.
        QTRY_VERIFY_WITH_TIMEOUT(server().totalRequests() == 1, 30000);
        // From here on a failure warning fails the test: a cancelled check must not be reported as
        // a failed one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^Update check failed")));
        QVERIFY(press(dialog(QStringLiteral("checkingForUpdates")), QStringLiteral("Cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 30000);
        // Gives a dialog that was queued as the check ended the chance to appear, so that the next
        // line cannot pass too early.
        QCoreApplication::processEvents();
        QVERIFY(visibleDialogs().isEmpty());
        // A cancelled check read no feed, so it must not put off the next automatic one.
        QVERIFY(!lastCheck());
    }
};

// The moc file is included below because the Q_OBJECT classes are defined in this source file and
// not in a header.
SCRIVO_TEST_MAIN(UpdaterControllerTest)
#include "tst_updatercontroller.moc"
