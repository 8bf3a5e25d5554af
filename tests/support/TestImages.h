#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

// Images that tests draw for the real recognition engine, as a screen shows them.
namespace TestImages {

struct TextStyle {
    QString family = QStringLiteral("DejaVu Sans");
    int pixelSize = 13;
    bool dark = false;
    int scale = 1;
};

// The lines drawn top to bottom with a small margin. When wordBoxes is given
// it receives the box of every word, in image pixels, in drawing order.
QImage text(const QStringList &lines, const TextStyle &style = {}, QList<QRect> *wordBoxes = nullptr);

// A page: the heading lines across the top, then the columns side by side
// below it, a gutter of four ems between them.
QImage columns(const QStringList &heading, const QList<QStringList> &columns, const TextStyle &style = {});

// A QR code of the payload, black on white, each module moduleSize pixels, with a quiet zone.
QImage qrCode(const QString &payload, int moduleSize = 4);

// A plain image of one colour.
QImage blank(const QSize &size, const QColor &colour = Qt::white);

// Empty when the two images draw the same pixels, else the first difference.
// Both are compared premultiplied, the form in which a pixmap holds and paints
// them: premultiplying rounds exactly on every CPU, while taking a premultiplied
// pixel back to straight alpha does not (Qt's SIMD paths round differently),
// so a straight-alpha comparison after a pixmap round trip is not a fair test.
QString differenceAsDrawn(const QImage &actual, const QImage &expected);

}
