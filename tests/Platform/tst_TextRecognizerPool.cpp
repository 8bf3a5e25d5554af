// The pool of recognition engines against the real engine: whole pages read
// in reading order, requests that run at once, engines that fail to load,
// and the release of the engines beyond the first.

#include "TestEnvironment.h"
#include "TestImages.h"

#include "Platform/Vision/TextRecognizerPool.h"

#include <QSet>

#include <atomic>
#include <mutex>
#include <thread>

using Level = TextRecognizer::Level;
using namespace std::chrono_literals;

namespace {

// Forty different lines, numbered so that a line out of place shows at once.
QStringList fortyLines()
{
    // Eight sentences, fewer than the forty lines asked for, so each comes up five times and the
    // number in front is what makes every line different.
    const QStringList sentences{
        QStringLiteral("Pack my box with five dozen liquor jugs."),
        QStringLiteral("The invoice is due at the end of the month."),
        QStringLiteral("Open the settings and choose a new folder."),
        QStringLiteral("Backups run every night at two o'clock."),
        QStringLiteral("Quick zephyrs blow, vexing daft Jim."),
        QStringLiteral("Press Enter to confirm or Escape to cancel."),
        QStringLiteral("The meeting moved to room B on Thursday."),
        QStringLiteral("Sphinx of black quartz, judge my vow."),
    };
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines.append(QStringLiteral("%1. %2").arg(i).arg(sentences.at((i * 3) % sentences.size())));
    return lines;
}

// The heading and both columns hold one string for each printed line, broken as on the image.
// Rewrapping a string changes both the picture and the expected text.
const QStringList heading{QStringLiteral("Release notes for version 2.4")};
const QStringList leftColumn{
    QStringLiteral("Captures of a whole window"),   QStringLiteral("are read much faster now:"),
    QStringLiteral("several engines share the"),    QStringLiteral("lines of one page and the"),
    QStringLiteral("text keeps the order of the"),  QStringLiteral("image, one column at a time,"),
    QStringLiteral("from left to right."),
};
const QStringList rightColumn{
    QStringLiteral("Engines that are not needed"), QStringLiteral("go after half a minute, so"),
    QStringLiteral("the idle program stays small."), QStringLiteral("The first engine is kept"),
    QStringLiteral("warm for the next capture,"),   QStringLiteral("and the others load while"),
    QStringLiteral("you pick the region."),
};

// Builds the text a result is compared with: one newline between lines and none after the last. An
// empty list gives an empty string.
QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// Starts the engine unless its index is in `failing`, which fails as
// missing language data does.
TextRecognizerPool::Loader failingFor(QSet<int> failing)
{
    // The set is captured by copy, because the pool calls the loader after failingFor has
    // returned. An empty optional means that the engine is ready; indexes count from 0.
    return [failing](TextRecognizer &engine, int index) -> std::optional<ScrivoError> {
        if (failing.contains(index))
            return TextRecognizer::makeError(TextRecognizer::invalidModel, QStringLiteral("engine %1 has no data").arg(index));
        return engine.start();
    };
}

}

// Each test builds its own pool, so the number of loaded engines and the idle time start afresh.
// What is expected is the text that was drawn into the test image, compared character by
// character.
class TestTextRecognizerPool : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, also after a failed one, so a hook set
    // in one cannot reach the next.
    void cleanup() { TextRecognizer::setRequestHookForTesting({}); }

    void pageOfFortyLinesInOrder_data()
    {
        // The expected text is the same for each row: neither the number of engines that share the
        // page nor its colours may change the result.
        QTest::addColumn<int>("engines");
        QTest::addColumn<bool>("dark");
        QTest::newRow("one engine") << 1 << false;
        QTest::newRow("three engines, dark") << 3 << true;
        QTest::newRow("as many as the machine allows") << TextRecognizerPool::defaultSize() << false;
    }
    void pageOfFortyLinesInOrder()
    {
        QFETCH(int, engines);
        QFETCH(bool, dark);
        TextRecognizerPool pool(engines);
        const QStringList lines = fortyLines();
        const TextRecognizer::Result result =
            pool.recognize(TestImages::text(lines, {QStringLiteral("DejaVu Sans"), 13, dark, 1}), Level::accurate);
        // The message can be evaluated even when the check passes, so the ternary keeps it from
        // reading an empty optional.
        QVERIFY2(!result.error, qPrintable(result.error ? result.error->localizedDescription : QString()));
        // One comparison of the whole text finds a line that is lost, doubled or moved, as well as
        // a misread character.
        QCOMPARE(result.text(), joined(lines));
    }

    // One column top to bottom, columns left to right, the heading first.
    void twoColumnsInReadingOrder_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("dark");
        QTest::newRow("sans") << QStringLiteral("DejaVu Sans") << false;
        QTest::newRow("serif, dark") << QStringLiteral("DejaVu Serif") << true;
    }
    void twoColumnsInReadingOrder()
    {
        QFETCH(QString, family);
        QFETCH(bool, dark);
        TextRecognizerPool pool(4);
        // The heading is passed apart from the columns, which are given in the order they are to
        // be read, left before right.
        const QImage page = TestImages::columns(heading, {leftColumn, rightColumn}, {family, 14, dark, 1});
        const TextRecognizer::Result result = pool.recognize(page, Level::accurate);
        QVERIFY(!result.error);
        // Fifteen lines: the heading, seven from the left, seven from the right. Reading straight
        // across the page would mix the columns and fail here, even with every word right.
        QCOMPARE(result.text(), joined(heading + leftColumn + rightColumn));
    }

    // Requests that run at once each get the lines of their own image, and
    // each line once.
    void requestsAtOnceKeepTheirOwnLines()
    {
        TextRecognizerPool pool(3);
        const QList<QStringList> texts{fortyLines().mid(0, 12), leftColumn, fortyLines().mid(20, 9), rightColumn};
        // The images are drawn before the threads start, which then just read them.
        QList<QImage> images;
        for (const QStringList &text : texts)
            images.append(TestImages::text(text, {QStringLiteral("DejaVu Sans"), 14, false, 1}));
        std::mutex mutex;
        QStringList mismatches;
        std::vector<std::thread> callers;
        for (qsizetype c = 0; c < texts.size(); ++c) {
            // The index c is copied, as it changes while the threads run. The rest is taken by
            // reference and stays alive until the joins below.
            callers.emplace_back([&, c] {
                for (int round = 0; round < 3; ++round) {
                    // Each caller moves on to the next text every round. Caller 3 reads texts 3, 0
                    // and 1, and in any round the four callers would take four different texts.
                    const qsizetype k = (c + round) % texts.size();
                    const QString text = pool.recognize(images.at(k), Level::accurate).text();
                    if (text != joined(texts.at(k))) {
                        // Mismatches are collected, not checked here: a failing Qt Test macro
                        // would return from this lambda alone and let the test go on.
                        std::lock_guard lock(mutex);
                        mismatches.append(text);
                    }
                }
            });
        }
        // The joins come before the check, so the list can be read without the mutex. They also
        // have to come before the vector goes, as destroying a thread that is still joinable ends
        // the program.
        for (std::thread &caller : callers)
            caller.join();
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("\n----\n"))));
    }

    // The engines that did load read the whole page; which ones failed does not matter.
    void enginesThatFailToLoadLeaveTheWorkToTheOthers_data()
    {
        // The indexes that fail in a pool of four. The rows cover a missing first engine and a
        // single engine left at the very end.
        QTest::addColumn<QList<int>>("failing");
        QTest::newRow("the first") << QList<int>{0};
        QTest::newRow("two of four") << QList<int>{1, 2};
        QTest::newRow("all but the last") << QList<int>{0, 1, 2};
    }
    void enginesThatFailToLoadLeaveTheWorkToTheOthers()
    {
        QFETCH(QList<int>, failing);
        TextRecognizerPool pool(4, TextRecognizerPool::defaultIdleRelease, failingFor(QSet<int>(failing.begin(), failing.end())));
        const QStringList lines = fortyLines().mid(0, 16);
        const TextRecognizer::Result result =
            pool.recognize(TestImages::text(lines, {QStringLiteral("DejaVu Serif"), 13, false, 1}), Level::accurate);
        QVERIFY2(!result.error, qPrintable(result.error ? result.error->localizedDescription : QString()));
        QCOMPARE(result.text(), joined(lines));
        // Four less the failed ones: 3, 2 and 1 for the three rows. The count is polled, so an
        // engine may finish loading after the page has been read.
        QTRY_COMPARE(pool.loadedEngineCount(), 4 - int(failing.size()));
    }

    // With no engine, the request fails with what the first engine said, and
    // a later request tries to load them again.
    void noEngineLoads()
    {
        // Atomic, so the loader may read it from another thread. It is declared before the pool
        // and so outlives it, which the capture by reference needs.
        std::atomic<bool> failing = true;
        TextRecognizerPool pool(3, TextRecognizerPool::defaultIdleRelease,
                                [&](TextRecognizer &engine, int index) -> std::optional<ScrivoError> {
                                    if (failing)
                                        return TextRecognizer::makeError(TextRecognizer::invalidModel,
                                                                         QStringLiteral("engine %1 has no data").arg(index));
                                    return engine.start();
                                });
        const QImage image = TestImages::text(leftColumn);
        const TextRecognizer::Result failed = pool.recognize(image, Level::accurate);
        QVERIFY(failed.error);
        QCOMPARE(failed.error->code, qint64(TextRecognizer::invalidModel));
        // All three engines fail, each with its own index in the message, so this text shows which
        // error was passed on.
        QCOMPARE(failed.error->localizedDescription, QStringLiteral("engine 0 has no data"));
        QVERIFY(failed.lines.isEmpty());
        failing = false;
        // The same pool is used again: an earlier failure must not be kept as the final answer for
        // its engines.
        QCOMPARE(pool.recognize(image, Level::accurate).text(), joined(leftColumn));
    }

    // The others load before the first request, and go after a spell
    // without one; the first stays.
    void enginesBeyondTheFirstLoadAheadAndGoWhenIdle()
    {
        TextRecognizerPool pool(3, 4s);
        // Building the pool loads nothing; the engines come with warmUp() or a request.
        QCOMPARE(pool.loadedEngineCount(), 0);
        pool.warmUp();
        // All three have to be seen loaded at one time, so this wait is no longer than the pool's
        // idle time of four seconds. The next wait is far longer, to give the release time to
        // happen, and ends at exactly one engine.
        QTRY_COMPARE_WITH_TIMEOUT(pool.loadedEngineCount(), 3, 4000);
        QTRY_COMPARE_WITH_TIMEOUT(pool.loadedEngineCount(), 1, 30000);
        // Released engines come back for the next request.
        QCOMPARE(pool.recognize(TestImages::text(rightColumn), Level::accurate).text(), joined(rightColumn));
    }

    void blankAndBrokenImages()
    {
        TextRecognizerPool pool(2);
        // An image without text is no error: it gives an empty result, on a light and on a dark
        // ground.
        for (const QColor &colour : {QColor(Qt::white), QColor(0x1e, 0x1e, 0x1e)}) {
            const TextRecognizer::Result blank = pool.recognize(TestImages::blank({400, 120}, colour), Level::accurate);
            QVERIFY(!blank.error);
            QCOMPARE(blank.text(), QString());
        }
        // A null image, unlike a blank one, cannot be read at all and must be reported as an
        // error.
        const TextRecognizer::Result broken = pool.recognize(QImage(), Level::accurate);
        QVERIFY(broken.error);
        QCOMPARE(broken.error->code, qint64(TextRecognizer::invalidImage));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header; it has to come after the class.
SCRIVO_TEST_MAIN(TestTextRecognizerPool)
#include "tst_TextRecognizerPool.moc"
