#pragma once

#include "Platform/Vision/RulingLineDetector.h"

#include <QList>
#include <QRect>

#include <optional>

// Lays a grid over the words of an image, from their boxes alone. Rules give
// the rows and columns where there are any, and a border that is missing
// between two cells merges them; without vertical rules the columns come
// from whitespace that persists down the rows, without horizontal rules the
// rows are the lines of text.
class TableGridBuilder
{
public:
    struct Cell {
        // Closed ranges of grid rows and columns.
        int firstRow, lastRow, firstColumn, lastColumn;
        QRect box;
        // Indices of the words whose centre lies in the cell.
        QList<int> words;
    };
    struct Grid {
        QList<int> rowBounds;      // rowCount + 1 positions, top to bottom
        QList<int> columnBounds;   // columnCount + 1 positions, left to right
        int rowCount = 0;
        int columnCount = 0;
        // Each cell once, by its first row, then its first column.
        QList<Cell> cells;
        // For every grid position, row by row, the index of its cell.
        QList<int> cellIndex;
        // The cell that holds a point, or -1 outside the grid.
        int cellAt(const QPoint &point) const;
    };

    // textHeight: the typical height of a glyph; em: the font size.
    TableGridBuilder(RulingLineDetector::Lines lines, QList<QRect> words, int textHeight, double em);

    // Nothing when the words lie in no grid: no ruled area, or fewer than
    // two rows that show at least two columns.
    std::optional<Grid> build() const;

    // Word indices grouped into lines of text, top to bottom, each left to right.
    static QList<QList<int>> groupIntoLines(const QList<QRect> &words, const QList<int> &indices);

private:
    struct Boundary {
        int position;
        const RulingLine *line;   // the rule drawn here, if any
    };

    std::optional<Grid> buildRuled() const;
    std::optional<Grid> buildUnruled() const;
    QRect ruledArea() const;
    QList<int> wordsIn(const QRect &area) const;
    QList<Boundary> textLineSeparators(const QList<int> &indices) const;
    std::optional<Grid> assemble(const QList<Boundary> &rows, const QList<Boundary> &columns) const;
    int boundaryTolerance() const;
    // The median blank height between consecutive lines of text.
    int lineGap() const;

    RulingLineDetector::Lines m_lines;
    QList<QRect> m_words;
    int m_textHeight;
    double m_em;
};
