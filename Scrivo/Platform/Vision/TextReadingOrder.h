#pragma once

#include <QList>
#include <QRectF>

// The order in which a reader takes the text lines of an image: the lines of
// one column top to bottom, columns side by side left to right, and what
// lies across columns (a heading, a paragraph over the whole width) between
// the columns above it and those below it.
//
// The lines come in blocks, as a layout pass groups them (a paragraph, a
// column). The blocks are cut recursively at the empty channels between
// them (after Nagy's X-Y cut): first at channels that run down the whole
// part, which separate columns, taken left to right; where there is none, at
// channels across it, which separate bands, taken top to bottom. Blocks that
// no channel separates (a line that the layout pass set apart inside its
// paragraph) are read together: their lines top to bottom, lines side by
// side on one row left to right.
class TextReadingOrder
{
public:
    struct Line {
        // Origin top-left, y downwards.
        QRectF box;
        int block = 0;
    };

    // Indices into `lines` in reading order.
    static QList<int> order(const QList<Line> &lines);
};
