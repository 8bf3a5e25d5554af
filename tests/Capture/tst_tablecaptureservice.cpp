#include "Capture/TableCaptureService.h"
#include "Capture/VisionWorkCoordinator.h"
#include "Capture/VisionWorkLease.h"
#include "Platform/Vision/TextRecognizer.h"

#include "TestEnvironment.h"
#include "VisionEngine.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <mutex>

using Tables = QList<RecognizedTable>;
using Lines = QList<TextRecognizer::Line>;
using OptionalError = std::optional<ScrivoError>;
// QTest stores column values through Qt's meta-type system, so the types used in addColumn and
// QFETCH are declared here first.
Q_DECLARE_METATYPE(Tables)
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(OptionalError)
Q_DECLARE_METATYPE(ScrivoTable)

namespace {
// Uses the recognizer's own error domain, so stagesCombine can tell an engine error passed through
// unchanged from one the service made itself.
ScrivoError engineError(int code, const QString &text)
{
    return {TextRecognizer::errorDomain(), code, text};
}

RecognizedTable oneTable(QList<QList<RecognizedTableCell>> rows)
{
    return RecognizedTable{std::move(rows), 0};
}

// Two runs of text on each of two lines of a 100 x 100 image.
Lines twoByTwo()
{
    // The words cover x 10 to 30 and 70 to 90, leaving a gap of 40 inside the line's box. The
    // lines lie at y 20 to 30 and 60 to 70. From this the fallback is expected to build the grid
    // a, b over c, d.
    auto line = [](const QString &a, const QString &b, int y) {
        TextRecognizer::Line l;
        l.text = a + QLatin1Char(' ') + b;
        l.box = QRectF(10, y, 80, 10);
        l.words = {{a, QRectF(10, y, 20, 10), 90}, {b, QRectF(70, y, 20, 10), 90}};
        return l;
    };
    return {line("a", "b", 20), line("c", "d", 60)};
}

ScrivoTable cells(QList<QList<ScrivoTableCell>> rows)
{
    return ScrivoTable{std::move(rows)};
}

// Qt calls a message handler on the thread that logs, so the list is locked for writing here and
// for reading in the tests.
std::mutex logMutex;
QStringList tableLog;
QtMessageHandler previousHandler = nullptr;
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the table recognition category is kept, so other log output cannot disturb the
    // comparisons.
    if (context.category && QByteArray(context.category) == "com.halvern.scrivo.TableRecognition") {
        std::lock_guard lock(logMutex);
        tableLog.append(message);
    }
    // The lock ends with the block above, so the earlier handler runs without it. Passing every
    // message on keeps the normal test output intact.
    if (previousHandler)
        previousHandler(type, context, message);
}

// A stand-in engine that records what it was given.
struct FakeEngine {
    bool available = true;
    TableStructureRecognizer::Result document;
    TextRecognizer::Result text;
    // The counters are atomic so that they are sound on whatever thread a stage runs. The sizes
    // and the key are plain members, and the tests read them only once the answer has arrived.
    std::atomic_int documentCalls = 0;
    std::atomic_int textCalls = 0;
    QSize documentSize, textSize;
    qint64 documentKey = 0;

    // The functions hold a pointer to this object, so it must outlive the service. The tests
    // declare the fake before the service, which destroys them in the right order.
    TableCaptureService::Engine engine()
    {
        return {
            [this] { return available; },
            [this](const QImage &image, TableCaptureService::Deadline) {
                ++documentCalls;
                documentSize = image.size();
                // Copies of a QImage that share their pixels share this key, while a scaled or
                // converted image gets another.
                documentKey = image.cacheKey();
                return document;
            },
            [this](const QImage &image, TableCaptureService::Deadline) {
                ++textCalls;
                textSize = image.size();
                // Works on a copy, so the prepared result stays as the test set it. The size is
                // that of the image actually received, to go with the line boxes.
                TextRecognizer::Result r = text;
                r.imageSize = image.size();
                return r;
            },
            {},
        };
    }
};

// Counts the answers as well as keeping the last one, because a second answer would otherwise just
// overwrite the first unnoticed.
struct Capture {
    int calls = 0;
    std::optional<TableCaptureService::Outcome> outcome;
};

// The callback refers to the caller's result, which must therefore live until the answer has come.
void capture(TableCaptureService &service, const QImage &image, Capture &result)
{
    service.captureTable(image, [&result](const TableCaptureService::Outcome &outcome) {
        // A failed QVERIFY returns from the lambda only. An answer on the wrong thread is thus not
        // counted, and the waiting test runs into its timeout as well.
        QVERIFY(QThread::currentThread() == qApp->thread());
        ++result.calls;
        result.outcome = outcome;
    });
}

// A capture of a white 100 x 100 image that waits for its one answer.
bool captureWhite(TableCaptureService &service, Capture &result)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    capture(service, image, result);
    // Waiting this way keeps the event loop running, which an answer posted to the main thread
    // needs. False means that none came within 10 seconds.
    return QTest::qWaitFor([&] { return result.calls > 0; }, 10000);
}

}

// TableCaptureService with a stand-in engine: the checks before the lease,
// the one scaling step, and how the outcomes of the two stages combine.
class TableCaptureServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed once, before the first test, and kept for the whole run, so tests that read
        // the log clear it first.
        previousHandler = qInstallMessageHandler(recordLog);
    }

    void stagesCombine_data()
    {
        QTest::addColumn<Tables>("document");
        QTest::addColumn<OptionalError>("documentError");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<OptionalError>("textError");
        QTest::addColumn<bool>("fallbackRuns");
        QTest::addColumn<bool>("noTableLogged");
        QTest::addColumn<ScrivoTable>("table");   // empty: an error
        // -1 marks a row that expects a table. In the other rows the table column is empty and is
        // not compared.
        QTest::addColumn<int>("errorCase");
        QTest::addColumn<QString>("message");

        const OptionalError none;
        const ScrivoTable noTable;
        const ScrivoTable fallbackTable = cells({{{"a"}, {"b"}}, {{"c"}, {"d"}}});
        const ScrivoError structuredFailure = engineError(TextRecognizer::operationFailed, "structured broke");
        const ScrivoError fastFailure = engineError(TextRecognizer::internalError, "fast broke");

        // The text lines are supplied although the fallback must not run: a wrong fallback would
        // show up as a 2 x 2 grid.
        QTest::newRow("one cell is a table, no fallback")
            << Tables{oneTable({{{"only", 0, 0, 0, 0}}})} << none << twoByTwo() << none << false << false
            << cells({{{"only"}}}) << -1 << QString();
        // Ranges include both ends, so a span is last - first + 1: rows 2 to 3 give 2, and columns
        // 2 to 4 give 3. The row without cells is kept.
        QTest::newRow("row range 2 to 3 is a row span of 2")
            << Tables{oneTable({{{"top", 0, 0, 0, 0}, {"tall", 2, 3, 1, 1}, {"wide", 0, 0, 2, 4}}, {}})} << none
            << Lines{} << none << false << false
            << cells({{{"top", 1, 1}, {"tall", 2, 1}, {"wide", 1, 3}}, {}}) << -1 << QString();
        QTest::newRow("only the first table counts")
            << Tables{oneTable({{{"first", 0, 0, 0, 0}}}), oneTable({{{"second", 0, 0, 0, 0}}})} << none << Lines{}
            << none << false << false << cells({{{"first"}}}) << -1 << QString();
        QTest::newRow("no table, fallback grid") << Tables{} << none << twoByTwo() << none << true << true
                                                 << fallbackTable << -1 << QString();
        // A table without rows is treated like no table at all, log line included.
        QTest::newRow("table without rows, fallback grid") << Tables{oneTable({})} << none << twoByTwo() << none
                                                           << true << true << fallbackTable << -1 << QString();
        // The fallback runs after an engine error too, but the "did not produce a table" line
        // belongs to a structured stage that ended without an error.
        QTest::newRow("structured engine fails, fallback grid")
            << Tables{} << OptionalError(structuredFailure) << twoByTwo() << none << true << false << fallbackTable
            << -1 << QString();
        QTest::newRow("no table anywhere") << Tables{} << none << Lines{} << none << true << true << noTable
                                           << int(TableCaptureError::noTableDetected)
                                           << QStringLiteral("No table was detected in the selected area.");
        // Once the fallback has run cleanly and found nothing, the answer is "no table" and the
        // earlier engine error is not reported.
        QTest::newRow("structured engine fails, fallback's no table passes through")
            << Tables{} << OptionalError(structuredFailure) << Lines{} << none << true << false << noTable
            << int(TableCaptureError::noTableDetected) << QStringLiteral("No table was detected in the selected area.");
        // With two failures the message comes from the fast stage. The structured error stays
        // available through accurateError().
        QTest::newRow("both stages fail") << Tables{} << OptionalError(structuredFailure) << Lines{}
                                          << OptionalError(fastFailure) << true << false << noTable
                                          << int(TableCaptureError::recognitionFailed) << QStringLiteral("fast broke");
        QTest::newRow("no table, then the fallback fails")
            << Tables{} << none << Lines{} << OptionalError(fastFailure) << true << true << noTable
            << int(TableCaptureError::recognitionFailed) << QStringLiteral("fast broke");
    }

    void stagesCombine()
    {
        QFETCH(Tables, document);
        QFETCH(OptionalError, documentError);
        QFETCH(Lines, lines);
        QFETCH(OptionalError, textError);
        QFETCH(bool, fallbackRuns);
        QFETCH(bool, noTableLogged);
        QFETCH(ScrivoTable, table);
        QFETCH(int, errorCase);
        QFETCH(QString, message);

        FakeEngine fake;
        fake.document = {document, documentError};
        fake.text.lines = lines;
        fake.text.error = textError;
        TableCaptureService service(fake.engine());
        {
            // The block releases the lock before the capture starts. The mutex is not recursive,
            // so recordLog would hang if it logged on this thread while the lock was held.
            std::lock_guard lock(logMutex);
            tableLog.clear();
        }
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        Capture result;
        capture(service, image, result);
        QTRY_COMPARE_WITH_TIMEOUT(result.calls, 1, 10000);
        QVERIFY(VisionEngine::isFree());
        // Checked again after the wait, as QTRY_COMPARE above has already seen the first answer.
        QCOMPARE(result.calls, 1);
        QCOMPARE(fake.documentCalls.load(), 1);
        QCOMPARE(fake.textCalls.load(), fallbackRuns ? 1 : 0);

        QStringList log;
        {
            // Takes a copy under the lock, so the comparisons below work without it.
            std::lock_guard lock(logMutex);
            log = tableLog;
        }
        QCOMPARE(log.contains("Structured table recognition did not produce a table; using text fallback"),
                 noTableLogged);
        QCOMPARE(log.contains("Starting fast table text fallback"), fallbackRuns);
        QCOMPARE(log.contains("Finished fast table text fallback"), fallbackRuns);
        // The "Finished" line stands for a structured stage without an error, whether or not it
        // found a table.
        QCOMPARE(log.contains("Finished structured table recognition"), !documentError.has_value());

        if (errorCase < 0) {
            QVERIFY(std::holds_alternative<ScrivoTable>(*result.outcome));
            QCOMPARE(std::get<ScrivoTable>(*result.outcome), table);
            // Rows that expect a table end here; the rest checks errors only.
            return;
        }
        QVERIFY(std::holds_alternative<TableCaptureError>(*result.outcome));
        const TableCaptureError &error = std::get<TableCaptureError>(*result.outcome);
        QCOMPARE(int(error.errorCase()), errorCase);
        QCOMPARE(error.message(), message);
        if (error.errorCase() == TableCaptureError::recognitionFailed) {
            // If the structured stage ended cleanly but empty, there is no engine error to hand
            // on, and a "no table" error takes its place. The row where only the fallback fails
            // takes this path.
            const ScrivoError accurate = documentError ? *documentError : TableCaptureError(TableCaptureError::noTableDetected).asError();
            QCOMPARE(error.accurateError()->localizedDescription, accurate.localizedDescription);
            QCOMPARE(error.accurateError()->domain, accurate.domain);
            QCOMPARE(error.fastError()->code, textError->code);
        }
    }

    void checksBeforeTheLease_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("nullImage");
        QTest::addColumn<int>("errorCase");
        // The image is valid here, so the availability check alone can cause the error. The next
        // row turns this round, with a working engine and a null image.
        QTest::newRow("engine or language data missing") << false << false << int(TableCaptureError::unsupportedOperatingSystem);
        QTest::newRow("no bitmap") << true << true << int(TableCaptureError::invalidImage);
    }

    void checksBeforeTheLease()
    {
        QFETCH(bool, available);
        QFETCH(bool, nullImage);
        QFETCH(int, errorCase);

        // Held by someone else: a check that took the lease would wait forever.
        std::shared_ptr<VisionWorkLease> held;
        VisionWorkCoordinator::shared().acquire(VisionWorkCoordinator::WorkKind::text,
                                                [&held](std::shared_ptr<VisionWorkLease> lease) { held = lease; });
        // The lease may be granted after acquire() has returned, so the test waits until it really
        // holds it before starting the capture.
        QTRY_VERIFY(held != nullptr);

        FakeEngine fake;
        fake.available = available;
        TableCaptureService service(fake.engine());
        QImage image;
        if (!nullImage) {
            image = QImage(50, 50, QImage::Format_RGB32);
            image.fill(Qt::white);
        }
        Capture result;
        capture(service, image, result);
        QTRY_COMPARE_WITH_TIMEOUT(result.calls, 1, 10000);
        QCOMPARE(int(std::get<TableCaptureError>(*result.outcome).errorCase()), errorCase);
        // Neither check may reach the engine, even by way of the structured stage.
        QCOMPARE(fake.documentCalls.load(), 0);
        // The message has to name the package the user needs to install.
        if (!available)
            QVERIFY(std::get<TableCaptureError>(*result.outcome).message().contains("tesseract-ocr"));
        // Gives the lease back by hand, since later tests need the engine.
        held->markOperationReturned();
        QVERIFY(VisionEngine::isFree());
    }

    void oneScalingStep_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("scaled");
        // Two limits apply, 6000 per side and 16,000,000 pixels, and the smaller factor wins. The
        // width gives 6000 / 7000 = 0.857, the 21,000,000 pixels give sqrt(16 / 21) = 0.873, so
        // 0.857 is used and 3000 becomes 2571.
        QTest::newRow("7000 x 3000: by the width") << QSize(7000, 3000) << QSize(6000, 2571);
        // 16,004,000 pixels is just over the limit. The factor is about 0.999875, which gives
        // 4000.49 x 3999.50; both sides are cut down, not rounded, hence 3999.
        QTest::newRow("4001 x 4000: by the pixel count") << QSize(4001, 4000) << QSize(4000, 3999);
        // 10 * 6000 / 6001 is 9.998 and is cut to 9.
        QTest::newRow("6001 x 10") << QSize(6001, 10) << QSize(6000, 9);
        // Exactly 16,000,000 pixels is still allowed.
        QTest::newRow("4000 x 4000: within, as it is") << QSize(4000, 4000) << QSize(4000, 4000);
    }

    void oneScalingStep()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, scaled);

        FakeEngine fake;   // no table from either stage, so both see the image
        TableCaptureService service(fake.engine());
        // One byte per pixel keeps these large images at about 21 MB or less.
        QImage image(size, QImage::Format_Grayscale8);
        image.fill(255);
        Capture result;
        capture(service, image, result);
        QTRY_COMPARE_WITH_TIMEOUT(result.calls, 1, 30000);
        // Both stages must see the same size, so scaling happens once and is not repeated for the
        // fallback.
        QCOMPARE(fake.documentSize, scaled);
        QCOMPARE(fake.textSize, scaled);
        // An image within the limits must reach the engine with its pixels shared, neither copied
        // nor converted.
        if (scaled == size)
            QCOMPARE(fake.documentKey, image.cacheKey());
        QVERIFY(VisionEngine::isFree());
    }

    // A stage that throws, whatever it throws, still ends the capture with
    // one answer and gives the engine back.
    void throwingStagesAnswerOnce_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("standardException");
        QTest::addColumn<int>("errorCase");
        for (bool standard : {true, false}) {
            const char *kind = standard ? "std::exception" : "anything else";
            // A check that throws counts as a failed recognition, not as a missing engine.
            QTest::addRow("availability check throws %s", kind) << "available" << standard << int(TableCaptureError::recognitionFailed);
            // A throwing structured stage is handled like one that returns an error: the fallback
            // still runs, and its empty result decides.
            QTest::addRow("structured stage throws %s, fallback finds nothing", kind) << "document" << standard << int(TableCaptureError::noTableDetected);
            QTest::addRow("fallback throws %s", kind) << "text" << standard << int(TableCaptureError::recognitionFailed);
            QTest::addRow("both stages throw %s", kind) << "both" << standard << int(TableCaptureError::recognitionFailed);
        }
    }

    void throwingStagesAnswerOnce()
    {
        QFETCH(QString, stage);
        QFETCH(bool, standardException);
        QFETCH(int, errorCase);

        const auto fail = [standardException] {
            if (standardException)
                throw std::runtime_error("broken grid");
            // An int does not derive from std::exception, so a handler for that type alone would
            // let it through.
            throw 42;
        };
        FakeEngine fake;
        // Only the functions named by the row are replaced below. The others still lead to the
        // fake, which is available and finds nothing.
        TableCaptureService::Engine engine = fake.engine();
        // The return after fail() is never reached; it only satisfies the declared return type.
        if (stage == "available")
            engine.isAvailable = [fail]() -> bool { fail(); return true; };
        if (stage == "document" || stage == "both")
            engine.recognizeDocument = [fail](const QImage &, TableCaptureService::Deadline) -> TableStructureRecognizer::Result {
                fail();
                return {};
            };
        if (stage == "text" || stage == "both")
            engine.recognizeFastText = [fail](const QImage &, TableCaptureService::Deadline) -> TextRecognizer::Result {
                fail();
                return {};
            };
        TableCaptureService service(engine);
        Capture result;
        QVERIFY(captureWhite(service, result));
        QVERIFY(VisionEngine::isFree());
        QCOMPARE(result.calls, 1);
        const TableCaptureError &error = std::get<TableCaptureError>(*result.outcome);
        QCOMPARE(int(error.errorCase()), errorCase);
        // The text of a standard exception must reach the message. A thrown int carries no text to
        // look for.
        if (standardException && error.errorCase() == TableCaptureError::recognitionFailed)
            QVERIFY2(error.message().contains("broken grid"), qPrintable(error.message()));
    }

    // The stages get one deadline, the budget after the engine was granted;
    // a capture out of time finds no table and reads no further. The stand-in
    // engine runs out of time by waiting for the deadline, as the real one
    // stops at it, so nothing here races the clock.
    void boundedByTheBudget_data()
    {
        QTest::addColumn<QString>("outOfTime");
        QTest::addColumn<int>("budgetMs");
        QTest::addColumn<bool>("fallbackRuns");
        QTest::newRow("structured engine stopped at the deadline") << "engine" << 50 << false;
        // Unlike the row above, the stage returns an empty result without an error, yet the
        // elapsed deadline alone must keep the fallback from starting.
        QTest::newRow("structured stage found nothing by the deadline") << "nothing" << 50 << false;
        // The structured stage answers at once, well within a second.
        QTest::newRow("fallback engine stopped at the deadline") << "fallback" << 1000 << true;
    }

    void boundedByTheBudget()
    {
        QFETCH(QString, outOfTime);
        QFETCH(int, budgetMs);
        QFETCH(bool, fallbackRuns);

        const auto cancelled = TextRecognizer::makeError(TextRecognizer::requestCancelled, "took too long");
        std::optional<TableCaptureService::Deadline> documentDeadline, textDeadline;
        std::atomic_int textCalls = 0;
        TableCaptureService::Engine engine{
            [] { return true; },
            [&](const QImage &, TableCaptureService::Deadline deadline) {
                documentDeadline = deadline;
                // Returning at once leaves nearly the whole 1000 ms, so the service still has time
                // to start the fallback.
                if (outOfTime == "fallback")
                    return TableStructureRecognizer::Result{};
                // Sleeping until the deadline itself, not for a fixed time, makes sure it has
                // passed when the stage returns.
                std::this_thread::sleep_until(deadline);
                if (outOfTime == "nothing")
                    return TableStructureRecognizer::Result{};
                return TableStructureRecognizer::Result{{}, cancelled};
            },
            [&](const QImage &, TableCaptureService::Deadline deadline) {
                ++textCalls;
                textDeadline = deadline;
                std::this_thread::sleep_until(deadline);
                TextRecognizer::Result result;
                result.error = cancelled;
                return result;
            },
            {},
        };
        const std::chrono::milliseconds budget(budgetMs);
        // Taken before the service exists, so the engine cannot have been granted earlier and the
        // deadline cannot lie before this time plus the budget.
        const auto before = std::chrono::steady_clock::now();
        TableCaptureService service(engine, budget);
        {
            std::lock_guard lock(logMutex);
            tableLog.clear();
        }
        Capture result;
        QVERIFY(captureWhite(service, result));
        const auto after = std::chrono::steady_clock::now();
        QVERIFY(VisionEngine::isFree());
        QCOMPARE(result.calls, 1);
        QVERIFY(documentDeadline.has_value());
        QVERIFY(*documentDeadline >= before + budget);
        // The stage that ran out of time slept until the deadline, so it must have passed by the
        // time the answer is here.
        QVERIFY(*documentDeadline <= after);
        QCOMPARE(textCalls.load(), fallbackRuns ? 1 : 0);
        // The fallback gets what is left of the same budget, not a new one.
        if (fallbackRuns)
            QCOMPARE(*textDeadline, *documentDeadline);
        {
            std::lock_guard lock(logMutex);
            QCOMPARE(tableLog.contains("Starting fast table text fallback"), fallbackRuns);
        }
        // Running out of time is reported as "no table", even when the engine itself returned a
        // cancellation error.
        QCOMPARE(std::get<TableCaptureError>(*result.outcome).errorCase(), TableCaptureError::noTableDetected);
        // Puts a ceiling of two seconds on the budget used when none is passed in.
        QVERIFY(TableCaptureService::defaultEngineBudget <= std::chrono::milliseconds(2000));
    }

    void scaledSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("scaled");
        // 20,000,000 pixels give the factor sqrt(16 / 20) = 0.8944, so the sides become 4472.1 and
        // 3577.7, both cut down.
        QTest::newRow("5000 x 4000") << QSize(5000, 4000) << QSize(4472, 3577);
        QTest::newRow("6000 x 2666") << QSize(6000, 2666) << QSize(6000, 2666);
        // The pixel count is exactly at its limit, so the width alone sets the factor 0.75.
        QTest::newRow("8000 x 2000") << QSize(8000, 2000) << QSize(6000, 1500);
        // The height would be cut to 0, which is no valid image, so a side is kept at 1 at least.
        QTest::newRow("13000 x 1") << QSize(13000, 1) << QSize(6000, 1);
    }

    void scaledSizes()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, scaled);
        // Calls the size calculation directly, so no large image has to be created.
        QCOMPARE(TableCaptureService::scaledSize(size), scaled);
    }
};

SCRIVO_TEST_MAIN(TableCaptureServiceTest)
#include "tst_tablecaptureservice.moc"
