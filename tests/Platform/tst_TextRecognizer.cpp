// The recognition engine wrapper against the real engine and its installed language data.

#include "TestEnvironment.h"
#include "TestImages.h"

#include "Platform/Vision/QRCodeDetector.h"
#include "Platform/Vision/TextRecognitionLanguages.h"
#include "Platform/Vision/TextRecognizer.h"
#include "Platform/Vision/TextRecognizerPool.h"

#include <QPainter>
#include <QTemporaryDir>

#include <new>
#include <stdexcept>

using Level = TextRecognizer::Level;

namespace {
// Serves both as the text drawn and as the text expected back, so digits, punctuation and the >
// sign must all survive recognition. It is also the picture without any QR code in qrPayloads().
const QStringList prose{
    QStringLiteral("Invoice 2024-117: total due 1,284.50 EUR by March 3."),
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("Open Settings > Network, then choose Proxy (manual)."),
};
}

// Draws known text, runs recognition on it and compares the result with what was drawn. Most tests
// share one engine through accurateEngine(), so what one test does to it is carried into the next.
// Tests that need an engine in a known state, or a pool, build their own.
class TestTextRecognizer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and data row, also after a failed check, so a
    // fault put in by failuresBecomeErrors() cannot reach the next one.
    void cleanup() { TextRecognizer::setRequestHookForTesting({}); }

    void readsScreenText_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("scale");
        QTest::newRow("sans 11 light") << "DejaVu Sans" << 11 << false << 1;
        QTest::newRow("sans 11 dark") << "DejaVu Sans" << 11 << true << 1;
        QTest::newRow("serif 12 light") << "DejaVu Serif" << 12 << false << 1;
        QTest::newRow("sans 13 dark") << "DejaVu Sans" << 13 << true << 1;
        QTest::newRow("serif 14 dark") << "DejaVu Serif" << 14 << true << 1;
        QTest::newRow("sans 16 light") << "DejaVu Sans" << 16 << false << 1;
        QTest::newRow("serif 13 light 2x") << "DejaVu Serif" << 13 << false << 2;
        QTest::newRow("sans 16 dark 2x") << "DejaVu Sans" << 16 << true << 2;
    }
    void readsScreenText()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, dark);
        QFETCH(int, scale);
        TextRecognizer &engine = accurateEngine();
        const TextRecognizer::Result result =
            engine.recognize(TestImages::text(prose, {family, pixelSize, dark, scale}), Level::accurate);
        // The message looks at error once more because QVERIFY2 may evaluate it even when the
        // check passes, and there is then no error to read from.
        QVERIFY2(!result.error, qPrintable(result.error ? result.error->localizedDescription : QString()));
        // An exact match: a wrong character, a lost or extra line, or lines in another order all
        // fail.
        QCOMPARE(result.text(), prose.join(QLatin1Char('\n')));
    }

    // Table recognition places cells by these boxes, so they must be in the
    // caller's pixels whatever the engine was given.
    void wordBoxesAreInTheCallersPixels_data()
    {
        // The level travels as a plain int and is cast back in the test, so the enum needs no
        // registration as a column type.
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("pool");
        QTest::newRow("accurate, scaled up") << int(Level::accurate) << false << false;
        QTest::newRow("accurate, inverted") << int(Level::accurate) << true << false;
        QTest::newRow("fast, as it is") << int(Level::fast) << false << false;
        // Lines read apart, and cut at their wide gaps, by several engines.
        QTest::newRow("pool, accurate, scaled up") << int(Level::accurate) << false << true;
        QTest::newRow("pool, accurate, inverted") << int(Level::accurate) << true << true;
    }
    void wordBoxesAreInTheCallersPixels()
    {
        QFETCH(int, level);
        QFETCH(bool, dark);
        QFETCH(bool, pool);
        const QStringList lines{QStringLiteral("Name        Amount"), QStringLiteral("Coffee      4.20")};
        // Filled by TestImages::text() with one rectangle per drawn word, in the pixels of the
        // image handed to recognition.
        QList<QRect> drawn;
        const QImage image = TestImages::text(lines, {QStringLiteral("DejaVu Sans"), 16, dark, 1}, &drawn);
        TextRecognizer engine;
        TextRecognizerPool engines(3);
        const TextRecognizer::Result result =
            pool ? engines.recognize(image, Level(level)) : engine.recognize(image, Level(level));
        QVERIFY(!result.error);
        QCOMPARE(result.imageSize, image.size());
        QList<TextRecognizer::Word> words;
        // Words are flattened line by line, so that word i can be compared with rectangle i.
        for (const TextRecognizer::Line &line : result.lines)
            words += line.words;
        // Has to come before the loop, which indexes both lists with the same i.
        QCOMPARE(words.size(), drawn.size());
        for (int i = 0; i < words.size(); ++i) {
            const QRectF found = words.at(i).box;
            const QRectF expected = drawn.at(i);
            // The engine's vertical extent of a word may take in part of its line; a box that was
            // not mapped back would be off by the scale factor or the margin.
            const double overlap = std::min(found.bottom(), expected.bottom()) - std::max(found.top(), expected.top());
            // Left and right may be off by 3 px; vertically the box must cover 80% of the word and
            // be at most twice as high. For a word drawn from y 10 to 22, a box from 8 to 24
            // passes: overlap 12 against 9.6 needed, height 16 against 24 allowed. Left at double
            // scale, 20 to 44, it overlaps by just 2 and fails.
            QVERIFY2(std::abs(found.left() - expected.left()) <= 3 && std::abs(found.right() - expected.right()) <= 3
                         && overlap >= 0.8 * expected.height() && found.height() <= 2 * expected.height(),
                     qPrintable(QStringLiteral("%1: found %2,%3 %4x%5, drawn %6,%7 %8x%9")
                                    .arg(words.at(i).text)
                                    .arg(found.x())
                                    .arg(found.y())
                                    .arg(found.width())
                                    .arg(found.height())
                                    .arg(expected.x())
                                    .arg(expected.y())
                                    .arg(expected.width())
                                    .arg(expected.height())));
            QVERIFY(words.at(i).confidence > 50);
        }
        // Normalized boxes are fractions of the image size with y counted upwards, so a y above
        // 0.5 means that even the lower edge of the first line lies in the upper half.
        const QRectF first = result.lines.first().normalizedBox(image.size());
        QVERIFY(first.y() > 0.5); // the top line sits high in bottom-left coordinates
        QVERIFY(first.right() <= 1.0 && first.x() >= 0.0);
    }

    void blankImagesHaveNoText_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("dark theme") << QColor(0x1e, 0x1e, 0x1e);
    }
    void blankImagesHaveNoText()
    {
        QFETCH(QColor, colour);
        for (Level level : {Level::accurate, Level::fast}) {
            // An empty picture is a success with no lines, not an error, at both levels.
            const TextRecognizer::Result result = accurateEngine().recognize(TestImages::blank({400, 120}, colour), level);
            QVERIFY(!result.error);
            QVERIFY(result.lines.isEmpty());
            QCOMPARE(result.text(), QString());
        }
    }

    // Nothing the engine throws leaves recognize(); each failure is an error
    // with a stable code.
    void failuresBecomeErrors_data()
    {
        // The number picks the case in the hook below. 0 matches no case there and gives a null
        // image instead.
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("code");
        QTest::newRow("null image") << 0 << int(TextRecognizer::invalidImage);
        QTest::newRow("engine error passed on") << 1 << int(TextRecognizer::operationFailed);
        QTest::newRow("engine throws") << 2 << int(TextRecognizer::internalError);
        QTest::newRow("engine runs out of memory") << 3 << int(TextRecognizer::outOfMemory);
        QTest::newRow("engine throws a non-exception") << 4 << int(TextRecognizer::internalError);
    }
    void failuresBecomeErrors()
    {
        QFETCH(int, fault);
        QFETCH(int, code);
        // The hook takes the place of the engine's work: a returned error counts as the engine's
        // own, a throw as the engine throwing, and nullopt lets the request go on. The fault is
        // captured by value, as the hook is kept after this statement.
        TextRecognizer::setRequestHookForTesting([fault](Level, const QImage &) -> std::optional<ScrivoError> {
            switch (fault) {
            case 1:
                return TextRecognizer::makeError(TextRecognizer::operationFailed, QStringLiteral("stand-in"));
            case 2:
                throw std::runtime_error("stand-in");
            case 3:
                throw std::bad_alloc();
            case 4:
                // An int does not derive from std::exception, so a handler for that type alone
                // would let it through.
                throw 42;
            }
            return std::nullopt;
        });
        // With a null image the hook reports nothing, so invalidImage has to come from recognize()
        // itself.
        const QImage image = fault == 0 ? QImage() : TestImages::text({QStringLiteral("Hello")});
        const TextRecognizer::Result result = accurateEngine().recognize(image, Level::accurate);
        QVERIFY(result.error);
        QCOMPARE(result.error->domain, TextRecognizer::errorDomain());
        QCOMPARE(result.error->code, code);
        QVERIFY(!result.error->localizedDescription.isEmpty());
        // The engine stays usable after any failure.
        TextRecognizer::setRequestHookForTesting({});
        // The shared engine has just failed. The hook had to go first, or the same fault would
        // strike again here.
        QCOMPARE(accurateEngine().recognize(TestImages::text({QStringLiteral("Hello again")}), Level::fast).text(),
                 QStringLiteral("Hello again"));
    }

    void missingLanguageDataSaysWhatToInstall()
    {
        QTemporaryDir empty;
        const QByteArray before = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", empty.path().toLocal8Bit());
        // A new engine, because the shared one may already have started with the real data and
        // would then not show the failure.
        TextRecognizer engine;
        const TextRecognizer::Result result = engine.recognize(TestImages::text({QStringLiteral("Hello")}), Level::accurate);
        // Restored before the first check, since a failed check returns at once and would leave
        // later tests without language data. qgetenv() gives an empty array for an unset variable,
        // which is why empty means unset here.
        if (before.isEmpty())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", before);
        QVERIFY(result.error);
        QCOMPARE(result.error->code, qint64(TextRecognizer::invalidModel));
        QVERIFY2(result.error->localizedDescription.contains(QStringLiteral("tesseract-ocr-eng")),
                 qPrintable(result.error->localizedDescription));
        // A failed start must not count as started, or the next request would not try again.
        QVERIFY(!engine.isStarted());
        // Once the data is there again the same engine starts.
        QCOMPARE(engine.recognize(TestImages::text({QStringLiteral("Hello")}), Level::accurate).text(), QStringLiteral("Hello"));
        QVERIFY(engine.isStarted());
    }

    void chooseLanguages_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("locales");
        QTest::addColumn<QStringList>("expected");
        // Holds variants such as deu_latf and spa_old next to the plain languages, so a choice
        // that took everything with a matching beginning would show.
        const QStringList many{"chi_sim", "chi_tra", "deu", "deu_latf", "eng", "fra", "spa", "spa_old", "srp", "srp_latn"};
        QTest::newRow("English locale") << many << QStringList{"en-US"} << QStringList{"eng"};
        QTest::newRow("German first, then English") << many << QStringList{"de-DE"} << QStringList{"deu", "eng"};
        // The order of the locales is kept and English comes last; the region CA plays no part.
        QTest::newRow("several preferred") << many << QStringList{"fr-CA", "es-ES"} << QStringList{"fra", "spa", "eng"};
        QTest::newRow("language not installed") << many << QStringList{"it-IT"} << QStringList{"eng"};
        QTest::newRow("traditional Chinese") << many << QStringList{"zh-TW"} << QStringList{"chi_tra", "eng"};
        QTest::newRow("simplified Chinese") << many << QStringList{"zh-CN"} << QStringList{"chi_sim", "eng"};
        QTest::newRow("Serbian in Latin script") << many << QStringList{"sr-Latn-RS"} << QStringList{"srp", "srp_latn", "eng"};
        QTest::newRow("C locale") << many << QStringList{"C"} << QStringList{"eng"};
        // English is added only where it is installed, so the result can lack it and, in the next
        // row, be empty.
        QTest::newRow("only German installed") << QStringList{"deu"} << QStringList{"de-AT"} << QStringList{"deu"};
        QTest::newRow("nothing installed") << QStringList{} << QStringList{"en-GB"} << QStringList{};
    }
    void chooseLanguages()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, locales);
        QFETCH(QStringList, expected);
        // Both lists are passed in, so the outcome does not depend on this machine's languages or
        // locale.
        QCOMPARE(TextRecognitionLanguages::choose(installed, locales), expected);
    }

    void installedLanguagesAndPackages()
    {
        QVERIFY(TextRecognitionLanguages::installed(TextRecognitionLanguages::dataFolder()).contains(QStringLiteral("eng")));
        // osd is Tesseract's data for orientation and script detection. It lies among the
        // languages but cannot read text.
        QVERIFY(!TextRecognitionLanguages::installed(TextRecognitionLanguages::dataFolder()).contains(QStringLiteral("osd")));
        // Debian package names allow no underscore, so chi_sim becomes chi-sim.
        QCOMPARE(TextRecognitionLanguages::packageFor(QStringLiteral("chi_sim")), QStringLiteral("tesseract-ocr-chi-sim"));
        QCOMPARE(TextRecognitionLanguages::packageFor(QStringLiteral("eng")), QStringLiteral("tesseract-ocr-eng"));
    }

    void qrPayloads()
    {
        QImage image(700, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawImage(20, 20, TestImages::qrCode(QStringLiteral("https://example.org/a")));
        // Characters outside ASCII show that the payload is decoded as UTF-8.
        painter.drawImage(400, 40, TestImages::qrCode(QStringLiteral("Grüße, 世界")));
        // Painting must be finished before the image is read.
        painter.end();
        QStringList payloads = QRCodeDetector::payloads(image);
        // The order in which codes are found is not part of the check. Sorted, G comes before h,
        // which gives the expected order.
        payloads.sort();
        QCOMPARE(payloads, (QStringList{QStringLiteral("Grüße, 世界"), QStringLiteral("https://example.org/a")}));
        // A picture without codes and a null image both give an empty list.
        QCOMPARE(QRCodeDetector::payloads(TestImages::text(prose)), QStringList());
        QCOMPARE(QRCodeDetector::payloads(QImage()), QStringList());
    }

private:
    TextRecognizer &accurateEngine()
    {
        // Built on first use and kept until the process ends, so the tests that share it need not
        // load the language data again.
        static TextRecognizer engine;
        return engine;
    }
};

SCRIVO_TEST_MAIN(TestTextRecognizer)
#include "tst_TextRecognizer.moc"
