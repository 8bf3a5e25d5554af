/*
 * Converts a QImage into a Leptonica image for the recognition engine and keeps the numbers needed
 * to map boxes back. The accurate path goes through grey, inversion of a dark image, measuring,
 * scaling and a white margin; the order matters because measuring counts dark shapes and the scale
 * comes from the measured height. The fast path only flattens transparency and copies the pixels.
 * A Leptonica image that cannot be created throws std::bad_alloc, whereas a failed threshold or
 * shape search just gives a height of 0.
 */
#include "TextImagePreparer.h"

#include <QPainter>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

using PixPtr = TextImagePreparer::PixPtr;

PixPtr pixFromGrey(const QImage &grey)
{
    const int width = grey.width();
    const int height = grey.height();
    PixPtr pix(pixCreate(width, height, 8));
    if (!pix)
        throw std::bad_alloc();
    // Row by row as bytes; the engine's library keeps the bytes of each
    // 32-bit word in the machine's order, which one pass puts right.
    l_uint32 *data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    // Only width bytes are copied per row, because the two libraries may pad their rows
    // differently. The 64-bit offset keeps y * wpl from overflowing on huge images.
    for (int y = 0; y < height; ++y)
        std::memcpy(data + qsizetype(y) * wpl, grey.constScanLine(y), size_t(width));
    pixEndianByteSwap(pix.get());
    return pix;
}

PixPtr pixFromRgb(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    PixPtr pix(pixCreate(rgb.width(), rgb.height(), 32));
    if (!pix)
        throw std::bad_alloc();
    l_uint32 *data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        l_uint32 *line = data + qsizetype(y) * wpl;
        // composeRGBPixel builds whole 32-bit words, so no byte swap is needed here, unlike in the
        // grey copy.
        for (int x = 0; x < rgb.width(); ++x)
            composeRGBPixel(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), line + x);
    }
    return pix;
}

QImage flattened(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    // The painter must let go of the image before it is returned.
    painter.end();
    return opaque;
}

}

void TextImagePreparer::PixDeleter::operator()(Pix *pix) const
{
    pixDestroy(&pix);
}

QRectF TextImagePreparer::Prepared::toOriginal(const QRectF &preparedBox, const QSize &originalSize) const
{
    // The margin was added after scaling, so it comes off before the division: with scale 2 and
    // border 10, a box at x 50 and 40 wide becomes x 20 and 20 wide. The clip then drops any part
    // that lay in the margin.
    QRectF box((preparedBox.x() - border) / scale, (preparedBox.y() - border) / scale, preparedBox.width() / scale,
               preparedBox.height() / scale);
    return box.intersected(QRectF(QPointF(0, 0), QSizeF(originalSize)));
}

QImage TextImagePreparer::greyImage(const QImage &image)
{
    return flattened(image).convertToFormat(QImage::Format_Grayscale8);
}

bool TextImagePreparer::hasDarkBackground(const QImage &grey)
{
    const int width = grey.width();
    const int height = grey.height();
    std::vector<qint64> histogram(256, 0);
    for (int y = 0; y < height; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x)
            ++histogram[row[x]];
    }
    // Finds the median grey level. Text covers less area than its background, so the median falls
    // on the background; of 100 pixels, 50 below level 128 are enough to count as dark.
    const qint64 half = (qint64(width) * height + 1) / 2;
    qint64 seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen >= half)
            return level < 128;
    }
    return false;
}

double TextImagePreparer::estimatedTextHeight(const QImage &grey)
{
    if (grey.width() < 2 || grey.height() < 2)
        return 0;
    return estimatedTextHeight(pixFromGrey(grey).get());
}

double TextImagePreparer::estimatedTextHeight(Pix *grey)
{
    const int width = pixGetWidth(grey);
    const int height = pixGetHeight(grey);
    if (width < 2 || height < 2)
        return 0;
    Pix *binaryRaw = nullptr;
    // One tile over the whole image: a global Otsu threshold, which suits the
    // even backgrounds of screens.
    const int tileWidth = std::max(16, width);
    // Leptonica rejects tiles under 16 pixels, hence the lower bound for small images.
    const int tileHeight = std::max(16, height);
    if (pixOtsuAdaptiveThreshold(grey, tileWidth, tileHeight, 0, 0, 0.0f, nullptr, &binaryRaw) != 0 || !binaryRaw)
        return 0;
    PixPtr binary(binaryRaw);
    // Each 8-connected group of dark pixels gives one box, roughly a glyph. Light text must be
    // inverted beforehand, or the background would be measured instead.
    BOXA *boxes = pixConnCompBB(binary.get(), 8);
    if (!boxes)
        return 0;
    std::vector<int> heights;
    const int count = boxaGetCount(boxes);
    heights.reserve(count);
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) != 0)
            continue;
        // Dots, rules, frames and whole panels are not glyphs.
        if (h < 3 || h > height * 9 / 10 || w > 25 * h)
            continue;
        heights.push_back(h);
    }
    boxaDestroy(&boxes);
    if (heights.empty())
        return 0;
    // Four in five glyphs are at most as high as capitals and ascenders; the
    // rest are taller shapes such as brackets and joined letters.
    const size_t k = std::min(heights.size() - 1, heights.size() * 4 / 5);
    // Only the element at k has to be in its sorted place, so a full sort is not needed. With ten
    // heights k is 8, the ninth smallest.
    std::nth_element(heights.begin(), heights.begin() + k, heights.end());
    return heights[k];
}

TextImagePreparer::Prepared TextImagePreparer::prepareAccurate(const QImage &image, double textHeight)
{
    Prepared prepared;
    QImage grey = greyImage(image);
    if (hasDarkBackground(grey)) {
        grey.invertPixels();
        prepared.inverted = true;
    }
    PixPtr pix = pixFromGrey(grey);
    const double inkHeight = estimatedTextHeight(pix.get());
    // Glyphs 10 px high with a target of 20 give a scale of 2. Without measurable text the size
    // stays as it is.
    double scale = inkHeight > 0 ? textHeight / inkHeight : 1.0;
    scale = std::clamp(scale, 0.25, 4.0);
    // The caps come after the clamp and may push the scale below 0.25. An image of 10 million
    // pixels at scale 4 would grow to 160 million, so it is held to the square root of 40 / 10,
    // which is 2.
    const double pixels = double(grey.width()) * grey.height() * scale * scale;
    if (pixels > double(maximumPreparedPixels))
        scale = std::sqrt(double(maximumPreparedPixels) / (double(grey.width()) * grey.height()));
    scale = std::min(scale, double(maximumPreparedSide) / std::max(grey.width(), grey.height()));
    // Scaling by less than a few percent only blurs.
    if (std::abs(scale - 1.0) < 0.05)
        scale = 1.0;

    if (scale != 1.0) {
        PixPtr scaled(pixScale(pix.get(), float(scale), float(scale)));
        if (!scaled)
            throw std::bad_alloc();
        pix = std::move(scaled);
    }
    // Text that touches the edge of the region is read badly; give it a margin.
    prepared.border = int(std::lround(targetTextHeight / 2));
    // 255 is white in an 8-bit image and matches the background, which is light by now. The margin
    // is in prepared pixels, whatever the scale.
    PixPtr padded(pixAddBorder(pix.get(), prepared.border, 255));
    if (!padded)
        throw std::bad_alloc();
    prepared.pix = std::move(padded);
    prepared.scale = scale;
    return prepared;
}

TextImagePreparer::Prepared TextImagePreparer::prepareFast(const QImage &image)
{
    Prepared prepared;
    // Scale 1 and border 0 stay at their defaults, so toOriginal only clips.
    prepared.pix = pixFromRgb(flattened(image));
    return prepared;
}
