#pragma once

#include "Platform/Vision/RulingLine.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <memory>

struct Pix;

// Finds the rules of a table in a grey image with dark ink on a light
// background: the ink is opened with long thin bricks, so that only runs far
// longer than any glyph stroke survive, and the segments are clustered into
// lines. Short rules such as link underlines and thick bands such as zebra
// row shading are left out.
class RulingLineDetector
{
public:
    struct Lines {
        QList<RulingLine> horizontal;   // top to bottom
        QList<RulingLine> vertical;     // left to right
        bool isEmpty() const { return horizontal.isEmpty() && vertical.isEmpty(); }
    };

    // background: the grey level of the page; ink is anything clearly darker.
    RulingLineDetector(const QImage &grey, int background);
    ~RulingLineDetector();

    // Median height of the glyph-sized blobs of ink, a stand-in for the text size.
    int textHeight() const { return m_textHeight; }
    Lines detect() const;

private:
    struct PixDeleter {
        void operator()(Pix *pix) const;
    };
    using PixPtr = std::unique_ptr<Pix, PixDeleter>;

    QList<RulingLine> findLines(bool horizontal) const;

    int m_width = 0;
    int m_height = 0;
    PixPtr m_ink;
    int m_textHeight = 12;
    // Where the glyph-sized blobs lie: the text of the table.
    QRect m_textArea;
};
