/*
 * Starts the history-writer program fifty times on one store file and kills it with SIGKILL at a
 * random moment after its first reported save. The lines it managed to print are counted to work
 * out which titles must exist, and that set grows over all runs. After each kill the store is
 * opened normally, then checked directly for integrity, duplicates and lost titles.
 */
#include "Capture/AppSettings.h"
#include "History/HistoryStore.h"
#include "Platform/Defaults/UserDefaults.h"

#include "RawStore.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

// A save that was reported must survive the process being killed at any moment.
class HistoryCrashTest : public QObject
{
    Q_OBJECT

private slots:
    void reportedSavesSurviveSigkill()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scrivo/Dupelo.sqlite"));
        // Keep everything, so that every reported entry must be found.
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, 1'000'000);

        // The seed is printed so that the same sequence of delays can be used again after a
        // failure, though process timing will still vary.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill moments from seed %u", seed);
        QRandomGenerator random(seed);
        QSet<QString> reported;

        for (int run = 0; run < 50; ++run) {
            QProcess writer;
            writer.start(TestEnvironment::binaryPath(QStringLiteral("history-writer")),
                         {path, QStringLiteral("run%1").arg(run)});
            QVERIFY2(writer.waitForStarted(10000), qPrintable(writer.errorString()));
            // Waiting for the first line guarantees at least one reported save per run; the delay
            // that follows, below 0.2 seconds, then picks the moment of the kill.
            QTRY_VERIFY_WITH_TIMEOUT(writer.canReadLine(), 60000);
            QThread::usleep(random.bounded(200'000));
            QCOMPARE(::kill(pid_t(writer.processId()), SIGKILL), 0);
            QVERIFY(writer.waitForFinished(30000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            qint64 saved = 0;
            for (const QByteArray &line : lines) {
                if (line.isEmpty())
                    continue;
                // Each line must be whole: one cut off by the kill would fail here as well.
                QCOMPARE(line, QByteArray("Item saved successfully"));
                // Rebuilds the title from the run and the position of the line, counting from
                // zero, so the third line of run 4 stands for "run4-2". The writer has to number
                // its titles the same way.
                reported.insert(QStringLiteral("run%1-%2").arg(run).arg(saved++));
            }
            QVERIFY(saved > 0);

            {
                // The block closes this store before RawStore opens the file and before the next
                // writer starts.
                HistoryStore store(path);
                StdoutCapture out;
                QVERIFY(!store.load());
                // Nothing was found damaged or moved aside.
                QCOMPARE(out.lines(), QStringList());
            }
            RawStore raw(path);
            QCOMPARE(raw.integrityProblems(), QStringList());
            const QStringList titles = raw.titles();
            const QSet<QString> stored(titles.cbegin(), titles.cend());
            // The set drops repeated titles, so equal sizes mean no entry was written twice.
            QCOMPARE(qsizetype(stored.size()), titles.size());
            // Checked in one direction only: the file may hold one more title than was reported,
            // if the kill fell between the save and its line.
            for (const QString &title : std::as_const(reported))
                QVERIFY2(stored.contains(title), qPrintable(QStringLiteral("run %1 lost %2").arg(run).arg(title)));
        }
        const QStringList names = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
        QCOMPARE(names.filter(QStringLiteral(".broken-")), QStringList());
        qInfo("%lld saves reported across 50 kills", qint64(reported.size()));
    }
};

SCRIVO_TEST_MAIN(HistoryCrashTest)
#include "tst_historycrash.moc"
