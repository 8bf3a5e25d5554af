// SCRIVO_TEST_NEEDS_DISPLAY
// The review prompt on the private X display, with a window manager that
// focuses new windows, so that "Scrivo is the active application" is real.
#include "MenuBar/AppReviewPromptManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/MainQueue.h"

#include "ModalAlertWatcher.h"
#include "DesktopTools.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace {

// Stands where the web browser would: records what Scrivo asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, with a QUrl argument, so it
    // has to stay a slot called "open" with this signature.
    void open(const QUrl &url) { opened.append(url); }
};


const QString reviewPage = QStringLiteral("https://flathub.org/apps/com.halvern.scrivo");
// In seconds: 5 × 24 × 3600 = 432000.
constexpr qint64 fiveDays = 432000;

// Every block queued on the main queue before this call has run.
void drainMainQueue()
{
    // The queue runs in order, so once this block has set the flag, blocks queued earlier are
    // done. QTRY_VERIFY keeps the event loop turning meanwhile.
    bool done = false;
    MainQueue::async([&done] { done = true; });
    QTRY_VERIFY(done);
}

}

// Takes AppReviewPromptManager through its whole course: a request is queued, becomes a scheduled
// prompt, waits out presentationDelay and ends as an alert or is dropped. Four stored defaults
// decide whether asking is allowed, and tests write them directly. A ModalAlertWatcher answers the
// alert, and UrlCatcher receives the review page.
class AppReviewPromptManagerTest : public QObject
{
    Q_OBJECT

    WindowManager m_windowManager;
    // Gives the application a window that can hold the focus; without an active window Scrivo
    // would not count as the application in front.
    std::unique_ptr<QWidget> m_front;
    UrlCatcher m_browser;

    static UserDefaults &defaults() { return UserDefaults::standard(); }
    // One minute in the past, so the date condition is met and the other conditions decide.
    static void makeDue() { defaults().set(AppReviewPromptManager::nextEligibleDateKey, QDateTime::currentDateTimeUtc().addSecs(-60)); }
    // Gives nullopt both when nothing is stored and when the stored value is of another type.
    static std::optional<QDateTime> nextDate()
    {
        const UserDefaults::Value v = defaults().value(AppReviewPromptManager::nextEligibleDateKey);
        if (const QDateTime *date = std::get_if<QDateTime>(&v))
            return *date;
        return std::nullopt;
    }

    static std::unique_ptr<AppReviewPromptManager> storeManager(const QString &page = reviewPage)
    {
        auto manager = std::make_unique<AppReviewPromptManager>(Edition::store, page);
        // Short, so the alert comes up soon after the request, yet there is still a scheduled
        // state to observe before it.
        manager->presentationDelay = 0.05;
        return manager;
    }

private slots:
    void initTestCase()
    {
        // Other Qt platforms such as "offscreen" have no window manager to decide which
        // application is active.
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the private X display");
        // Started before the window is shown, so that the window is managed and given the focus
        // from the start.
        QVERIFY2(m_windowManager.start(), "openbox manages the private display");
        m_front = std::make_unique<QWidget>();
        m_front->setWindowTitle(QStringLiteral("Scrivo in front"));
        m_front->resize(300, 200);
        m_front->show();
        // From here on https links go to m_browser and no real browser starts. Qt keeps a pointer
        // to the object, so cleanupTestCase() unregisters it before the members are destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        m_front.reset();
        m_windowManager.stop();
    }

    void init()
    {
        // With these four keys gone, a test starts as a first launch would: no date, no prompts
        // counted, nothing declined or completed.
        for (const QString &key : {AppReviewPromptManager::nextEligibleDateKey, AppReviewPromptManager::promptCountKey,
                                   AppReviewPromptManager::neverShowAgainKey, AppReviewPromptManager::requestCompletedKey})
            defaults().remove(key);
        m_browser.opened.clear();
        m_front->activateWindow();
        // Activation goes through the window manager and arrives later as an event. An earlier
        // alert or another program may have taken the focus, so the test waits until it is back.
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() == Qt::ApplicationActive, 20000);
    }

    void registersTheFirstChanceOnce_data()
    {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QString>("stored");
        QTest::newRow("store edition, first launch") << Edition::store << QString();
        // The direct edition stores a date too, although eligibility() shows that it never becomes
        // eligible.
        QTest::newRow("direct edition, first launch") << Edition::direct << QString();
        QTest::newRow("a date is stored") << Edition::store << QStringLiteral("date");
        QTest::newRow("something else is stored") << Edition::store << QStringLiteral("text");
    }

    void registersTheFirstChanceOnce()
    {
        QFETCH(Edition, edition);
        QFETCH(QString, stored);
        const QDateTime earlier = QDateTime::fromString(QStringLiteral("2020-02-02T10:00:00Z"), Qt::ISODate);
        if (stored == QLatin1String("date"))
            defaults().set(AppReviewPromptManager::nextEligibleDateKey, earlier);
        else if (stored == QLatin1String("text"))
            defaults().setString(AppReviewPromptManager::nextEligibleDateKey, QStringLiteral("soon"));

        // The manager reads the clock somewhere between these two moments, so its date must lie
        // between before + 5 days and after + 5 days; an exact comparison would fail by
        // milliseconds.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        AppReviewPromptManager(edition, reviewPage).registerInitialEligibleDateIfNeeded();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        if (stored.isEmpty()) {
            QVERIFY(nextDate());
            QVERIFY(*nextDate() >= before.addSecs(fiveDays) && *nextDate() <= after.addSecs(fiveDays));
        } else if (stored == QLatin1String("date")) {
            // The stored date is long past and still kept: registering again at a later launch
            // must not push the first chance further away.
            QCOMPARE(nextDate(), std::optional<QDateTime>(earlier));
        } else {
            // A value of the wrong type also counts as present and is left alone; eligibility()
            // shows that such a value does not allow a prompt.
            QCOMPARE(defaults().stringForKey(AppReviewPromptManager::nextEligibleDateKey),
                     std::optional<QString>(QStringLiteral("soon")));
        }
    }

    void eligibility_data()
    {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("eligible");
        const QString date = AppReviewPromptManager::nextEligibleDateKey;
        const QString count = AppReviewPromptManager::promptCountKey;
        // The baseline: an empty key changes nothing after makeDue(). The other rows differ from
        // it in one condition, so a refusal can be traced to that condition.
        QTest::newRow("due") << Edition::store << reviewPage << QString() << QString() << true;
        QTest::newRow("direct edition") << Edition::direct << reviewPage << QString() << QString() << false;
        QTest::newRow("no review page in this build") << Edition::store << QString() << QString() << QString() << false;
        QTest::newRow("review page is not an address")
            << Edition::store << QStringLiteral("flathub apps scrivo") << QString() << QString() << false;
        QTest::newRow("never show again") << Edition::store << reviewPage << AppReviewPromptManager::neverShowAgainKey
                                          << QStringLiteral("true") << false;
        QTest::newRow("rated already") << Edition::store << reviewPage << AppReviewPromptManager::requestCompletedKey
                                       << QStringLiteral("true") << false;
        // This row and the next fix the limit: with two prompts counted a third is allowed, with
        // three there is no fourth.
        QTest::newRow("asked twice") << Edition::store << reviewPage << count << QStringLiteral("2") << true;
        QTest::newRow("asked three times") << Edition::store << reviewPage << count << QStringLiteral("3") << false;
        QTest::newRow("no date") << Edition::store << reviewPage << date << QString() << false;
        QTest::newRow("date is not a date") << Edition::store << reviewPage << date << QStringLiteral("text") << false;
        QTest::newRow("date still ahead") << Edition::store << reviewPage << date << QStringLiteral("ahead") << false;
    }

    void eligibility()
    {
        QFETCH(Edition, edition);
        QFETCH(QString, page);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, eligible);
        makeDue();
        // For the date key an empty value removes the date, "ahead" puts it one hour in the
        // future, and other text is stored as a plain string.
        if (key == AppReviewPromptManager::nextEligibleDateKey) {
            if (value.isEmpty())
                defaults().remove(key);
            else if (value == QLatin1String("ahead"))
                defaults().set(key, QDateTime::currentDateTimeUtc().addSecs(3600));
            else
                defaults().setString(key, value);
        } else if (key == AppReviewPromptManager::promptCountKey) {
            defaults().setInteger(key, value.toInt());
        } else if (!key.isEmpty()) {
            defaults().setBool(key, true);
        }

        AppReviewPromptManager manager(edition, page);
        // Long enough that the prompt stays scheduled and no alert opens while the row is checked.
        manager.presentationDelay = 3600;
        QCOMPARE(manager.isEligibleForPrompt(), eligible);
        manager.requestReviewIfAppropriate();
        // The request does its work in a block on the main queue, so nothing is scheduled until
        // that queue has run.
        QVERIFY(!manager.isPromptScheduled());
        drainMainQueue();
        QCOMPARE(manager.isPromptScheduled(), eligible);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Rate App") << QStringLiteral("Rate App") << QStringLiteral("rated");
        QTest::newRow("Later") << QStringLiteral("Later") << QStringLiteral("later");
        // Closing the alert with Escape has to count as "Later", not as a refusal for good.
        QTest::newRow("Escape") << QStringLiteral("Escape") << QStringLiteral("later");
        QTest::newRow("Never Show Again") << QStringLiteral("Never Show Again") << QStringLiteral("never");
    }

    void answers()
    {
        QFETCH(QString, press);
        QFETCH(QString, outcome);
        makeDue();
        auto manager = storeManager();
        ModalAlertAnswer answer;
        answer.press = press;
        qint64 countWhileShown = -1;
        bool presentingWhileShown = false;
        // Called while the alert is up, to catch state that can no longer be seen once it has been
        // answered.
        answer.whileShown = [&] {
            countWhileShown = defaults().integerForKey(AppReviewPromptManager::promptCountKey);
            presentingWhileShown = manager->isPresenting();
        };
        // Set up before the request, because the alert is modal and has to be answered from within
        // while it is showing.
        ModalAlertWatcher watcher(&answer);

        manager->requestReviewIfAppropriate();
        // The alert counts as shown while it is still open, so the test also waits until
        // presenting has ended and the answer has been dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(answer.shown == 1 && !manager->isPresenting(), 30000);
        const QDateTime after = QDateTime::currentDateTimeUtc();

        QCOMPARE(answer.text, QStringLiteral("Enjoying Scrivo?"));
        QCOMPARE(answer.informativeText, QStringLiteral("If Scrivo has been useful, a quick rating would mean a lot. "
                                                        "You can also choose Later or stop these reminders."));
        // Compared as sets, because the order of buttons in a message box depends on the
        // platform's layout.
        QCOMPARE(QSet<QString>(answer.buttons.begin(), answer.buttons.end()),
                 (QSet<QString>{QStringLiteral("Rate App"), QStringLiteral("Later"), QStringLiteral("Never Show Again")}));
        // The prompt is counted when it appears, before an answer is given, so all the answers use
        // up one of the three.
        QCOMPARE(countWhileShown, qint64(1));
        QVERIFY(presentingWhileShown);

        QCOMPARE(m_browser.opened, outcome == QLatin1String("rated") ? QList<QUrl>{QUrl(reviewPage)} : QList<QUrl>{});
        QCOMPARE(defaults().boolForKey(AppReviewPromptManager::requestCompletedKey), outcome == QLatin1String("rated"));
        QCOMPARE(defaults().boolForKey(AppReviewPromptManager::neverShowAgainKey), outcome == QLatin1String("never"));
        if (outcome == QLatin1String("later")) {
            // The new date was set shortly before "after" was read, so it cannot lie beyond after
            // + 432000 s. The 60 s of slack below allow for the time the wait took to notice the
            // end.
            QVERIFY(nextDate() && *nextDate() > after.addSecs(fiveDays - 60) && *nextDate() <= after.addSecs(fiveDays));
        }
        // Holds for all outcomes, each for its own reason: the completed flag, the never flag, or
        // a date five days ahead.
        QVERIFY(!manager->isEligibleForPrompt());
    }

    // Requests before the asking and during it lead to one alert.
    void manyRequestsAskOnce()
    {
        makeDue();
        auto manager = storeManager();
        ModalAlertAnswer answer;
        answer.press = QStringLiteral("Never Show Again");
        // Starts as true, so the check below also fails if the callback never runs.
        bool scheduledDuringAlert = true;
        answer.whileShown = [&] {
            manager->requestReviewIfAppropriate();
            // Lets the block queued by the request run while the alert is still open; without this
            // the scheduled state would be read too early and prove nothing.
            QCoreApplication::processEvents();
            scheduledDuringAlert = manager->isPromptScheduled();
        };
        ModalAlertWatcher watcher(&answer);

        for (int i = 0; i < 3; ++i)
            manager->requestReviewIfAppropriate();
        drainMainQueue();
        // Three requests have run by now and left one prompt scheduled.
        QVERIFY(manager->isPromptScheduled());
        QTRY_VERIFY_WITH_TIMEOUT(answer.shown == 1 && !manager->isPresenting(), 30000);
        QVERIFY(!scheduledDuringAlert);
        QVERIFY(!manager->isPromptScheduled());
        QCOMPARE(defaults().integerForKey(AppReviewPromptManager::promptCountKey), qint64(1));
    }

    // With another application in front when the moment comes, nothing is
    // shown and the request is dropped until the next success.
    void notAskedWhileAnotherApplicationIsInFront()
    {
        makeDue();
        QProcess other;
        // A separate process, because a second window of this one would leave Scrivo active.
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+400+400"),
                                                 QStringLiteral("another application")});
        QVERIFY2(other.waitForStarted(10000), "xmessage is needed (x11-utils)");
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive, 20000);

        auto manager = storeManager();
        ModalAlertAnswer answer;
        ModalAlertWatcher watcher(&answer);
        manager->requestReviewIfAppropriate();
        drainMainQueue();
        // The prompt is scheduled even with another application in front; which one is active
        // matters when the delay ends.
        QVERIFY(manager->isPromptScheduled());
        QTRY_VERIFY_WITH_TIMEOUT(!manager->isPromptScheduled(), 30000);
        QCOMPARE(answer.shown, 0);
        // A dropped request does not count as a prompt and leaves the date alone, so the next
        // request may ask straight away.
        QCOMPARE(defaults().integerForKey(AppReviewPromptManager::promptCountKey), qint64(0));
        QVERIFY(manager->isEligibleForPrompt());

        other.kill();
        // Waits for the process to end, so its window no longer holds the focus when the test
        // returns.
        other.waitForFinished(10000);
    }
};

SCRIVO_TEST_MAIN(AppReviewPromptManagerTest)
#include "tst_appreviewpromptmanager.moc"
