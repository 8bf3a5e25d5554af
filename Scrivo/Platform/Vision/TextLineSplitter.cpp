/*
 * Walks the words of each line, gathers them into runs and emits each run with a box in fractions
 * of the image size, measured from the bottom left.
 */
#include "TextLineSplitter.h"

QList<RecognizedTextObservation> TextLineSplitter::observations(const QList<TextRecognizer::Line> &lines,
                                                                const QSize &imageSize)
{
    QList<RecognizedTextObservation> result;
    if (imageSize.isEmpty())
        return result;
    const double width = imageSize.width();
    const double height = imageSize.height();
    auto add = [&](const QString &text, const QRectF &box) {
        // The y axis is flipped: in an image 200 high, a box from 20 to 40 gets y 0.8 and height
        // 0.1.
        result.append({text, QRectF(box.x() / width, (height - box.bottom()) / height, box.width() / width,
                                    box.height() / height)});
    };
    for (const TextRecognizer::Line &line : lines) {
        if (line.words.isEmpty()) {
            add(line.text, line.box);
            continue;
        }
        QStringList texts;
        QRectF box;
        for (const TextRecognizer::Word &word : line.words) {
            if (!texts.isEmpty() && word.box.left() - box.right() > line.box.height()) {
                add(texts.join(QLatin1Char(' ')), box);
                texts.clear();
                box = QRectF();
            }
            texts.append(word.text);
            box = box.isNull() ? word.box : box.united(word.box);
        }
        add(texts.join(QLatin1Char(' ')), box);
    }
    return result;
}
