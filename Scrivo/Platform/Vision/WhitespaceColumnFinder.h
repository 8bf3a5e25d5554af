#pragma once

#include <QList>
#include <QRect>

#include <optional>

// Finds the columns of a table drawn without rules: the gaps between
// phrases that stay empty all the way down the rows. Words closer than about
// a word space form one phrase, so a cell of several words stays one cell.
class WhitespaceColumnFinder
{
public:
    struct Columns {
        QList<int> separators;   // x of each gap's middle, left to right
        int firstLine = 0;       // the lines that make up the table
        int lastLine = 0;
    };

    // lines: word boxes per text line, lines top to bottom, boxes left to
    // right. wordHeight: the typical height of a word box.
    static std::optional<Columns> find(const QList<QList<QRect>> &lines, int wordHeight);

    // Boxes of a line merged wherever the gap is no wider than a word space.
    static QList<QRect> phrases(const QList<QRect> &line, int wordHeight);
};
