#pragma once

#include "Capture/ScrivoError.h"

#include "Platform/Vision/TextImagePreparer.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tesseract {
class TessBaseAPI;
}

// One warm instance of the text recognition engine (Tesseract, LSTM). It is
// not thread-safe: each queue that recognises text owns one, creates it once
// and keeps it for the life of the process, so the language data is loaded
// only once. Besides reading a whole image, an instance can find the lines
// of a prepared image and read single lines of it, so that several
// instances can share one image (TextRecognizerPool).
class TextRecognizer
{
public:
    enum class Level {
        // Prepared image (grey, dark background inverted, text scaled to
        // about 30 px): best results.
        accurate,
        // The image as it is.
        fast,
    };

    // The engine's errors: domain errorDomain(), one of these codes. The
    // numbers are stable; callers decide by them whether a second try may help.
    enum ErrorCode : int {
        requestCancelled = 1,
        invalidFormat = 2,
        operationFailed = 3,
        outOfBoundsError = 4,
        invalidOption = 5,
        ioError = 6,
        missingOption = 7,
        notImplemented = 8,
        internalError = 9,
        outOfMemory = 10,
        unknownError = 11,
        invalidOperation = 12,
        invalidImage = 13,
        invalidArgument = 14,
        invalidModel = 15,
        unsupportedRevision = 16,
        dataUnavailable = 17,
        unsupportedRequest = 19,
    };
    static QString errorDomain() { return QStringLiteral("Scrivo.TextRecognizer"); }
    static ScrivoError makeError(ErrorCode code, const QString &description);

    // One character of a word.
    struct Symbol {
        QString text;
        QRectF box;
        float confidence = 0;
        // What else the engine took it for, with its confidence, likeliest first.
        QList<QPair<QString, float>> alternatives;
    };
    struct Word {
        QString text;
        // In pixels of the image passed to recognize(), origin top-left.
        QRectF box;
        // 0 to 100.
        float confidence = 0;
        // Only while symbols are asked for (setReportsSymbols).
        QList<Symbol> symbols;
    };
    struct Line {
        QString text;
        QRectF box;
        float confidence = 0;
        QList<Word> words;
        // The box as fractions of the image, origin bottom-left, y upwards.
        QRectF normalizedBox(const QSize &imageSize) const;
    };
    struct Result {
        QList<Line> lines;
        QSize imageSize;
        std::optional<ScrivoError> error;
        // The lines' texts joined by line feeds.
        QString text() const;
    };

    TextRecognizer();
    // Loads these languages (codes of installed language data, primary
    // first) instead of the ones the user's locales choose.
    explicit TextRecognizer(QStringList languages);
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;

    // Loads the engine with its language data unless it is loaded. A failure
    // (missing language data) says what to install; the next call tries again.
    std::optional<ScrivoError> start();
    bool isStarted() const { return m_api != nullptr; }
    QStringList languages() const { return m_languages; }

    // How the engine finds text on the page.
    enum class Segmentation {
        // Blocks, columns and lines, as on a page.
        automatic,
        // As much text as possible in no particular order: table cells.
        sparseText,
        // The image is one line of text.
        singleLine,
    };

    // Never throws: every failure of the engine is the result's error. The
    // accurate level scales the text to textHeight.
    Result recognize(const QImage &image, Level level, Segmentation segmentation = Segmentation::automatic,
                     double textHeight = TextImagePreparer::targetTextHeight);

    // The image as the level reads it.
    static TextImagePreparer::Prepared prepare(const QImage &image, Level level,
                                               double textHeight = TextImagePreparer::targetTextHeight);

    // The text lines that one layout pass finds on a prepared image, in the
    // prepared image's pixels and the engine's order. Starts the engine if
    // needed. Never throws.
    struct LayoutLine {
        QRect box;
        // The line cut at gaps wider than pieceGap lines (columns of figures,
        // aligned comments): a line is read best in stretches of running text.
        QList<QRect> pieces;
        // Lines of one block were grouped by the layout pass (a paragraph, a column).
        int block = 0;
    };
    struct Layout {
        QList<LayoutLine> lines;
        std::optional<ScrivoError> error;
    };
    Layout findLines(const TextImagePreparer::Prepared &prepared, Level level);

    // Reads the line, or the piece of one, in `box` (prepared pixels, as
    // findLines() gave it) of a prepared image that other instances may be
    // reading at the same time. Boxes come back in the original image's
    // pixels. A line without text has no value. Starts the engine if needed.
    // Never throws.
    struct LineReading {
        std::optional<Line> line;
        std::optional<ScrivoError> error;
    };
    LineReading readLine(const TextImagePreparer::Prepared &prepared, const QRect &box, Level level,
                         const QSize &originalSize);

    // What a failure thrown by the engine becomes: out of memory, or an
    // internal error that carries the exception's text.
    static ScrivoError errorFromException(std::exception_ptr exception);

    // A moment by which recognize() must have answered: once it has passed,
    // reading stops at the next word and the request fails with
    // requestCancelled. None by default.
    using Deadline = std::chrono::steady_clock::time_point;
    void setDeadline(std::optional<Deadline> deadline) { m_deadline = deadline; }

    // Whether each word also gives its characters with their boxes and the
    // engine's alternatives for them. Off by default.
    void setReportsSymbols(bool on) { m_reportsSymbols = on; }

    // Tests stand in for an engine failure: the hook runs in place of the
    // engine's work at the start of every recognize(); returning an error, or
    // throwing, fails that request as the engine would.
    using RequestHook = std::function<std::optional<ScrivoError>(Level level, const QImage &image)>;
    static void setRequestHookForTesting(RequestHook hook);
    // Runs the hook, if one is set, for a request on the image; whoever reads
    // an image in parts calls it once for the whole request. May throw.
    static std::optional<ScrivoError> runRequestHook(Level level, const QImage &image);

    // Margin around a line box when a line is read on its own, in prepared pixels.
    static constexpr int linePadding = 6;
    // Height of capitals in the image the layout pass of the accurate level looks at.
    static constexpr double layoutTextHeight = 12.0;
    // A line is cut into pieces at gaps wider than this many times its height.
    static constexpr double pieceGap = 1.5;

private:
    Result recognizeUnguarded(const QImage &image, Level level, Segmentation segmentation, double textHeight);
    Layout findLinesUnguarded(const TextImagePreparer::Prepared &prepared, Level level);
    LineReading readLineUnguarded(const TextImagePreparer::Prepared &prepared, const QRect &box, Level level,
                                  const QSize &originalSize);
    void configure(Level level);
    // The work's answer, or the failure carrying the error of whatever the work threw.
    template <typename Answer, typename Work>
    Answer guarded(Answer failure, Work work);

    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    QStringList m_languages;
    QStringList m_requestedLanguages;
    std::optional<Deadline> m_deadline;
    bool m_reportsSymbols = false;
};
