#include "TextRecognizer.h"

#include "Platform/Logging/LogCategories.h"
#include "Platform/Vision/TextImagePreparer.h"
#include "Platform/Vision/TextRecognitionLanguages.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QFile>
#include <QLocale>

#include <cmath>
#include <exception>
#include <malloc.h>
#include <mutex>
#include <new>

namespace {

std::mutex hookMutex;
TextRecognizer::RequestHook requestHook;

TextRecognizer::RequestHook currentHook()
{
    std::lock_guard lock(hookMutex);
    return requestHook;
}

QString takeText(char *text)
{
    const QString result = QString::fromUtf8(text).trimmed();
    delete[] text;
    return result;
}

// Engines come and go (a probe at start-up, the pool's engines beyond the
// first), and the buffers of a reading are large. By default the allocator
// maps a large block on its own only until the first one is freed, then
// serves them from its heaps, where they leave holes that keep pages
// resident long after the engines have gone: the idle program kept 100 MB
// instead of under 70. The setting is the process's; made once, before the
// first engine loads.
void giveLargeBlocksBackWhenFreed()
{
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
}

QString tookTooLong()
{
    return QStringLiteral("The text recognition engine took too long and was stopped.");
}

QRectF iteratorBox(const tesseract::ResultIterator &it, tesseract::PageIteratorLevel level)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!it.BoundingBox(level, &left, &top, &right, &bottom))
        return {};
    return QRectF(left, top, right - left, bottom - top);
}

// The characters of the word the iterator stands at.
QList<TextRecognizer::Symbol> symbolsOf(const tesseract::ResultIterator &word, const TextImagePreparer::Prepared &prepared,
                                        const QSize &imageSize)
{
    QList<TextRecognizer::Symbol> symbols;
    tesseract::ResultIterator it(word);
    do {
        TextRecognizer::Symbol symbol;
        symbol.text = takeText(it.GetUTF8Text(tesseract::RIL_SYMBOL));
        symbol.box = prepared.toOriginal(iteratorBox(it, tesseract::RIL_SYMBOL), imageSize);
        symbol.confidence = it.Confidence(tesseract::RIL_SYMBOL);
        tesseract::ChoiceIterator choice(it);
        do {
            const char *text = choice.GetUTF8Text();
            if (!text)
                continue;
            const QString alternative = QString::fromUtf8(text);
            if (alternative != symbol.text)
                symbol.alternatives.append({alternative, choice.Confidence()});
        } while (choice.Next());
        if (!symbol.text.isEmpty())
            symbols.append(symbol);
    } while (it.Next(tesseract::RIL_SYMBOL) && !it.IsAtBeginningOf(tesseract::RIL_WORD));
    return symbols;
}

}

ScrivoError TextRecognizer::makeError(ErrorCode code, const QString &description)
{
    return {errorDomain(), code, description};
}

QRectF TextRecognizer::Line::normalizedBox(const QSize &imageSize) const
{
    if (imageSize.isEmpty())
        return {};
    const double w = imageSize.width();
    const double h = imageSize.height();
    return QRectF(box.x() / w, (h - box.bottom()) / h, box.width() / w, box.height() / h);
}

QString TextRecognizer::Result::text() const
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const Line &line : lines)
        texts.append(line.text);
    return texts.join(QLatin1Char('\n'));
}

TextRecognizer::TextRecognizer() = default;

TextRecognizer::TextRecognizer(QStringList languages)
    : m_requestedLanguages(std::move(languages))
{
}

TextRecognizer::~TextRecognizer()
{
    if (m_api)
        m_api->End();
}

void TextRecognizer::setRequestHookForTesting(RequestHook hook)
{
    std::lock_guard lock(hookMutex);
    requestHook = std::move(hook);
}

std::optional<ScrivoError> TextRecognizer::start()
{
    if (m_api)
        return std::nullopt;
    giveLargeBlocksBackWhenFreed();
    const QString folder = TextRecognitionLanguages::dataFolder();
    const QStringList languages = !m_requestedLanguages.isEmpty()
        ? m_requestedLanguages
        : TextRecognitionLanguages::choose(TextRecognitionLanguages::installed(folder), QLocale::system().uiLanguages());
    if (languages.isEmpty()) {
        const QString english = TextRecognitionLanguages::english();
        return makeError(invalidModel,
                         QStringLiteral("The text recognition engine has no language data in %1. Install the "
                                        "package %2 (or set TESSDATA_PREFIX to a folder with %3.traineddata), "
                                        "then try again.")
                             .arg(folder, TextRecognitionLanguages::packageFor(english), english));
    }
    try {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        // The engine reports on stderr by default; our own log says what matters. The
        // setting is the process's, not the instance's: made once, before any engine reads.
        static std::once_flag quiet;
        std::call_once(quiet, [&] { api->SetVariable("debug_file", "/dev/null"); });
        const QByteArray folderBytes = QFile::encodeName(folder);
        const QByteArray languageBytes = languages.join(QLatin1Char('+')).toUtf8();
        if (api->Init(folderBytes.constData(), languageBytes.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
            QStringList packages;
            for (const QString &language : languages)
                packages.append(TextRecognitionLanguages::packageFor(language));
            return makeError(invalidModel,
                             QStringLiteral("The text recognition engine could not load its language data (%1) "
                                            "from %2. Reinstall %3, then try again.")
                                 .arg(QString::fromUtf8(languageBytes), folder, packages.join(QStringLiteral(", "))));
        }
        api->SetPageSegMode(tesseract::PSM_AUTO);
        m_api = std::move(api);
        m_languages = languages;
        qCDebug(lcTextRecognition, "Text recognition engine started with %s", languageBytes.constData());
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        return makeError(outOfMemory, QStringLiteral("The text recognition engine ran out of memory while starting. Close other programs and try again."));
    } catch (const std::exception &e) {
        return makeError(internalError, QStringLiteral("The text recognition engine could not start (%1). Try again.")
                                            .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return makeError(internalError, QStringLiteral("The text recognition engine could not start. Try again."));
    }
}

ScrivoError TextRecognizer::errorFromException(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc &) {
        return makeError(outOfMemory, QStringLiteral("The text recognition engine ran out of memory. Try a smaller region."));
    } catch (const std::exception &e) {
        return makeError(internalError, QStringLiteral("The text recognition engine failed (%1). Try again.")
                                            .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return makeError(internalError, QStringLiteral("The text recognition engine failed. Try again."));
    }
}

std::optional<ScrivoError> TextRecognizer::runRequestHook(Level level, const QImage &image)
{
    if (const RequestHook hook = currentHook())
        return hook(level, image);
    return std::nullopt;
}

template <typename Answer, typename Work>
Answer TextRecognizer::guarded(Answer failure, Work work)
{
    try {
        return work();
    } catch (...) {
        if (m_api)
            m_api->Clear();
        failure.error = errorFromException(std::current_exception());
        return failure;
    }
}

TextRecognizer::Result TextRecognizer::recognize(const QImage &image, Level level, Segmentation segmentation,
                                                 double textHeight)
{
    Result failure;
    failure.imageSize = image.size();
    return guarded(std::move(failure), [&] { return recognizeUnguarded(image, level, segmentation, textHeight); });
}

TextImagePreparer::Prepared TextRecognizer::prepare(const QImage &image, Level level, double textHeight)
{
    return level == Level::accurate ? TextImagePreparer::prepareAccurate(image, textHeight)
                                    : TextImagePreparer::prepareFast(image);
}

void TextRecognizer::configure(Level level)
{
    // The accurate level has already turned light text dark; a second, inverted reading of doubtful lines only costs time.
    m_api->SetVariable("tessedit_do_invert", level == Level::accurate ? "0" : "1");
}

TextRecognizer::Result TextRecognizer::recognizeUnguarded(const QImage &image, Level level, Segmentation segmentation,
                                                          double textHeight)
{
    Result result;
    result.imageSize = image.size();
    if (auto error = runRequestHook(level, image)) {
        result.error = std::move(error);
        return result;
    }
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        result.error = makeError(invalidImage, QStringLiteral("The selected image could not be processed."));
        return result;
    }
    if (auto error = start()) {
        result.error = std::move(error);
        return result;
    }
    if (m_deadline && std::chrono::steady_clock::now() >= *m_deadline) {
        result.error = makeError(requestCancelled, tookTooLong());
        return result;
    }

    const TextImagePreparer::Prepared prepared = prepare(image, level, textHeight);
    configure(level);
    // The alternatives of each character, as the engine weighed them while decoding.
    m_api->SetVariable("lstm_choice_mode", m_reportsSymbols ? "2" : "0");
    switch (segmentation) {
    case Segmentation::automatic:
        m_api->SetPageSegMode(tesseract::PSM_AUTO);
        break;
    case Segmentation::sparseText:
        m_api->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
        break;
    case Segmentation::singleLine:
        m_api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        break;
    }
    m_api->SetImage(prepared.pix.get());
    // Screens are about 96 dpi; the prepared image stands for text printed at the size the engine expects.
    m_api->SetSourceResolution(level == Level::accurate ? 300 : 96);
    tesseract::ETEXT_DESC monitor;
    if (m_deadline)
        monitor.end_time = *m_deadline;
    const bool failed = m_api->Recognize(m_deadline ? &monitor : nullptr) != 0;
    if (m_deadline && monitor.deadline_exceeded()) {
        // The words not reached are left unread: the result is not whole.
        m_api->Clear();
        result.error = makeError(requestCancelled, tookTooLong());
        return result;
    }
    if (failed) {
        m_api->Clear();
        result.error = makeError(operationFailed, QStringLiteral("The text recognition engine could not read the image. Try again with a smaller region."));
        return result;
    }

    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (it) {
        it->Begin();
        Line *line = nullptr;
        do {
            if (it->Empty(tesseract::RIL_WORD))
                continue;
            if (!line || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                Line next;
                next.text = takeText(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                next.box = prepared.toOriginal(iteratorBox(*it, tesseract::RIL_TEXTLINE), image.size());
                next.confidence = it->Confidence(tesseract::RIL_TEXTLINE);
                result.lines.append(next);
                line = &result.lines.last();
            }
            Word word;
            word.text = takeText(it->GetUTF8Text(tesseract::RIL_WORD));
            word.box = prepared.toOriginal(iteratorBox(*it, tesseract::RIL_WORD), image.size());
            word.confidence = it->Confidence(tesseract::RIL_WORD);
            if (m_reportsSymbols)
                word.symbols = symbolsOf(*it, prepared, image.size());
            if (!word.text.isEmpty())
                line->words.append(word);
        } while (it->Next(tesseract::RIL_WORD));
    }
    m_api->Clear();
    // A line the engine found but could not read carries no text.
    result.lines.removeIf([](const Line &l) { return l.text.isEmpty(); });
    return result;
}

TextRecognizer::Layout TextRecognizer::findLines(const TextImagePreparer::Prepared &prepared, Level level)
{
    return guarded(Layout(), [&] { return findLinesUnguarded(prepared, level); });
}

TextRecognizer::Layout TextRecognizer::findLinesUnguarded(const TextImagePreparer::Prepared &prepared, Level level)
{
    Layout layout;
    if (auto error = start()) {
        layout.error = std::move(error);
        return layout;
    }
    configure(level);
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    // The layout pass goes wrong on text as large as the accurate level reads
    // best: with capitals 20 px high it takes the numbers of a numbered list
    // for a column of their own and loses them. At screen size it finds the
    // lines as they are, and has fewer pixels to look at.
    const double scale = level == Level::accurate ? layoutTextHeight / TextImagePreparer::targetTextHeight : 1.0;
    TextImagePreparer::PixPtr scaled;
    if (scale != 1.0) {
        scaled.reset(pixScale(prepared.pix.get(), float(scale), float(scale)));
        if (!scaled)
            throw std::bad_alloc();
    }
    m_api->SetImage(scaled ? scaled.get() : prepared.pix.get());
    m_api->SetSourceResolution(std::max(1, int(std::lround((level == Level::accurate ? 300 : 96) * scale))));
    std::unique_ptr<tesseract::PageIterator> it(m_api->AnalyseLayout());
    // A box of the layout image in the prepared image's pixels, rounded outwards.
    auto box = [&](tesseract::PageIteratorLevel at, QRect *found) {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!it->BoundingBox(at, &left, &top, &right, &bottom) || right <= left || bottom <= top)
            return false;
        *found = QRect(QPoint(int(std::floor(left / scale)), int(std::floor(top / scale))),
                       QPoint(int(std::ceil(right / scale)) - 1, int(std::ceil(bottom / scale)) - 1));
        return true;
    };
    if (it) {
        it->Begin();
        int block = -1;
        bool inLine = false;
        bool upright = false;
        QList<QRect> words;
        // The line's pieces: its words gathered into stretches, cut where a gap is wider than one and a half lines.
        auto finishLine = [&] {
            if (layout.lines.isEmpty() || words.isEmpty())
                return;
            LayoutLine &line = layout.lines.last();
            std::sort(words.begin(), words.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
            QRect piece;
            for (const QRect &word : words) {
                if (!piece.isNull() && word.left() - piece.right() > pieceGap * line.box.height()) {
                    line.pieces.append(piece);
                    piece = QRect();
                }
                piece = piece.isNull() ? word : piece.united(word);
            }
            line.pieces.append(piece);
            words.clear();
        };
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK))
                ++block;
            // Pictures and rules hold no lines to read; text running down the page comes below.
            const tesseract::PolyBlockType type = it->BlockType();
            if (!tesseract::PTIsTextType(type) || type == tesseract::PT_VERTICAL_TEXT) {
                upright = upright || type == tesseract::PT_VERTICAL_TEXT;
                finishLine();
                inLine = false;
                continue;
            }
            QRect found;
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                finishLine();
                inLine = box(tesseract::RIL_TEXTLINE, &found);
                if (inLine)
                    layout.lines.append({found, {}, block});
            }
            if (!inLine)
                continue;
            // Every piece spans the whole height of its line, so that all are read at one size.
            const QRect &lineBox = layout.lines.last().box;
            if (box(tesseract::RIL_WORD, &found))
                words.append(QRect(QPoint(found.left(), lineBox.top()), QPoint(found.right(), lineBox.bottom())));
        } while (it->Next(tesseract::RIL_WORD));
        finishLine();
        // What the pass takes for text running down the page is on screens
        // nearly always a stack of short items, such as the numbers of a
        // list, one to a row: each character is a line of its own, which
        // the lines beside it take in again (TextColumnFinder).
        if (upright) {
            it->Begin();
            block = -1;
            do {
                if (it->IsAtBeginningOf(tesseract::RIL_BLOCK))
                    ++block;
                QRect found;
                if (it->BlockType() == tesseract::PT_VERTICAL_TEXT && box(tesseract::RIL_SYMBOL, &found))
                    layout.lines.append({found, {found}, block});
            } while (it->Next(tesseract::RIL_SYMBOL));
        }
        for (LayoutLine &line : layout.lines) {
            if (line.pieces.isEmpty())
                line.pieces.append(line.box);
        }
    }
    it.reset();
    m_api->Clear();
    return layout;
}

TextRecognizer::LineReading TextRecognizer::readLine(const TextImagePreparer::Prepared &prepared, const QRect &box,
                                                     Level level, const QSize &originalSize)
{
    return guarded(LineReading(), [&] { return readLineUnguarded(prepared, box, level, originalSize); });
}

TextRecognizer::LineReading TextRecognizer::readLineUnguarded(const TextImagePreparer::Prepared &prepared,
                                                              const QRect &box, Level level, const QSize &originalSize)
{
    LineReading reading;
    if (auto error = start()) {
        reading.error = std::move(error);
        return reading;
    }
    Pix *page = prepared.pix.get();
    const QRect crop = box.adjusted(-linePadding, -linePadding, linePadding, linePadding)
                           .intersected(QRect(0, 0, pixGetWidth(page), pixGetHeight(page)));
    if (crop.isEmpty())
        return reading;
    BOX *area = boxCreate(crop.x(), crop.y(), crop.width(), crop.height());
    if (!area)
        throw std::bad_alloc();
    TextImagePreparer::PixPtr linePix(pixClipRectangle(page, area, nullptr));
    boxDestroy(&area);
    if (!linePix)
        throw std::bad_alloc();

    configure(level);
    // The layout pass has found the line already: the line goes to the reader as it is.
    m_api->SetPageSegMode(tesseract::PSM_RAW_LINE);
    m_api->SetImage(linePix.get());
    m_api->SetSourceResolution(level == Level::accurate ? 300 : 96);
    if (m_api->Recognize(nullptr) != 0) {
        m_api->Clear();
        reading.error = makeError(operationFailed, QStringLiteral("The text recognition engine could not read the image. Try again with a smaller region."));
        return reading;
    }
    auto toOriginal = [&](const QRectF &inLine) {
        return prepared.toOriginal(inLine.translated(crop.topLeft()), originalSize);
    };
    Line line;
    line.box = prepared.toOriginal(QRectF(box), originalSize);
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    QStringList texts;
    if (it) {
        it->Begin();
        line.confidence = it->Confidence(tesseract::RIL_TEXTLINE);
        do {
            if (it->Empty(tesseract::RIL_WORD))
                continue;
            Word word;
            word.text = takeText(it->GetUTF8Text(tesseract::RIL_WORD));
            word.box = toOriginal(iteratorBox(*it, tesseract::RIL_WORD));
            word.confidence = it->Confidence(tesseract::RIL_WORD);
            if (word.text.isEmpty())
                continue;
            texts.append(word.text);
            line.words.append(word);
        } while (it->Next(tesseract::RIL_WORD));
    }
    it.reset();
    m_api->Clear();
    if (texts.isEmpty())
        return reading;
    line.text = texts.join(QLatin1Char(' '));
    reading.line = std::move(line);
    return reading;
}
