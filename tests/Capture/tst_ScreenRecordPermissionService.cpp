// Screen access is requested from the system at most once per installation.
// SCRIVO_TEST_NEEDS_DISPLAY: the real X11 backend is asked too.

#include "PrivateSessionBus.h"
#include "TestEnvironment.h"

#include "Capture/ScreenRecordPermissionService.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Permission/ScreenCaptureAccess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

using Result = ScreenRecordPermissionService::RequestResult;
Q_DECLARE_METATYPE(Result)

namespace {

// Stands in for a session's answers: the first call is the preflight, the
// second (if any) the request.
struct SessionAnswers {
    explicit SessionAnswers(QList<bool> preflightThenRequest)
        : answers(std::move(preflightThenRequest))
    {
    }
    QList<bool> answers;
    int calls = 0;
    std::function<void()> duringRequest;
    bool flagAtRequest = false;

    void install()
    {
        ScreenCaptureAccess::setOverrideForTesting([this] {
            const int call = calls++;
            if (call % 2 == 1) {
                flagAtRequest = UserDefaults::standard().boolForKey(ScreenRecordPermissionService::requestedFlagKey);
                if (duringRequest)
                    std::exchange(duringRequest, {})();
            }
            return answers.value(call % 2, false);
        });
    }
};

const QString &flagKey = ScreenRecordPermissionService::requestedFlagKey;

// The one thing the permission check asks a Wayland desktop's portal: its version.
class StandInScreenshotPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)
public:
    uint version() const { return 1; }
};

// Asks for access and waits for the answer, which always comes on a later turn.
QList<ScreenRecordPermissionService::RequestResult> requestAndWait()
{
    QList<ScreenRecordPermissionService::RequestResult> results;
    ScreenRecordPermissionService::shared().requestAccess([&](Result r) { results.append(r); });
    if (!results.isEmpty())
        return {};
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return !results.isEmpty(); }, 30000);
    return results;
}

}

class TestScreenRecordPermissionService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The session bus, for the Wayland case, is one of our own.
        QVERIFY(m_bus.start());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    }

    void cleanup()
    {
        ScreenCaptureAccess::setOverrideForTesting({});
        UserDefaults::standard().remove(flagKey);
    }

    void answers_data()
    {
        QTest::addColumn<int>("flagBefore"); // -1 absent, 0 false, 1 true
        QTest::addColumn<bool>("preflight");
        QTest::addColumn<bool>("requestGrants");
        QTest::addColumn<Result>("expected");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<int>("flagAfter");
        QTest::newRow("granted, never asked") << -1 << true << false << Result::granted << false << -1;
        QTest::newRow("granted after an earlier request") << 1 << true << false << Result::granted << false << 1;
        QTest::newRow("first time without access") << -1 << false << false << Result::systemPromptPresented << true << 1;
        QTest::newRow("stored false counts as never asked") << 0 << false << false << Result::systemPromptPresented << true << 1;
        QTest::newRow("request grants at once") << -1 << false << true << Result::granted << true << 1;
        QTest::newRow("asked before") << 1 << false << true << Result::denied << false << 1;
    }
    void answers()
    {
        QFETCH(int, flagBefore);
        QFETCH(bool, preflight);
        QFETCH(bool, requestGrants);
        QFETCH(Result, expected);
        QFETCH(bool, requested);
        QFETCH(int, flagAfter);
        if (flagBefore >= 0)
            UserDefaults::standard().setBool(flagKey, flagBefore == 1);
        SessionAnswers session({preflight, requestGrants});
        session.install();

        // Answered on a later turn, never before requestAccess returns.
        QCOMPARE(requestAndWait(), QList<Result>{expected});
        QCOMPARE(session.calls, requested ? 2 : 1);
        if (requested)
            QVERIFY2(session.flagAtRequest, "the flag is stored before the system is asked");
        QCOMPARE(UserDefaults::standard().contains(flagKey), flagAfter >= 0);
        if (flagAfter >= 0)
            QCOMPARE(UserDefaults::standard().boolForKey(flagKey), flagAfter == 1);
        // The flag survives a fresh read of the settings file.
        UserDefaults::standard().reload();
        QCOMPARE(UserDefaults::standard().contains(flagKey), flagAfter >= 0);
        QVERIFY(!ScreenRecordPermissionService::shared().isRequestInFlight());
    }

    // The real backend: the private X display can be read; a display that
    // cannot be reached cannot.
    void realSession()
    {
        QCOMPARE(requestAndWait(), QList<Result>{Result::granted});
        QVERIFY(!UserDefaults::standard().contains(flagKey));

        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":4095");
        const bool unreachable = ScreenRecordPermissionService::preflight();
        const QList<Result> results = requestAndWait();
        qputenv("DISPLAY", display);
        QVERIFY(!unreachable);
        QCOMPARE(results, QList<Result>{Result::systemPromptPresented});
        QVERIFY(ScreenRecordPermissionService::preflight());
    }

    // On Wayland the portal is asked without making the main thread wait:
    // a portal whose answers this very thread serves still answers.
    void waylandPortalIsAskedWithoutWaiting_data()
    {
        QTest::addColumn<bool>("portalPresent");
        QTest::addColumn<Result>("expected");
        QTest::newRow("portal present") << true << Result::granted;
        QTest::newRow("no portal") << false << Result::systemPromptPresented;
    }

    void waylandPortalIsAskedWithoutWaiting()
    {
        QFETCH(bool, portalPresent);
        QFETCH(Result, expected);
        QDBusConnection portalBus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("portal"));
        QVERIFY(portalBus.isConnected());
        StandInScreenshotPortal portal;
        const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
        if (portalPresent) {
            QVERIFY(portalBus.registerObject(path, &portal, QDBusConnection::ExportAllProperties));
            QVERIFY(portalBus.registerService(service));
        }
        const QByteArray sessionType = qgetenv("XDG_SESSION_TYPE");
        qputenv("XDG_SESSION_TYPE", "wayland");
        const QList<Result> results = requestAndWait();
        qputenv("XDG_SESSION_TYPE", sessionType);
        portalBus.unregisterService(service);
        portalBus.unregisterObject(path);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QCOMPARE(results, QList<Result>{expected});
    }

    void removingTheFlagAsksAgain()
    {
        SessionAnswers session({false, false});
        session.install();
        QList<Result> results;
        auto record = [&](Result r) { results.append(r); };
        ScreenRecordPermissionService::shared().requestAccess(record);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
        ScreenRecordPermissionService::shared().requestAccess(record);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 30000);
        UserDefaults::standard().remove(flagKey);
        ScreenRecordPermissionService::shared().requestAccess(record);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, 30000);
        QCOMPARE(results, (QList<Result>{Result::systemPromptPresented, Result::denied, Result::systemPromptPresented}));
    }

    // A caller that arrives while the system request runs waits for it and
    // gets the same answer, after the request's own caller.
    void callerDuringARequestIsQueued()
    {
        SessionAnswers session({false, true});
        QList<QString> order;
        session.duringRequest = [&] {
            // Only a caller that finds no flag reaches the queue.
            UserDefaults::standard().remove(flagKey);
            ScreenRecordPermissionService::shared().requestAccess(
                [&](Result r) { order.append(QStringLiteral("second %1").arg(int(r))); });
            QVERIFY(order.isEmpty());
        };
        session.install();
        ScreenRecordPermissionService::shared().requestAccess(
            [&](Result r) { order.append(QStringLiteral("first %1").arg(int(r))); });
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 30000);
        QCOMPARE(order, (QStringList{QStringLiteral("first %1").arg(int(Result::granted)),
                                     QStringLiteral("second %1").arg(int(Result::granted))}));
    }

private:
    PrivateSessionBus m_bus;
};

SCRIVO_TEST_MAIN(TestScreenRecordPermissionService)
#include "tst_ScreenRecordPermissionService.moc"
