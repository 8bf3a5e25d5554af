#pragma once

#include "Platform/Vision/TextRecognizer.h"

#include <QList>

// Mends the columns of a layout pass over screen text. On a few lines side
// by side the pass reads each row across the gutter as one line; where at
// least three rows on each side of one empty channel (as wide as two ems,
// wider than the gaps that cut lines into pieces) hold text, and the text
// left of it fills its column the way wrapped prose does, the lines are cut
// at the channel and each side becomes a block of its own. Aligned comments
// in code and the columns of a table, whose left sides end raggedly, stay
// in their rows. The pass also errs the other way and sets the numbers of a
// list apart as a column: lines on one row with no more than a wide word
// space between them are joined first.
class TextColumnFinder
{
public:
    // The same lines, joined and cut as above; cut lines get new blocks.
    static QList<TextRecognizer::LayoutLine> split(const QList<TextRecognizer::LayoutLine> &lines);
};
