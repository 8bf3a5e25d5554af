// Capture Text from the picked image to the one answer, against the real engine.

#include "LogRecorder.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include "Capture/AppSettings.h"
#include "Capture/DVRecognizeText.h"
#include "Capture/VisionWorkCoordinator.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Permission/ScreenCaptureAccess.h"
#include "Platform/Vision/TextRecognizer.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>
#include <stdexcept>

using Error = DVRecognizeText::TextRecognitionError;
using Level = TextRecognizer::Level;

namespace {

// What one request reported back. Tests hold it by shared_ptr together with the completion, so a
// late answer still has somewhere to write after a failed check has left the test function.
struct Outcome {
    int answers = 0;
    std::optional<QString> text;
    std::optional<Error> error;
    bool onMainThread = false;
    QStringList events;
};

DVRecognizeText::Completion recordInto(const std::shared_ptr<Outcome> &outcome)
{
    return [outcome](std::optional<QString> text, std::optional<Error> error) {
        // Counted rather than flagged, so that a second answer can be told from the first.
        ++outcome->answers;
        outcome->text = std::move(text);
        outcome->error = std::move(error);
        outcome->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        outcome->events.append(QStringLiteral("answer"));
    };
}

const QStringList sample{
    QStringLiteral("Meeting moved to Thursday, 14:30 in room B-204."),
    QStringLiteral("Please bring the signed forms (3 copies)."),
};

// Requests that ran, as the engine saw them.
struct EngineRequests {
    std::mutex mutex;
    QList<Level> levels;
    QList<QSize> sizes;

    // Both lists grow under one lock, so the same index in levels and sizes belongs to the same
    // request. The lock lets the request hook run on another thread than the test.
    void record(Level level, const QImage &image)
    {
        std::lock_guard lock(mutex);
        levels.append(level);
        sizes.append(image.size());
    }
    QList<Level> seenLevels()
    {
        std::lock_guard lock(mutex);
        return levels;
    }
};

// Leaves out the messages about queueing, acquiring and releasing, so tests can compare the order
// of stages alone.
QStringList stageLog(const LogRecorder &log)
{
    QStringList stages;
    for (const QString &message : log.messages()) {
        if (message.startsWith(QStringLiteral("Starting")) || message.startsWith(QStringLiteral("Finished")))
            stages.append(message);
    }
    return stages;
}

}

class TestDVRecognizeText : public QObject
{
    Q_OBJECT

private slots:
    // Puts a shell script in place of the real picker. Its loop over the arguments leaves the last
    // one in "out"; each call is appended to a log, and an environment variable chooses between
    // copying a picture, cancelling with status 1, failing with status 3 and an error text, or
    // writing a file that is no image.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_tool = m_folder.filePath(QStringLiteral("picker"));
        QFile tool(m_tool);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        // The region picker's command line and outcomes: the last argument is the output file.
        tool.write(R"(#!/bin/sh
for out; do :; done
echo "$@" >> "$SCRIVO_TEST_PICKER_LOG"
case "$SCRIVO_TEST_PICKER_MODE" in
  image) cp "$SCRIVO_TEST_PICKER_IMAGE" "$out" ;;
  cancel) exit 1 ;;
  fail) echo "picker crashed" >&2; exit 3 ;;
  garbage) printf 'not a picture' > "$out" ;;
esac
)");
        tool.close();
        // A newly created file is not executable, so without this the script could not be started
        // as the picker.
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("SCRIVO_SCREENCAPTURE", m_tool.toLocal8Bit());
        qputenv("SCRIVO_TEST_PICKER_LOG", m_folder.filePath(QStringLiteral("picker.log")).toLocal8Bit());
    }

    // Runs after each test function and each data row, also when a check failed halfway. The hooks
    // are static and capture locals of the test by reference, so one left in place would touch
    // dead objects in the next test.
    void cleanup()
    {
        TextRecognizer::setRequestHookForTesting({});
        ScreenCaptureAccess::setOverrideForTesting({});
        UserDefaults::standard().remove(AppSettings::Keys::isQRDetectionEnabled);
        // Without this, the first capture in captureWithoutScreenAccess() could find the request
        // already made and report permissionDenied instead of the prompt.
        UserDefaults::standard().remove(ScreenRecordPermissionService::requestedFlagKey);
        // Every path gives the engine back.
        QTRY_COMPARE(VisionWorkCoordinator::shared().activeID(), std::nullopt);
    }

    void readsDrawnText_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("dark");
        // Six sizes in two themes make twelve rows.
        for (int size = 11; size <= 16; ++size) {
            QTest::addRow("%d px light", size) << size << false;
            QTest::addRow("%d px dark", size) << size << true;
        }
    }
    void readsDrawnText()
    {
        QFETCH(int, pixelSize);
        QFETCH(bool, dark);
        // The font alternates with the size: Sans at 11, 13 and 15 px, Serif at 12, 14 and 16 px.
        // Both fonts are covered in both themes without doubling the rows.
        const QString family = pixelSize % 2 ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Serif");
        const auto outcome = recognize(TestImages::text(sample, {family, pixelSize, dark, 1}));
        QVERIFY2(!outcome->error, qPrintable(outcome->error ? outcome->error->message() : QString()));
        QCOMPARE(outcome->text, sample.join(QLatin1Char('\n')));
        QVERIFY(outcome->onMainThread);
        expectNoSecondAnswer(outcome);
    }

    // Two captures at once: the coordinator grants the engines to one at a
    // time, and each answer holds the lines of its own image only.
    void capturesAtOnceAreServedOneAfterTheOther()
    {
        QStringList page;
        for (int i = 1; i <= 24; ++i)
            page.append(QStringLiteral("%1. Report %2 was filed on the %1th and closed.").arg(i).arg(100 + i));
        // Installed before the requests are made, so that the first lease message is not missed.
        LogRecorder log({QStringLiteral("com.halvern.scrivo.VisionWork"), QStringLiteral("com.halvern.scrivo.TextRecognition")});
        const auto first = std::make_shared<Outcome>();
        const auto second = std::make_shared<Outcome>();
        QStringList answered;
        DVRecognizeText::shared().recognize(TestImages::text(page, {QStringLiteral("DejaVu Sans"), 13, false, 1}),
                                            [&, record = recordInto(first)](auto text, auto error) {
                                                answered.append(QStringLiteral("first"));
                                                record(text, error);
                                            });
        // Made without returning to the event loop, so the second request is in before any answer
        // to the first can be handled here.
        DVRecognizeText::shared().recognize(TestImages::text(sample, {QStringLiteral("DejaVu Serif"), 14, true, 1}),
                                            [&, record = recordInto(second)](auto text, auto error) {
                                                answered.append(QStringLiteral("second"));
                                                record(text, error);
                                            });
        QTRY_VERIFY_WITH_TIMEOUT(first->answers > 0 && second->answers > 0, 60000);
        QCOMPARE(first->text, page.join(QLatin1Char('\n')));
        QCOMPARE(second->text, sample.join(QLatin1Char('\n')));
        QCOMPARE(answered, (QStringList{"first", "second"}));
        // An answer may arrive before the engine is given back, so this waits for the release
        // before the log is read; otherwise the last message could be missing.
        QTRY_COMPARE(VisionWorkCoordinator::shared().activeID(), std::nullopt);

        // The second waited for the engines and got them only once the first had given them back.
        QStringList messages = log.messages();
        // Taken out and counted separately, because the second request may be queued before or
        // after the first one logs its start. The remaining messages have a fixed order.
        QCOMPARE(messages.removeAll(QStringLiteral("Queued text recognition")), 1);
        QCOMPARE(messages, (QStringList{"Acquired Vision for text recognition", "Starting accurate text recognition",
                                        "Finished accurate text recognition", "Handing Vision to queued text recognition",
                                        "Starting accurate text recognition", "Finished accurate text recognition",
                                        "Released Vision; queue is empty"}));
        expectNoSecondAnswer(first);
        expectNoSecondAnswer(second);
    }

    void blankRegionGivesEmptyText()
    {
        const auto outcome = recognize(TestImages::blank({500, 160}));
        QVERIFY(!outcome->error);
        // An empty region is a success: the text is present but empty, which differs from having
        // no text at all.
        QVERIFY(outcome->text);
        QCOMPARE(*outcome->text, QString());
    }

    void qrCodesReplaceRecognition()
    {
        QImage image(760, 320, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawImage(10, 10, TestImages::qrCode(QStringLiteral("WIFI:S:Office;T:WPA;P:s3cret;;")));
        painter.drawImage(420, 30, TestImages::qrCode(QStringLiteral("https://example.org/menu")));
        painter.end();
        LogRecorder log({QStringLiteral("com.halvern.scrivo.VisionWork"), QStringLiteral("com.halvern.scrivo.TextRecognition")});
        EngineRequests requests;
        // Returning no error lets the request go on to the engine, so this hook only observes.
        TextRecognizer::setRequestHookForTesting([&](Level level, const QImage &image) {
            requests.record(level, image);
            return std::optional<ScrivoError>();
        });

        const auto outcome = recognize(image);
        QVERIFY(!outcome->error);
        // The order in which the two codes are found is not fixed, so both orders are accepted,
        // joined by a space.
        QVERIFY2(outcome->text == "WIFI:S:Office;T:WPA;P:s3cret;; https://example.org/menu"
                     || outcome->text == "https://example.org/menu WIFI:S:Office;T:WPA;P:s3cret;;",
                 qPrintable(outcome->text.value_or(QString())));
        QVERIFY(requests.seenLevels().isEmpty());
        // No lease was taken and no request started.
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join(QLatin1Char('|'))));

        // With detection off the same kind of region is read as text.
        UserDefaults::standard().setBool(AppSettings::Keys::isQRDetectionEnabled, false);
        const QStringList caption{QStringLiteral("Scan to join the office network")};
        QImage labelled(760, 300, QImage::Format_RGB32);
        labelled.fill(Qt::white);
        QPainter labeller(&labelled);
        labeller.drawImage(0, 0, TestImages::text(caption, {QStringLiteral("DejaVu Sans"), 14, false, 1}));
        labeller.drawImage(500, 40, TestImages::qrCode(QStringLiteral("WIFI:S:Office;T:WPA;P:s3cret;;"), 3));
        labeller.end();
        const auto read = recognize(labelled);
        QVERIFY(!read->error);
        // Only containment is asked for, since the engine may also make stray characters out of
        // the QR pattern.
        QVERIFY2(read->text->contains(caption.first()), qPrintable(*read->text));
        // The list was still empty after the first half, so this single entry comes from the
        // second recognition.
        QCOMPARE(requests.seenLevels(), QList<Level>{Level::accurate});
        // Left until both recognitions are done, because expectNoSecondAnswer() removes the hook
        // that the second one still needs.
        expectNoSecondAnswer(outcome);
        expectNoSecondAnswer(read);
    }

    void retryAtTheFastStage_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("retried");
        const QString engine = TextRecognizer::errorDomain();
        // These codes end the request at the accurate stage, and the error is passed on as it is.
        for (int code : {1, 2, 5, 7, 8, 12, 13, 14, 15, 16, 19})
            QTest::addRow("engine code %d", code) << engine << code << false;
        // After these codes the fast stage gets its turn.
        for (int code : {3, 4, 6, 9, 10, 11, 17, -1})
            QTest::addRow("engine code %d", code) << engine << code << true;
        // The code alone does not decide: 13 ends the request when it comes from the engine's own
        // domain, but is retried under any other, as here.
        QTest::newRow("another domain, code 13") << QStringLiteral("Scrivo.Elsewhere") << 13 << true;
    }
    void retryAtTheFastStage()
    {
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(bool, retried);
        EngineRequests requests;
        TextRecognizer::setRequestHookForTesting([&](Level level, const QImage &image) -> std::optional<ScrivoError> {
            // Recorded before the failure is returned, so failed attempts are listed too.
            requests.record(level, image);
            // Only the accurate stage fails. The fast stage runs on the real engine and has to
            // read the sample correctly.
            if (level == Level::accurate)
                return ScrivoError{domain, code, QStringLiteral("injected accurate failure")};
            return std::nullopt;
        });
        LogRecorder log({QStringLiteral("com.halvern.scrivo.TextRecognition")});
        const auto outcome = recognize(TestImages::text(sample, {QStringLiteral("DejaVu Sans"), 15, false, 1}));
        if (retried) {
            QCOMPARE(requests.seenLevels(), (QList<Level>{Level::accurate, Level::fast}));
            QVERIFY(!outcome->error);
            QCOMPARE(outcome->text, sample.join(QLatin1Char('\n')));
            // A stage logs its end after a failure as well, so "Finished" does not mean success.
            QCOMPARE(stageLog(log), (QStringList{"Starting accurate text recognition", "Finished accurate text recognition",
                                                 "Starting fast text recognition", "Finished fast text recognition"}));
        } else {
            QCOMPARE(requests.seenLevels(), QList<Level>{Level::accurate});
            QVERIFY(outcome->error);
            QCOMPARE(outcome->error->errorCase(), Error::visionFailed);
            QCOMPARE(outcome->error->stage(), RecognitionStage::accurate);
            QCOMPARE(outcome->error->underlyingError()->code, code);
            QCOMPARE(outcome->error->message(), QStringLiteral("injected accurate failure"));
            QCOMPARE(stageLog(log), (QStringList{"Starting accurate text recognition", "Finished accurate text recognition"}));
        }
        expectNoSecondAnswer(outcome);
    }

    void bothStagesFail_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("engine errors") << false;
        QTest::newRow("engine throws") << true;
    }
    // When both stages fail, the answer carries the error of the fast stage and the accurate one
    // is dropped. An exception thrown during a request must not escape: it is expected back as
    // internalError with its text kept in the message.
    void bothStagesFail()
    {
        QFETCH(bool, throws);
        EngineRequests requests;
        TextRecognizer::setRequestHookForTesting([&](Level level, const QImage &image) -> std::optional<ScrivoError> {
            requests.record(level, image);
            if (throws)
                throw std::runtime_error("engine exploded");
            return TextRecognizer::makeError(level == Level::accurate ? TextRecognizer::operationFailed
                                                                      : TextRecognizer::internalError,
                                             rawValue(level == Level::accurate ? RecognitionStage::accurate
                                                                               : RecognitionStage::fast)
                                                 + QStringLiteral(" failed"));
        });
        // Larger than the fast stage takes: it gets the full image cut to 6000 px.
        const QImage huge = TestImages::blank({7000, 3000});
        const auto outcome = recognize(huge);
        QCOMPARE(requests.seenLevels(), (QList<Level>{Level::accurate, Level::fast}));
        // The accurate stage gets the full image. For the fast one the long side is cut to 6000
        // and the short side follows: 3000 * 6000 / 7000 = 2571.4, so 2571.
        QCOMPARE(requests.sizes, (QList<QSize>{{7000, 3000}, {6000, 2571}}));
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->errorCase(), Error::visionFailed);
        QCOMPARE(outcome->error->stage(), RecognitionStage::fast);
        QCOMPARE(outcome->error->underlyingError()->domain, TextRecognizer::errorDomain());
        if (throws) {
            QCOMPARE(outcome->error->underlyingError()->code, qint64(TextRecognizer::internalError));
            QVERIFY(outcome->error->message().contains(QStringLiteral("engine exploded")));
        } else {
            QCOMPARE(outcome->error->message(), QStringLiteral("fast failed"));
        }
        expectNoSecondAnswer(outcome);
    }

    // The longer side is limited to 6000 and the other scaled by the same factor, cut to whole
    // pixels but never below 1.
    void fastStageImageSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("within the limit") << QSize(6000, 4000) << QSize(6000, 4000);
        // 100 * 6000 / 6001 is 99.98, which gives 99 and not 100: fractions are dropped, not
        // rounded.
        QTest::newRow("one pixel over") << QSize(6001, 100) << QSize(6000, 99);
        QTest::newRow("wide") << QSize(7000, 3000) << QSize(6000, 2571);
        QTest::newRow("tall") << QSize(3000, 7000) << QSize(2571, 6000);
        // 1 * 6000 / 13000 is 0.46 and would be cut to 0, leaving an image without any pixels.
        QTest::newRow("thin line keeps one pixel") << QSize(13000, 1) << QSize(6000, 1);
        QTest::newRow("square") << QSize(8354, 8354) << QSize(6000, 6000);
        // The long side must come out as exactly 6000; a scale factor that lands slightly below it
        // and is then cut would give 5999. The short side is 7.18, so 7.
        QTest::newRow("rounding would lose a pixel") << QSize(8354, 10) << QSize(6000, 7);
    }
    void fastStageImageSize()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        // One byte per pixel keeps the largest case at about 70 MB; a 32-bit format would need
        // four times that.
        QImage image(size, QImage::Format_Grayscale8);
        image.fill(255);
        QCOMPARE(DVRecognizeText::downscaledImage(image).size(), expected);
    }

    // The whole capture with the picker's possible outcomes.
    void captureText_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("errorCase"); // -1: text
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("captureFinished");
        QTest::newRow("picked") << "image" << -1 << QString() << true;
        QTest::newRow("dismissed") << "cancel" << int(Error::cancelled) << "Screenshot capture was cancelled." << false;
        QTest::newRow("picker failed") << "fail" << int(Error::screenshotFailed)
                                       << "The screenshot service failed (picker crashed)." << false;
        // The picker succeeds here and leaves a file, yet the capture does not count as finished:
        // the first callback is due only once the image could be decoded.
        QTest::newRow("unreadable image") << "garbage" << int(Error::screenshotFailed)
                                          << "The captured image could not be decoded." << false;
    }
    void captureText()
    {
        QFETCH(QString, mode);
        QFETCH(int, errorCase);
        QFETCH(QString, message);
        QFETCH(bool, captureFinished);
        // Makes the result independent of the access the session running the test really has.
        ScreenCaptureAccess::setOverrideForTesting([] { return true; });
        const QString picture = m_folder.filePath(QStringLiteral("region.png"));
        QVERIFY(TestImages::text(sample, {QStringLiteral("DejaVu Sans"), 13, true, 1}).save(picture));
        // Set before the capture starts, because the picker process reads its mode from the
        // environment it inherits.
        qputenv("SCRIVO_TEST_PICKER_MODE", mode.toLocal8Bit());
        qputenv("SCRIVO_TEST_PICKER_IMAGE", picture.toLocal8Bit());

        const auto outcome = std::make_shared<Outcome>();
        DVRecognizeText::shared().captureText([outcome] { outcome->events.append(QStringLiteral("capture finished")); },
                                              recordInto(outcome));
        QCOMPARE(outcome->answers, 0); // returns at once
        QTRY_VERIFY_WITH_TIMEOUT(outcome->answers > 0, 30000);
        QVERIFY(outcome->onMainThread);
        // The first callback must come before the answer, and must not come at all when no image
        // was obtained.
        QCOMPARE(outcome->events, captureFinished ? (QStringList{"capture finished", "answer"}) : QStringList{"answer"});
        if (errorCase < 0) {
            QVERIFY2(!outcome->error, qPrintable(outcome->error->message()));
            QCOMPARE(outcome->text, sample.join(QLatin1Char('\n')));
        } else {
            QVERIFY(outcome->error);
            QVERIFY(!outcome->text);
            QCOMPARE(int(outcome->error->errorCase()), errorCase);
            QCOMPARE(outcome->error->message(), message);
        }
        expectNoSecondAnswer(outcome);
        // The screenshot's file never outlives the capture.
        const QStringList left = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/scrivo"))
                                     .entryList({QStringLiteral("scrivo-capture-*")}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    void captureWithoutScreenAccess()
    {
        ScreenCaptureAccess::setOverrideForTesting([] { return false; });
        // Earlier captures have written to this log. Once it is deleted, its existence at the end
        // proves that the picker was started.
        QFile::remove(qEnvironmentVariable("SCRIVO_TEST_PICKER_LOG"));
        const auto first = std::make_shared<Outcome>();
        DVRecognizeText::shared().captureText([first] { first->events.append(QStringLiteral("capture finished")); },
                                              recordInto(first));
        QTRY_VERIFY(first->answers > 0);
        // The first attempt without access presents the prompt and the next one is refused
        // outright, so the order of the two captures matters. cleanup() removes the flag that
        // remembers the request.
        QCOMPARE(first->error->errorCase(), Error::permissionPromptPresented);
        const auto second = std::make_shared<Outcome>();
        DVRecognizeText::shared().captureText({}, recordInto(second));
        QTRY_VERIFY(second->answers > 0);
        QCOMPARE(second->error->errorCase(), Error::permissionDenied);
        QCOMPARE(second->error->message(), QStringLiteral("Screen capture access is required to capture text."));
        QCOMPARE(first->events, QStringList{"answer"});
        QVERIFY2(!QFile::exists(qEnvironmentVariable("SCRIVO_TEST_PICKER_LOG")), "the picker must not run");
    }

private:
    // Waits for the answer while the event loop runs, so it may only be called from the main
    // thread of the test.
    std::shared_ptr<Outcome> recognize(const QImage &image)
    {
        const auto outcome = std::make_shared<Outcome>();
        DVRecognizeText::shared().recognize(image, recordInto(outcome));
        // The QTRY macros leave the enclosing function with a plain return, which does not compile
        // where a value is returned; the lambda takes that return instead. After a timeout the
        // outcome still comes back, with answers at 0.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome->answers > 0, 30000); }();
        return outcome;
    }

    // Queues run in order and the engine is held until the last request has
    // returned: once a later recognition has answered, a stray second answer
    // to the earlier one would have arrived too.
    void expectNoSecondAnswer(const std::shared_ptr<Outcome> &outcome)
    {
        // A hook left by the test would record the marker request or make it fail.
        TextRecognizer::setRequestHookForTesting({});
        const auto marker = std::make_shared<Outcome>();
        DVRecognizeText::shared().recognize(TestImages::blank({40, 40}), recordInto(marker));
        QTRY_VERIFY_WITH_TIMEOUT(marker->answers > 0, 30000);
        QTRY_COMPARE(VisionWorkCoordinator::shared().activeID(), std::nullopt);
        // A failed check here returns only from this helper; the test is marked as failed, but its
        // remaining lines still run.
        QCOMPARE(outcome->answers, 1);
    }

    // Holds the picker script, its log and the region image, and is deleted together with the test
    // object.
    QTemporaryDir m_folder;
    QString m_tool;
};

SCRIVO_TEST_MAIN(TestDVRecognizeText)
#include "tst_DVRecognizeText.moc"
