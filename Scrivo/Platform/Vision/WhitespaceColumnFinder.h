#pragma once

#include <QList>
#include <QRect>

#include <optional>

// Finds the columns of a table drawn without rules: the gaps between
// phrases that stay empty all the way down the rows. Words closer than the
// widest word space form one phrase, so a cell of several words stays one
// cell, also in monospaced fonts.
class WhitespaceColumnFinder
{
public:
    struct Columns {
        QList<int> separators;   // x of each gap's middle, left to right
        int firstLine = 0;       // the lines that make up the table
        int lastLine = 0;
    };

    // lines: word boxes per text line, lines top to bottom, boxes left to
    // right. em: the font size in pixels.
    static std::optional<Columns> find(const QList<QList<QRect>> &lines, double em);

    // Boxes of a line merged wherever the gap is no wider than a word space.
    static QList<QRect> phrases(const QList<QRect> &line, double em);
    // The widest gap between two words of one cell, in pixels.
    static int widestWordSpace(double em);

    static constexpr double kWordSpaceInEm = 0.8;
};
