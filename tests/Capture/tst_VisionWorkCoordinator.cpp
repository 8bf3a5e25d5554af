// One recognition job at a time: arrival order, releases, dropped leases.

#include "LogRecorder.h"
#include "TestEnvironment.h"

#include "Capture/VisionWorkCoordinator.h"
#include "Capture/VisionWorkLease.h"

#include <QThread>

#include <mutex>
#include <thread>

using WorkKind = VisionWorkCoordinator::WorkKind;
using LeasePtr = std::shared_ptr<VisionWorkLease>;

namespace {

// Collects the leases granted to a coordinator's callers, in the order granted.
class Grants
{
public:
    // The returned callback keeps a plain pointer to this object, so a Grants must outlive every
    // grant made through it. The job number is only a label chosen by the test, which lets the
    // order of grants be compared as a list such as 1, 2, 3.
    VisionWorkCoordinator::Grant take(int job)
    {
        return [this, job](LeasePtr lease) {
            std::lock_guard lock(m_mutex);
            m_jobs.append(job);
            m_leases.append(std::move(lease));
            m_threads.append(QThread::currentThread());
        };
    }
    // Hands out a copy made under the lock, so a test can poll it while a grant is being recorded
    // on another thread.
    QList<int> jobs() const
    {
        std::lock_guard lock(m_mutex);
        return m_jobs;
    }
    // Gives a null pointer for an index not granted yet, so tests first wait for the job to show
    // up in jobs(). A job and its lease are appended under one lock, so a visible job means its
    // lease is there too.
    LeasePtr lease(int index) const
    {
        std::lock_guard lock(m_mutex);
        return m_leases.value(index);
    }
    QThread *thread(int index) const
    {
        std::lock_guard lock(m_mutex);
        return m_threads.value(index);
    }
    // Empties the slot but keeps it in the list, so the indexes of later grants do not shift.
    void drop(int index)
    {
        std::lock_guard lock(m_mutex);
        m_leases[index].reset();
    }

private:
    mutable std::mutex m_mutex;
    // These three lists run in parallel: the same index in each describes the same grant.
    QList<int> m_jobs;
    QList<LeasePtr> m_leases;
    QList<QThread *> m_threads;
};

// Reports the shortest complete job: the attempt count goes from 0 to 1 and back to 0, and the
// final call then releases the lease because nothing is running.
void finishSingleRequest(VisionWorkLease &lease)
{
    lease.beginAttempt();
    lease.attemptDidFinish();
    lease.markOperationReturned();
}

const QString category = QStringLiteral("com.halvern.scrivo.VisionWork");

}

class TestVisionWorkCoordinator : public QObject
{
    Q_OBJECT

private slots:
    void grantsInArrivalOrderAfterEachRelease()
    {
        LogRecorder log({category});
        VisionWorkCoordinator coordinator;
        Grants grants;
        coordinator.acquire(WorkKind::text, grants.take(1));
        coordinator.acquire(WorkKind::table, grants.take(2));
        coordinator.acquire(WorkKind::text, grants.take(3));
        // Polled because the grant arrives on another thread. Jobs 2 and 3 cannot slip in, since
        // lease 0 has not been released.
        QTRY_COMPARE(grants.jobs(), QList<int>{1});
        // The holder is not counted as waiting, so only the second and third requests are listed,
        // oldest first.
        QCOMPARE(coordinator.waitingKinds(), (QList<WorkKind>{WorkKind::table, WorkKind::text}));
        QCOMPARE(coordinator.activeID(), grants.lease(0)->id());
        // Grants never run on the caller's thread, so a blocking holder stalls no one else.
        QVERIFY(grants.thread(0) != QThread::currentThread());

        finishSingleRequest(*grants.lease(0));
        QTRY_COMPARE(grants.jobs(), (QList<int>{1, 2}));
        QCOMPARE(grants.lease(1)->kind(), WorkKind::table);
        QCOMPARE(coordinator.activeID(), grants.lease(1)->id());
        QCOMPARE(coordinator.waitingKinds(), QList<WorkKind>{WorkKind::text});

        finishSingleRequest(*grants.lease(1));
        QTRY_COMPARE(grants.jobs(), (QList<int>{1, 2, 3}));
        QVERIFY(coordinator.waitingKinds().isEmpty());

        finishSingleRequest(*grants.lease(2));
        // Compared without polling: with nobody waiting, the engine must be free as soon as the
        // releasing call returns.
        QCOMPARE(coordinator.activeID(), std::nullopt);
        // Three jobs give six messages: one direct grant, two queued requests, two hand-overs and
        // one final release. A release that passes the engine on logs only the hand-over.
        QCOMPARE(log.messages(), (QStringList{
                                     "Acquired Vision for text recognition",
                                     "Queued table recognition",
                                     "Queued text recognition",
                                     "Handing Vision to queued table recognition",
                                     "Handing Vision to queued text recognition",
                                     "Released Vision; queue is empty",
                                 }));
    }

    void outcomeReportedWhileARequestRunsKeepsTheEngine()
    {
        VisionWorkCoordinator coordinator;
        Grants grants;
        coordinator.acquire(WorkKind::text, grants.take(1));
        QTRY_COMPARE(grants.jobs().size(), 1);
        // The reference outlives the temporary pointer because the list inside grants still owns
        // the lease.
        VisionWorkLease &first = *grants.lease(0);
        first.beginAttempt();
        // The outcome arrives while the count is still 1, so it is remembered but does not release
        // the lease yet.
        first.markOperationReturned();
        coordinator.acquire(WorkKind::table, grants.take(2));
        QVERIFY(!first.didRelease());
        QCOMPARE(coordinator.activeID(), first.id());
        QCOMPARE(coordinator.waitingKinds().size(), 1);

        // The count falls to 0 with the outcome already reported, so this call does the release
        // and lets job 2 in.
        first.attemptDidFinish();
        QVERIFY(first.didRelease());
        QTRY_COMPARE(grants.jobs(), (QList<int>{1, 2}));
    }

    // b = beginAttempt, f = attemptDidFinish, r = markOperationReturned.
    void leaseCountsAttempts_data()
    {
        // Each character of steps is one call. The digit at the same position in counts is the
        // number of running attempts after it, and releasedAtStep is the zero-based index of the
        // releasing call, or -1 if none releases.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<int>("releasedAtStep");
        QTest::newRow("single request") << "bfr" << "100" << 2;
        // The count touches 0 after the first attempt, at index 1, yet the lease is kept: without
        // a reported outcome another attempt may follow.
        QTest::newRow("retry inside one job") << "bfbfr" << "10100" << 4;
        // The count stops at 0 instead of going negative, and a finish alone does not release.
        QTest::newRow("finish with nothing running") << "f" << "0" << -1;
        // A job that never started a request can still give the engine back.
        QTest::newRow("returned with nothing running") << "r" << "0" << 0;
        QTest::newRow("returned twice") << "bfrr" << "1000" << 2;
        QTest::newRow("finish after the release") << "bfrf" << "1000" << 2;
        // A begin on a released lease is ignored, so the count stays 0 instead of rising to 1.
        QTest::newRow("begin after the release") << "bfrb" << "1000" << 2;
        // The count runs 1, 2, 2, 1, 0. The outcome comes at index 2, but release waits for the
        // last attempt at index 4.
        QTest::newRow("two requests, outcome between") << "bbrff" << "12210" << 4;
    }
    void leaseCountsAttempts()
    {
        QFETCH(QString, steps);
        QFETCH(QString, counts);
        QFETCH(int, releasedAtStep);
        VisionWorkCoordinator coordinator;
        LeasePtr lease = coordinator.acquireAndWait(WorkKind::text);
        for (int i = 0; i < steps.size(); ++i) {
            switch (steps.at(i).toLatin1()) {
            case 'b':
                lease->beginAttempt();
                break;
            case 'f':
                lease->attemptDidFinish();
                break;
            case 'r':
                lease->markOperationReturned();
                break;
            }
            QCOMPARE(lease->activeAttemptCount(), counts.at(i).digitValue());
            const bool released = releasedAtStep >= 0 && i >= releasedAtStep;
            QCOMPARE(lease->didRelease(), released);
            // This lease is the only one so far, so the engine is in use exactly until it is
            // released.
            QCOMPARE(coordinator.activeID().has_value(), !released);
            if (i == releasedAtStep) {
                // A later job now holds the engine; nothing this lease does afterwards may free it.
                Grants next;
                coordinator.acquire(WorkKind::table, next.take(2));
                // Waiting here also ensures that the callback has used next before next goes out
                // of scope.
                QTRY_COMPARE(next.jobs().size(), 1);
                const QUuid nextID = next.lease(0)->id();
                // Plays the steps left after the release. For "bfrb" that is one begin, which must
                // leave both the count and the new holder alone.
                for (int j = i + 1; j < steps.size(); ++j) {
                    if (steps.at(j) == QLatin1Char('b'))
                        lease->beginAttempt();
                    else if (steps.at(j) == QLatin1Char('f'))
                        lease->attemptDidFinish();
                    else
                        lease->markOperationReturned();
                    QCOMPARE(lease->activeAttemptCount(), counts.at(j).digitValue());
                }
                QCOMPARE(coordinator.activeID(), nextID);
                finishSingleRequest(*next.lease(0));
                // The inner loop has played the remaining steps, so the outer loop must not run
                // them again.
                return;
            }
        }
    }

    void droppedLeaseFreesTheEngine()
    {
        VisionWorkCoordinator coordinator;
        Grants grants;
        coordinator.acquire(WorkKind::text, grants.take(1));
        coordinator.acquire(WorkKind::table, grants.take(2));
        // A job that ends early without reporting (an exception, an early return).
        QTRY_COMPARE(grants.jobs().size(), 1);
        grants.lease(0)->beginAttempt();
        // The list held the last reference, so this destroys the lease with one attempt still
        // counted as running. Job 2 must get the engine all the same.
        grants.drop(0);
        QTRY_COMPARE(grants.jobs(), (QList<int>{1, 2}));

        // A grant that never keeps its lease frees the engine at once.
        coordinator.acquire(WorkKind::text, [](LeasePtr) {});
        // Job 3 queues behind the request that discards its lease, so it is reached only if that
        // lease frees the engine by itself.
        coordinator.acquire(WorkKind::text, grants.take(3));
        finishSingleRequest(*grants.lease(1));
        QTRY_COMPARE(grants.jobs(), (QList<int>{1, 2, 3}));
        finishSingleRequest(*grants.lease(2));
        QCOMPARE(coordinator.activeID(), std::nullopt);
    }

    void staleReleaseChangesNothing()
    {
        VisionWorkCoordinator coordinator;
        LeasePtr holder = coordinator.acquireAndWait(WorkKind::table);
        // Starts recording after the grant, so the list holds only what the release calls log.
        LogRecorder log({category});
        // Neither a random id nor a null id matches the holder, so both calls must leave it in
        // place and log nothing.
        coordinator.release(QUuid::createUuid());
        coordinator.release(QUuid());
        QCOMPARE(coordinator.activeID(), holder->id());
        QVERIFY(log.messages().isEmpty());
        holder->markOperationReturned();
        QCOMPARE(coordinator.activeID(), std::nullopt);
        // The id was valid once, but its lease is already released; a second release must not add
        // another message.
        coordinator.release(holder->id());
        QCOMPARE(log.messages(), QStringList{"Released Vision; queue is empty"});
    }

    void workerThreadsWaitTheirTurn()
    {
        VisionWorkCoordinator coordinator;
        LeasePtr text = coordinator.acquireAndWait(WorkKind::text);
        // Atomic because the worker writes it while the test thread reads it.
        std::atomic<bool> tableGranted = false;
        std::thread worker([&] {
            LeasePtr table = coordinator.acquireAndWait(WorkKind::table);
            tableGranted = true;
            finishSingleRequest(*table);
        });
        // Waits until the worker is really queued; otherwise the next check could pass merely
        // because the thread had not started.
        QTRY_COMPARE(coordinator.waitingKinds().size(), 1);
        QVERIFY(!tableGranted);
        finishSingleRequest(*text);
        // The worker finishes its own lease before it ends, so after the join the engine must be
        // free again.
        worker.join();
        QVERIFY(tableGranted);
        QCOMPARE(coordinator.activeID(), std::nullopt);
    }
};

SCRIVO_TEST_MAIN(TestVisionWorkCoordinator)
#include "tst_VisionWorkCoordinator.moc"
