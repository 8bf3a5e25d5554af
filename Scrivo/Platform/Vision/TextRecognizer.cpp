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

#include <exception>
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
        // The engine reports on stderr by default; our own log says what matters.
        api->SetVariable("debug_file", "/dev/null");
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

TextRecognizer::Result TextRecognizer::recognize(const QImage &image, Level level, Segmentation segmentation)
{
    try {
        return recognizeUnguarded(image, level, segmentation);
    } catch (const std::bad_alloc &) {
        if (m_api)
            m_api->Clear();
        Result result;
        result.imageSize = image.size();
        result.error = makeError(outOfMemory, QStringLiteral("The text recognition engine ran out of memory. Try a smaller region."));
        return result;
    } catch (const std::exception &e) {
        if (m_api)
            m_api->Clear();
        Result result;
        result.imageSize = image.size();
        result.error = makeError(internalError, QStringLiteral("The text recognition engine failed (%1). Try again.")
                                                    .arg(QString::fromLocal8Bit(e.what())));
        return result;
    } catch (...) {
        if (m_api)
            m_api->Clear();
        Result result;
        result.imageSize = image.size();
        result.error = makeError(internalError, QStringLiteral("The text recognition engine failed. Try again."));
        return result;
    }
}

TextRecognizer::Result TextRecognizer::recognizeUnguarded(const QImage &image, Level level, Segmentation segmentation)
{
    Result result;
    result.imageSize = image.size();
    if (const RequestHook hook = currentHook()) {
        if (auto error = hook(level, image)) {
            result.error = std::move(error);
            return result;
        }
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

    const TextImagePreparer::Prepared prepared = level == Level::accurate ? TextImagePreparer::prepareAccurate(image)
                                                                          : TextImagePreparer::prepareFast(image);
    // The accurate level has already turned light text dark; a second, inverted reading of doubtful lines only costs time.
    m_api->SetVariable("tessedit_do_invert", level == Level::accurate ? "0" : "1");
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
