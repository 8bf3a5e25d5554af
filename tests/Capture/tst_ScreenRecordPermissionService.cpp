// Screen access is requested from the system at most once per installation.
// SCRIVO_TEST_NEEDS_DISPLAY: the real X11 backend is asked too.

#include "TestEnvironment.h"

#include "Capture/ScreenRecordPermissionService.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Permission/ScreenCaptureAccess.h"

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

}

class TestScreenRecordPermissionService : public QObject
{
    Q_OBJECT

private slots:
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

        QList<Result> results;
        ScreenRecordPermissionService::shared().requestAccess([&](Result r) { results.append(r); });
        // Answered before requestAccess returns.
        QCOMPARE(results, QList<Result>{expected});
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
        QList<Result> results;
        auto record = [&](Result r) { results.append(r); };
        ScreenRecordPermissionService::shared().requestAccess(record);
        QCOMPARE(results, QList<Result>{Result::granted});
        QVERIFY(!UserDefaults::standard().contains(flagKey));

        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":4095");
        const bool unreachable = ScreenRecordPermissionService::preflight();
        ScreenRecordPermissionService::shared().requestAccess(record);
        qputenv("DISPLAY", display);
        QVERIFY(!unreachable);
        QCOMPARE(results, (QList<Result>{Result::granted, Result::systemPromptPresented}));
        QVERIFY(ScreenRecordPermissionService::preflight());
    }

    void removingTheFlagAsksAgain()
    {
        SessionAnswers session({false, false});
        session.install();
        QList<Result> results;
        auto record = [&](Result r) { results.append(r); };
        ScreenRecordPermissionService::shared().requestAccess(record);
        ScreenRecordPermissionService::shared().requestAccess(record);
        UserDefaults::standard().remove(flagKey);
        ScreenRecordPermissionService::shared().requestAccess(record);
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
        QCOMPARE(order, (QStringList{QStringLiteral("first %1").arg(int(Result::granted)),
                                     QStringLiteral("second %1").arg(int(Result::granted))}));
    }
};

SCRIVO_TEST_MAIN(TestScreenRecordPermissionService)
#include "tst_ScreenRecordPermissionService.moc"
