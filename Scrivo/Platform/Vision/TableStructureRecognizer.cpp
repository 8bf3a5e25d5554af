#include "TableStructureRecognizer.h"

#include "Platform/Vision/RulingLineDetector.h"
#include "Platform/Vision/TableGridBuilder.h"
#include "Platform/Vision/TextImagePreparer.h"
#include "Platform/Vision/TextRecognizer.h"
#include "Platform/Vision/UnreadInkFinder.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace {
// The height, in pixels, that the glyph blobs of a value read on its own are scaled to.
constexpr double kRescueTextHeight = 30.0;
constexpr qsizetype kMaximumRescues = 64;
}

int TableStructureRecognizer::backgroundLevel(const QImage &grey)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[row[x]];
    }
    return int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

TableStructureRecognizer::Result TableStructureRecognizer::recognize(const QImage &image, TextRecognizer &engine)
{
    Result result;
    QImage grey = TextImagePreparer::greyImage(image);
    if (grey.isNull()) {
        result.error = TextRecognizer::makeError(TextRecognizer::invalidImage,
                                                 QStringLiteral("The selected image could not be processed."));
        return result;
    }
    int background = backgroundLevel(grey);
    if (background < 128) {
        grey.invertPixels();
        background = 255 - background;
    }

    const RulingLineDetector detector(grey, background);
    RulingLineDetector::Lines lines = detector.detect();
    const int textHeight = detector.textHeight();

    // Rules read as "|", "_" or worse, and glue cells into one line.
    QImage erased = grey;
    {
        QPainter painter(&erased);
        const QColor paper(background, background, background);
        for (const RulingLine &h : lines.horizontal) {
            for (const auto &span : h.spans)
                painter.fillRect(QRect(span.first - 1, h.position - h.thickness / 2 - 2, span.second - span.first + 2,
                                       h.thickness + 4),
                                 paper);
        }
        for (const RulingLine &v : lines.vertical) {
            for (const auto &span : v.spans)
                painter.fillRect(QRect(v.position - v.thickness / 2 - 2, span.first - 1, v.thickness + 4,
                                       span.second - span.first + 2),
                                 paper);
        }
    }

    const TextRecognizer::Result read =
        engine.recognize(erased, TextRecognizer::Level::accurate, TextRecognizer::Segmentation::sparseText);
    if (read.error) {
        result.error = read.error;
        return result;
    }
    QList<RecognizedWord> words;
    QList<QRect> readBoxes;
    for (const TextRecognizer::Line &line : read.lines) {
        for (const TextRecognizer::Word &word : line.words) {
            const QRect box = word.box.toAlignedRect();
            words.append({word.text, box, word.confidence});
            readBoxes.append(box);
        }
    }

    // Short values that sparse recognition skipped, read one at a time.
    const QRect bounds = erased.rect();
    QList<QRect> unread = UnreadInkFinder::find(erased, background, readBoxes, textHeight);
    // A picture or a textured background can break into many blobs; a table
    // rarely hides more than a few dozen lone values.
    if (unread.size() > kMaximumRescues)
        unread.resize(kMaximumRescues);
    for (const QRect &blob : unread) {
        const QRect crop = blob.adjusted(-textHeight, -textHeight / 2, textHeight, textHeight / 2) & bounds;
        // Scaled here by the size of the text around it: a lone glyph says
        // little about its own size.
        const double factor = std::clamp(kRescueTextHeight / textHeight, 1.0, 4.0);
        QImage value = erased.copy(crop);
        value = value.scaled(qRound(value.width() * factor), qRound(value.height() * factor), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
        const TextRecognizer::Result valueRead =
            engine.recognize(value, TextRecognizer::Level::fast, TextRecognizer::Segmentation::singleLine);
        if (valueRead.error) {
            result.error = valueRead.error;
            return result;
        }
        const QString text = valueRead.text().simplified();
        if (!text.isEmpty()) {
            // The blob was grown to join its glyphs; give back the growth.
            const int grown = std::max(0, textHeight / 6);
            words.append({text, blob.adjusted(0, grown, 0, -grown), 0});
        }
    }

    if (auto table = TableGridBuilder(std::move(lines), std::move(words), textHeight).build())
        result.tables.append(*table);
    return result;
}
