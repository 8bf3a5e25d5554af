#include "UnreadInkFinder.h"

#include <leptonica/allheaders.h>

#include <algorithm>

namespace {
// Glyph cores are far darker than anti-aliased fringes and shading.
constexpr int kGlyphContrast = 80;
}

QList<QRect> UnreadInkFinder::find(const QImage &grey, int background, const QList<QRect> &readWords, int textHeight)
{
    Q_ASSERT(grey.format() == QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    if (width == 0 || height == 0)
        return {};
    Pix *ink = pixCreate(width, height, 1);
    if (!ink)
        return {};
    l_uint32 *data = pixGetData(ink);
    const int wpl = pixGetWpl(ink);
    const int limit = background - kGlyphContrast;
    for (int y = 0; y < height; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (row[x] < limit)
                SET_DATA_BIT(data + y * wpl, x);
        }
    }
    const QRect bounds(0, 0, width, height);
    for (const QRect &word : readWords) {
        const QRect cleared = word.adjusted(-2, -2, 2, 2) & bounds;
        if (!cleared.isEmpty())
            pixRasterop(ink, cleared.x(), cleared.y(), cleared.width(), cleared.height(), PIX_CLR, nullptr, 0, 0);
    }
    // Join the glyphs of a word, not the words of a line.
    Pix *joined = pixDilateBrick(nullptr, ink, std::max(3, textHeight / 2), std::max(1, textHeight / 3));
    BOXA *boxes = joined ? pixConnComp(joined, nullptr, 8) : nullptr;
    QList<QRect> found;
    const int count = boxes ? boxaGetCount(boxes) : 0;
    // The dilation adds about textHeight / 3 to the height of what it joins.
    const int grown = std::max(1, textHeight / 3) - 1;
    for (int i = 0; i < count; ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h);
        const int inkHeight = h - grown;
        // Glyph-sized: not specks of noise, not pictures.
        if (inkHeight >= textHeight * 2 / 5 && inkHeight <= 3 * textHeight)
            found.append(QRect(x, y, w, h));
    }
    boxaDestroy(&boxes);
    pixDestroy(&joined);
    pixDestroy(&ink);
    return found;
}
