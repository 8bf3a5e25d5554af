#pragma once

#include <QImage>
#include <QRectF>

#include <memory>

struct Pix;

// Turns a screen image into what the recognition engine reads best. Screen
// text is small (11 to 16 px) and often light on dark; the engine reads dark
// text about 30 px high best, so the accurate level makes the image grey,
// inverts a dark background and scales the text to that size. The fast level
// hands the image over as it is.
class TextImagePreparer
{
public:
    // Capitals and ascenders 20 px high: lines of text about 30 px high.
    static constexpr double targetTextHeight = 20.0;
    // Bounds that keep a huge region from exhausting memory when scaled up.
    static constexpr qint64 maximumPreparedPixels = 40'000'000;
    static constexpr int maximumPreparedSide = 30'000;

    struct PixDeleter {
        void operator()(Pix *pix) const;
    };
    using PixPtr = std::unique_ptr<Pix, PixDeleter>;

    struct Prepared {
        PixPtr pix;
        // prepared = original * scale + border
        double scale = 1.0;
        int border = 0;
        bool inverted = false;
        // Maps a box in the prepared image back to the original image.
        QRectF toOriginal(const QRectF &preparedBox, const QSize &originalSize) const;
    };

    // Grey, dark text on light, text about textHeight high, padded.
    static Prepared prepareAccurate(const QImage &image, double textHeight = targetTextHeight);
    // The image as it is (transparency flattened onto white).
    static Prepared prepareFast(const QImage &image);

    // Grey with transparency flattened onto white.
    static QImage greyImage(const QImage &image);
    // Whether most of the image is dark, that is the background is.
    static bool hasDarkBackground(const QImage &grey);
    // The height in pixels of capitals and ascenders in dark-on-light grey
    // text, or 0 when there is none.
    static double estimatedTextHeight(const QImage &grey);
    static double estimatedTextHeight(Pix *grey);
};
