#include "TableInkLayout.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {
struct PixDeleter {
    void operator()(Pix *pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;
struct BoxaDeleter {
    void operator()(Boxa *boxa) const { boxaDestroy(&boxa); }
};
using BoxaPtr = std::unique_ptr<Boxa, BoxaDeleter>;

// Screens are flat colour: most pixels lie on the page or on row shading.
// Photographs and noise spread over many levels.
constexpr double kMinimumFlatShare = 0.5;
// Ink of text on a screen is far darker than its page; faint marks are shading.
constexpr int kMinimumInkContrast = 60;

QList<QRect> boxesOf(Boxa *boxa)
{
    QList<QRect> boxes;
    const int count = boxa ? boxaGetCount(boxa) : 0;
    boxes.reserve(count);
    for (int i = 0; i < count; ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h) == 0)
            boxes.append(QRect(x, y, w, h));
    }
    return boxes;
}
}

std::array<qint64, 256> TableInkLayout::histogram(const QImage &grey)
{
    std::array<qint64, 256> counts{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++counts[row[x]];
    }
    return counts;
}

double TableInkLayout::flatShare(const QImage &grey)
{
    const std::array<qint64, 256> histogram = TableInkLayout::histogram(grey);
    const qint64 total = qint64(grey.width()) * grey.height();
    if (total == 0)
        return 0;
    auto around = [&](int level) {
        qint64 sum = 0;
        for (int l = std::max(0, level - 4); l <= std::min(255, level + 4); ++l)
            sum += histogram[l];
        return sum;
    };
    const int first = int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    int second = -1;
    for (int l = 0; l < 256; ++l) {
        if (std::abs(l - first) > 8 && (second < 0 || histogram[l] > histogram[second]))
            second = l;
    }
    return double(around(first) + (second >= 0 ? around(second) : 0)) / double(total);
}

TableInkLayout::TableInkLayout(const QImage &grey, int background)
{
    Q_ASSERT(grey.format() == QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    if (width < 8 || height < 8 || flatShare(grey) < kMinimumFlatShare)
        return;

    // Ink is what lies nearer the darkest common level than the page.
    const std::array<qint64, 256> histogram = TableInkLayout::histogram(grey);
    const qint64 darkest = std::max<qint64>(1, qint64(width) * height / 400);
    int inkLevel = 0;
    for (qint64 seen = 0; inkLevel < 255; ++inkLevel) {
        seen += histogram[inkLevel];
        if (seen >= darkest)
            break;
    }
    if (background - inkLevel < kMinimumInkContrast)
        return;
    m_inkLevel = inkLevel;
    // Thin strokes of small text are anti-aliased to grey: the threshold lies
    // nearer the page than the ink, so that their glyphs stay whole.
    const int threshold = background - (background - inkLevel) / 3;
    m_inkThreshold = threshold;

    PixPtr ink(pixCreate(width, height, 1));
    if (!ink)
        return;
    l_uint32 *data = pixGetData(ink.get());
    const int wpl = pixGetWpl(ink.get());
    for (int y = 0; y < height; ++y) {
        const uchar *row = grey.constScanLine(y);
        l_uint32 *line = data + qsizetype(y) * wpl;
        for (int x = 0; x < width; ++x) {
            if (row[x] < threshold)
                SET_DATA_BIT(line, x);
        }
    }
    const BoxaPtr components(pixConnCompBB(ink.get(), 8));
    const QList<QRect> blobs = boxesOf(components.get());

    // Specks of one or two pixels: noise, not dots (those come a few to a line).
    int specks = 0;
    std::vector<int> heights;
    for (const QRect &b : blobs) {
        if (b.width() <= 2 && b.height() <= 2)
            ++specks;
        else if (b.height() >= 4)
            heights.push_back(b.height());
    }
    if (heights.size() < 4 || specks > 20 + 2 * int(heights.size()))
        return;
    std::sort(heights.begin(), heights.end());
    const int median = heights[heights.size() / 2];
    // Four in five glyphs are at most as high as capitals and ascenders; the
    // rest are taller shapes such as brackets and joined letters.
    std::vector<int> glyphHeights;
    for (int h : heights) {
        if (h <= 3 * median)
            glyphHeights.push_back(h);
    }
    m_capitalHeight = std::max(4, glyphHeights[std::min(glyphHeights.size() - 1, glyphHeights.size() * 4 / 5)]);

    // Glyphs: no taller than a few lines of text, as long as a joined-up word
    // at most. What else is dark (pictures, textures) must be little of it.
    qint64 glyphArea = 0, otherArea = 0;
    PixPtr glyphs(pixCreate(width, height, 1));
    if (!glyphs)
        return;
    for (int i = 0; i < int(blobs.size()); ++i) {
        const QRect &b = blobs[i];
        const bool glyph = b.height() <= 3 * m_capitalHeight && b.width() <= 25 * m_capitalHeight;
        const qint64 area = qint64(b.width()) * b.height();
        if (!glyph) {
            otherArea += area;
            continue;
        }
        glyphArea += area;
        Pix *component = nullptr;
        BOX *box = boxaGetBox(components.get(), i, L_CLONE);
        component = pixClipRectangle(ink.get(), box, nullptr);
        boxDestroy(&box);
        if (component) {
            pixRasterop(glyphs.get(), b.x(), b.y(), b.width(), b.height(), PIX_SRC | PIX_DST, component, 0, 0);
            pixDestroy(&component);
        }
    }
    if (otherArea > glyphArea / 2)
        return;

    // Words: glyphs closer than a word space, with the accents and dots above them.
    const int joinAcross = std::max(3, m_capitalHeight / 3);
    const int joinDown = std::max(2, m_capitalHeight / 2);
    PixPtr joined(pixDilateBrick(nullptr, glyphs.get(), joinAcross, joinDown));
    if (!joined)
        return;
    const BoxaPtr wordBoxes(pixConnCompBB(joined.get(), 8));
    const QList<QRect> grown = boxesOf(wordBoxes.get());
    // The dilation grew each word; its glyphs' own boxes give it back.
    QList<QRect> words(grown.size());
    for (const QRect &b : blobs) {
        if (b.height() > 3 * m_capitalHeight || b.width() > 25 * m_capitalHeight)
            continue;
        m_glyphs.append(b);
        const QPoint centre = b.center();
        for (int w = 0; w < int(grown.size()); ++w) {
            if (grown[w].contains(centre)) {
                words[w] = words[w].united(b);
                break;
            }
        }
    }
    for (const QRect &word : words) {
        if (!word.isEmpty())
            m_words.append(word);
    }
    m_looksLikeText = !m_words.isEmpty();
}
