/*
 * Draws text pages and QR codes, and compares images pixel by pixel. The text functions measure
 * with the same font they paint with, size a canvas from that, and paint in logical coordinates
 * while the device pixel ratio does the scaling. They return the image with the ratio set back to
 * 1, so callers deal in image pixels only.
 */
#include "TestImages.h"

#include <QFontMetricsF>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

namespace {

// An image of the logical size at the style's scale, in the style's
// background, and a painter on it with the style's text colour.
QImage canvas(const QSize &logical, const TestImages::TextStyle &style)
{
    // Allocated in image pixels but painted in logical ones: 100 x 40 at scale 2 makes a 200 x 80
    // image on which the painter still works in 100 x 40.
    QImage image(logical * style.scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(style.scale);
    image.fill(style.dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
    return image;
}

void startPainting(QPainter &painter, QImage &image, const QFont &font, const TestImages::TextStyle &style)
{
    // The painter belongs to the caller and is left active, so the caller has to end it before the
    // image is changed or returned.
    painter.begin(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(style.dark ? QColor(0xd4, 0xd4, 0xd4) : QColor(0x1f, 0x1f, 0x1f));
}

}

namespace TestImages {

QImage text(const QStringList &lines, const TextStyle &style, QList<QRect> *wordBoxes)
{
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    const QFontMetricsF metrics(font);
    const qreal margin = 10;
    // Rounded up, so every line starts on a whole logical pixel.
    const qreal lineHeight = std::ceil(metrics.lineSpacing());
    qreal width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const QSize logical(int(std::ceil(width + 2 * margin)), int(std::ceil(lines.size() * lineHeight + 2 * margin)));

    QImage image = canvas(logical, style);
    QPainter painter;
    startPainting(painter, image, font, style);
    for (int i = 0; i < lines.size(); ++i) {
        // drawText at a point takes the baseline, hence the ascent on top of the line's upper
        // edge.
        const QPointF baseline(margin, margin + i * lineHeight + metrics.ascent());
        painter.drawText(baseline, lines.at(i));
        if (!wordBoxes)
            continue;
        qsizetype start = 0;
        const QString &line = lines.at(i);
        // Walks over runs of characters that are not spaces: "ab  cd" gives 0 to 2 and 4 to 6, end
        // excluded. Spaces at the end of a line leave start equal to end and add no box.
        while (start < line.size()) {
            while (start < line.size() && line.at(start).isSpace())
                ++start;
            qsizetype end = start;
            while (end < line.size() && !line.at(end).isSpace())
                ++end;
            if (end > start) {
                // Measures everything before the word, spaces included, to find where it starts.
                const qreal x = baseline.x() + metrics.horizontalAdvance(line.left(start));
                // The ink rectangle is relative to the baseline, so its y is negative for what
                // rises above it; the box hugs the glyphs, not the line height.
                const QRectF ink = metrics.tightBoundingRect(line.mid(start, end - start));
                const QRectF box(x + ink.x(), baseline.y() + ink.y(), ink.width(), ink.height());
                // Scaled to image pixels and then widened to whole ones so that no ink is cut off:
                // from 10.4 to 20.2 becomes 10 to 21.
                wordBoxes->append(QRectF(box.topLeft() * style.scale, box.size() * style.scale).toAlignedRect());
            }
            start = end;
        }
    }
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

QImage columns(const QStringList &heading, const QList<QStringList> &columns, const TextStyle &style)
{
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    const QFontMetricsF metrics(font);
    const qreal margin = 10;
    const qreal lineHeight = std::ceil(metrics.lineSpacing());
    const qreal gutter = 4 * style.pixelSize;
    QList<qreal> widths;
    qsizetype rows = 0;
    for (const QStringList &column : columns) {
        qreal width = 0;
        for (const QString &line : column)
            width = std::max(width, metrics.horizontalAdvance(line));
        widths.append(std::ceil(width));
        rows = std::max(rows, column.size());
    }
    qreal width = 0;
    for (qreal w : widths)
        width += w;
    // Gutters lie between columns, so three columns have two; the lower bound keeps an empty list
    // from subtracting one.
    width += gutter * std::max<qsizetype>(0, columns.size() - 1);
    for (const QString &line : heading)
        width = std::max(width, metrics.horizontalAdvance(line));
    // A blank line between the heading and the columns.
    const qreal top = heading.isEmpty() ? 0 : (heading.size() + 1) * lineHeight;
    // With lines of 16 px, a heading of 2 lines makes top 48, and 5 rows below it give 48 + 80 +
    // 20 = 148 px.
    const QSize logical(int(std::ceil(width + 2 * margin)), int(std::ceil(top + rows * lineHeight + 2 * margin)));

    QImage image = canvas(logical, style);
    QPainter painter;
    startPainting(painter, image, font, style);
    for (int i = 0; i < heading.size(); ++i)
        painter.drawText(QPointF(margin, margin + i * lineHeight + metrics.ascent()), heading.at(i));
    qreal x = margin;
    for (int c = 0; c < columns.size(); ++c) {
        // Columns may differ in length; each starts at the same top and simply ends earlier.
        for (int i = 0; i < columns.at(c).size(); ++i)
            painter.drawText(QPointF(x, margin + top + i * lineHeight + metrics.ascent()), columns.at(c).at(i));
        x += widths.at(c) + gutter;
    }
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

QImage qrCode(const QString &payload, int moduleSize)
{
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(0);
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    // Size 0 with margin 0 gives one matrix cell per module; scaling and quiet zone are added
    // below.
    const ZXing::BitMatrix matrix = writer.encode(payload.toStdWString(), 0, 0);
    const int quiet = 4;
    // The quiet zone is 4 modules on each side: 21 modules at 4 px make (21 + 8) * 4 = 116 px.
    const int side = (matrix.width() + 2 * quiet) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (matrix.get(x, y))
                painter.fillRect((x + quiet) * moduleSize, (y + quiet) * moduleSize, moduleSize, moduleSize, Qt::black);
        }
    }
    painter.end();
    return image;
}

QImage blank(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString differenceAsDrawn(const QImage &actual, const QImage &expected)
{
    // Checked first, because the loop below uses the same coordinates for both images.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel (%1,%2) is #%3, expected #%4 (premultiplied ARGB)")
                    .arg(x).arg(y)
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

}
