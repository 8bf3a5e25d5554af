// SCRIVO_TEST_NEEDS_DISPLAY: runs the real application on the private display.
#include "History/HistoryStore.h"
#include "Platform/Files/PrivateTemporaryDirectory.h"

#include "RawStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Tests how the application starts, ends and shares the session with later starts, using plain
// QProcess objects so that signals, exit codes and output can be checked directly. startPrimary()
// starts an instance and waits until its socket answers; a further startScrivo() must then be told
// of it and exit. The lock and socket files are shared by all the tests and init() does not remove
// them, so each test ends its instance, or the next start would find it still running.
QString socketPath()
{
    return PrivateTemporaryDirectory::path() + QStringLiteral("/scrivo.socket");
}

// True once a running instance accepts connections (a bare connection tells it nothing).
bool instanceIsServing()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // Also false for a socket file that a killed instance left behind, as nobody listens there any
    // more.
    return socket.waitForConnected(500);
}

std::unique_ptr<QProcess> startScrivo()
{
    auto process = std::make_unique<QProcess>();
    process->start(TestEnvironment::binaryPath(QStringLiteral("scrivo")), {});
    return process;
}

}

class StartupTest : public QObject
{
    Q_OBJECT

    // Starts the application and waits until it listens for later starts.
    std::unique_ptr<QProcess> startPrimary()
    {
        auto process = startScrivo();
        if (!process->waitForStarted(10000))
            return nullptr;
        QElapsedTimer elapsed;
        elapsed.start();
        // Stops early when the process has ended, so a failed start does not use up the whole
        // minute.
        while (!instanceIsServing() && process->state() == QProcess::Running && elapsed.elapsed() < 60000)
            QTest::qWait(50);
        if (!instanceIsServing())
            return nullptr;
        return process;
    }

    void expectCleanExit(QProcess &process, int signalNumber)
    {
        // The process must still be running: processId() is 0 after the end, and kill() with 0
        // signals the test's own process group.
        QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
        QVERIFY(process.waitForFinished(60000));
        // A process killed by the signal itself would be reported as CrashExit, so this shows that
        // Scrivo handled it and quit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    void expectToldAndExited(QProcess &second)
    {
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().contains("Scrivo is already running"));
    }

private slots:
    void init()
    {
        QDir(QFileInfo(HistoryStore::defaultPath()).absolutePath()).removeRecursively();
    }

    void secondStartLeavesOneRunning()
    {
        auto first = startPrimary();
        QVERIFY(first);
        auto second = startScrivo();
        expectToldAndExited(*second);
        QByteArray said;
        // Each read takes away what has arrived, and the message may come in pieces, so the polls
        // add them up.
        QTRY_VERIFY_WITH_TIMEOUT((said += first->readAllStandardError()).contains("Scrivo was started again"), 30000);
        QCOMPARE(first->state(), QProcess::Running);
        expectCleanExit(*first, SIGTERM);
    }

    void quitSignalsEndCleanly_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void quitSignalsEndCleanly()
    {
        QFETCH(int, signalNumber);
        auto app = startPrimary();
        QVERIFY(app);
        expectCleanExit(*app, signalNumber);
        // Termination saved through the store, which is whole.
        QCOMPARE(RawStore(HistoryStore::defaultPath()).integrityProblems(), QStringList());
        QVERIFY(!QFile::exists(PrivateTemporaryDirectory::path() + QStringLiteral("/scrivo.lock")));
    }

    void startsAgainAfterACrash()
    {
        auto crashed = startPrimary();
        QVERIFY(crashed);
        // SIGKILL cannot be handled, so the application gets no chance to clean up.
        QCOMPARE(::kill(pid_t(crashed->processId()), SIGKILL), 0);
        QVERIFY(crashed->waitForFinished(30000));
        // Its lock and socket files are left behind.
        QVERIFY(QFile::exists(PrivateTemporaryDirectory::path() + QStringLiteral("/scrivo.lock")));

        auto next = startPrimary();
        QVERIFY(next);
        QCOMPARE(next->state(), QProcess::Running);
        // The new instance must have taken over the socket too: a third start has to reach it.
        auto another = startScrivo();
        expectToldAndExited(*another);
        expectCleanExit(*next, SIGTERM);
    }

    void unreadableStoreIsKeptAside()
    {
        const QString path = HistoryStore::defaultPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QByteArray garbage(4096, Qt::Uninitialized);
        // The fixed seed gives the same bytes in each run, so a failure can be repeated.
        QRandomGenerator generator(7);
        for (char &c : garbage)
            c = char(generator.bounded(256));
        {
            // The block closes the file, and so flushes it, before Scrivo starts.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }

        auto app = startPrimary();
        QVERIFY(app);
        expectCleanExit(*app, SIGTERM);
        const QString out = QString::fromUtf8(app->readAllStandardOutput());
        // \S+ ends at the first space, so the path must hold none.
        const auto match = QRegularExpression(QStringLiteral("It was moved to (\\S+) and")).match(out);
        QVERIFY2(match.hasMatch(), qPrintable(out));
        QFile aside(match.captured(1));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), garbage);
        QCOMPARE(RawStore(path).integrityProblems(), QStringList());
    }
};

SCRIVO_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
