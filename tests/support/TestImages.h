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

// A QR code of the payload, black on white, each module moduleSize pixels, with a quiet zone.
QImage qrCode(const QString &payload, int moduleSize = 4);

// A plain image of one colour.
QImage blank(const QSize &size, const QColor &colour = Qt::white);

}
