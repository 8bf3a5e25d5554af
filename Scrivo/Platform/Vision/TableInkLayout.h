#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <array>

// The ink of a region laid out as text would be, without reading it: the
// glyph-sized blobs, joined into words wherever they sit closer than a word
// space, and how high the text is. It also judges whether the ink is text
// at all: screens show text as flat colour with crisp glyphs, while noise,
// textures and photographs have no flat background, or break into specks or
// into blobs that are no glyphs.
class TableInkLayout
{
public:
    // grey: dark ink on a light background of the given level, rules erased.
    TableInkLayout(const QImage &grey, int background);

    bool looksLikeText() const { return m_looksLikeText; }
    // Word boxes in image pixels, in no particular order.
    const QList<QRect> &words() const { return m_words; }
    // The blobs of ink the words are made of: glyphs, or parts of them.
    const QList<QRect> &glyphs() const { return m_glyphs; }
    // The grey level below which a pixel is ink.
    int inkThreshold() const { return m_inkThreshold; }
    // The height of capitals and ascenders.
    int capitalHeight() const { return m_capitalHeight; }
    // The font size that height stands for: capitals are about 0.7 of it.
    double em() const { return m_capitalHeight / 0.7; }
    // The grey level of the darkest ink.
    int inkLevel() const { return m_inkLevel; }

    // The share of the image's pixels within a few levels of its one or two
    // most common levels (a page, and the shading of zebra rows).
    static double flatShare(const QImage &grey);
    // How many pixels of a grey image have each level.
    static std::array<qint64, 256> histogram(const QImage &grey);

private:
    QList<QRect> m_words;
    QList<QRect> m_glyphs;
    int m_inkThreshold = 0;
    int m_capitalHeight = 12;
    int m_inkLevel = 0;
    bool m_looksLikeText = false;
};
