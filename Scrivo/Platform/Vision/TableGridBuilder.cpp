/*
 * Turns ruling lines and word boxes into a grid of cells: row bounds and column bounds are found
 * first, then assemble() makes cells of the two lists. With rules present, the area they span is
 * measured and a direction that has none takes its bounds from the text; with no rules both
 * directions do. A bound keeps a pointer to its rule if it has one, and merging starts only across
 * such bounds. Words are passed about as indices into m_words, and a word belongs where its centre
 * lies. Too few rows or columns end the build with no grid.
 */
#include "TableGridBuilder.h"

#include "Platform/Vision/WhitespaceColumnFinder.h"

#include <algorithm>
#include <numeric>

namespace {
// Half the width is added to the left edge, so a box 10 wide at 0 has its centre at 5, where
// QRect::center() gives 4. Area, band and cell tests all use this one, so that a word near a bound
// falls on the same side in each.
QPoint centreOf(const QRect &box)
{
    return {box.left() + box.width() / 2, box.top() + box.height() / 2};
}

// Needs ascending bounds. A value on a bound belongs to the band that starts there: with 0, 10,
// 20, the value 10 gives band 1. Below the first bound the result is -1, and 20 gives 2, which is
// no band, so callers must check the range first.
int indexOfBand(const QList<int> &bounds, int value)
{
    const auto it = std::upper_bound(bounds.begin(), bounds.end(), value);
    return int(it - bounds.begin()) - 1;
}

// Groups of grid positions that become one cell. unite() returns true only when it joined two
// separate groups, which is how assemble() knows that another pass is needed.
struct UnionFind {
    explicit UnionFind(int n)
        : parent(n)
    {
        std::iota(parent.begin(), parent.end(), 0);
    }
    int find(int i)
    {
        // Halves the path on the way up, so that later lookups are short.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    bool unite(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return false;
        // The lower index becomes the root, so parents never point to a higher index and find()
        // ends.
        parent[std::max(a, b)] = std::min(a, b);
        return true;
    }
    std::vector<int> parent;
};
}

// The floors of 4 keep tolerances and reaches usable for tiny text. Empty boxes are dropped, so
// word indices count the boxes that are kept: of A, an empty box and B, B has index 1.
TableGridBuilder::TableGridBuilder(RulingLineDetector::Lines lines, QList<QRect> words, int textHeight, double em)
    : m_lines(std::move(lines))
    , m_textHeight(std::max(4, textHeight))
    , m_em(std::max(4.0, em))
{
    for (const QRect &word : words) {
        if (!word.isEmpty())
            m_words.append(word);
    }
}

int TableGridBuilder::Grid::cellAt(const QPoint &point) const
{
    // The last bounds lie outside, as bands include their start but not their end. Without this
    // check indexOfBand() could return a row or column that does not exist.
    if (point.y() < rowBounds.first() || point.y() >= rowBounds.last() || point.x() < columnBounds.first()
        || point.x() >= columnBounds.last())
        return -1;
    const int r = indexOfBand(rowBounds, point.y());
    const int c = indexOfBand(columnBounds, point.x());
    return cellIndex[r * (int(columnBounds.size()) - 1) + c];
}

std::optional<TableGridBuilder::Grid> TableGridBuilder::build() const
{
    if (m_words.isEmpty())
        return std::nullopt;
    return m_lines.isEmpty() ? buildUnruled() : buildRuled();
}

// How far apart two positions may lie and still count as the same bound; assemble() also trims
// this much off the ends of a shared side. A text height of 12 gives 4, and one of 8 gives the
// minimum of 3.
int TableGridBuilder::boundaryTolerance() const
{
    return std::max(3, m_textHeight / 3);
}

QList<QList<int>> TableGridBuilder::groupIntoLines(const QList<QRect> &words, const QList<int> &indices)
{
    QList<int> order = indices;
    // Going down by centre lets a line gather its words before those of the next line are tried.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return centreOf(words[a]).y() < centreOf(words[b]).y();
    });
    struct Line {
        QList<int> members;
        int top;
        int bottom;
    };
    QList<Line> lines;
    for (int i : order) {
        const QRect &box = words[i];
        Line *home = nullptr;
        for (Line &line : lines) {
            const int overlap = std::min(line.bottom, box.bottom()) - std::max(line.top, box.top()) + 1;
            // Half the height of the smaller of the two must overlap, so a low comma or a raised
            // mark still joins its line. For a line at 10 to 21, a box at 16 to 27 overlaps by 6
            // of 12 and joins; at 17 to 28 it overlaps by 5 and starts a new line.
            if (overlap * 2 >= std::min(line.bottom - line.top + 1, box.height())) {
                home = &line;
                break;
            }
        }
        if (home) {
            home->members.append(i);
            // The line's extent grows with its words, so the next box is compared with all of them
            // together.
            home->top = std::min(home->top, box.top());
            home->bottom = std::max(home->bottom, box.bottom());
        } else {
            lines.append({{i}, box.top(), box.bottom()});
        }
    }
    // Lines were opened in order of centre, and a tall word may have raised a top since; callers
    // pair neighbouring lines and need them in order.
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.top < b.top; });
    QList<QList<int>> result;
    for (Line &line : lines) {
        std::sort(line.members.begin(), line.members.end(),
                  [&](int a, int b) { return words[a].left() < words[b].left(); });
        result.append(line.members);
    }
    return result;
}

QList<int> TableGridBuilder::wordsIn(const QRect &area) const
{
    QList<int> inside;
    for (int i = 0; i < m_words.size(); ++i) {
        if (area.contains(centreOf(m_words[i])))
            inside.append(i);
    }
    return inside;
}

// One bound between each two neighbouring lines, halfway between the lowest bottom above and the
// highest top below: 20 and 27 give 24. Lines that overlap get the middle of their overlap, and
// fewer than two lines give no bound.
QList<TableGridBuilder::Boundary> TableGridBuilder::textLineSeparators(const QList<int> &indices) const
{
    const QList<QList<int>> lines = groupIntoLines(m_words, indices);
    QList<Boundary> separators;
    for (int i = 1; i < lines.size(); ++i) {
        int above = INT_MIN;
        for (int w : lines[i - 1])
            above = std::max(above, m_words[w].bottom());
        int below = INT_MAX;
        for (int w : lines[i])
            below = std::min(below, m_words[w].top());
        separators.append({(above + below + 1) / 2, nullptr});
    }
    return separators;
}

// Needs at least one rule, since the starting extremes are no valid rectangle. A single rule sets
// all four sides, two by its ends and two by its position.
QRect TableGridBuilder::ruledArea() const
{
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (const RulingLine &h : m_lines.horizontal) {
        left = std::min(left, h.start());
        right = std::max(right, h.end());
        top = std::min(top, h.position);
        bottom = std::max(bottom, h.position);
    }
    for (const RulingLine &v : m_lines.vertical) {
        left = std::min(left, v.position);
        right = std::max(right, v.position);
        top = std::min(top, v.start());
        bottom = std::max(bottom, v.end());
    }
    QRect area(QPoint(left, top), QPoint(right, bottom));

    // Rules in one direction only: the rows or columns beyond the outermost
    // rule belong to the table when their text sits close to it.
    const bool onlyHorizontal = m_lines.vertical.isEmpty();
    const bool onlyVertical = m_lines.horizontal.isEmpty();
    if (!onlyHorizontal && !onlyVertical)
        return area;
    // Reach the next line of text however far the rows are spaced.
    int reach = std::max(2 * m_textHeight, lineGap() * 3 / 2 + 1);
    // Widely spaced rules suggest tall rows, so the reach may grow to three fifths of the median
    // band: bands of 40, 40 and 90 give 24. The differences are band heights only if the rules
    // come in order of position.
    if (onlyHorizontal && m_lines.horizontal.size() >= 2) {
        QList<int> bands;
        for (int i = 1; i < m_lines.horizontal.size(); ++i)
            bands.append(m_lines.horizontal[i].position - m_lines.horizontal[i - 1].position);
        std::sort(bands.begin(), bands.end());
        reach = std::max(reach, bands[bands.size() / 2] * 3 / 5);
    }
    // Sideways the distance to the next column counts, not the line spacing, so the reach found
    // above is replaced.
    if (onlyVertical)
        reach = 3 * m_textHeight;
    // A word taken in moves the edge and may bring the next line within reach, so the words are
    // gone through until none is added. With a reach of 24 and the bottom at 100, a line at 110 to
    // 121 moves it to 122, and one starting at 135 then follows. A word taken in has its centre
    // inside and is skipped afterwards, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const QRect &box : m_words) {
            const QPoint c = centreOf(box);
            if (area.contains(c))
                continue;
            if (onlyHorizontal && c.x() >= area.left() && c.x() <= area.right()) {
                if (c.y() < area.top() && area.top() - box.bottom() <= reach) {
                    area.setTop(box.top() - 1);
                    grew = true;
                } else if (c.y() > area.bottom() && box.top() - area.bottom() <= reach) {
                    area.setBottom(box.bottom() + 1);
                    grew = true;
                }
            }
            if (onlyVertical && c.y() >= area.top() && c.y() <= area.bottom()) {
                if (c.x() < area.left() && area.left() - box.right() <= reach) {
                    area.setLeft(box.left() - 1);
                    grew = true;
                } else if (c.x() > area.right() && box.left() - area.right() <= reach) {
                    area.setRight(box.right() + 1);
                    grew = true;
                }
            }
        }
    }
    return area;
}

std::optional<TableGridBuilder::Grid> TableGridBuilder::buildRuled() const
{
    const QRect area = ruledArea();
    const QList<int> inside = wordsIn(area);
    const int tolerance = boundaryTolerance();

    // Edges of the area, unless a rule lies there already.
    auto withEdges = [&](QList<Boundary> bounds, int first, int last) {
        // The first edge is put in front and the sort is stable, so at equal positions it precedes
        // a rule and is replaced by it. Of two rules within the tolerance the first stays; an edge
        // just after a rule is dropped. Keeping the rule matters because assemble() can merge
        // cells only where a bound has one.
        bounds.prepend({first, nullptr});
        bounds.append({last, nullptr});
        std::stable_sort(bounds.begin(), bounds.end(),
                         [](const Boundary &a, const Boundary &b) { return a.position < b.position; });
        QList<Boundary> kept;
        for (const Boundary &b : bounds) {
            if (!kept.isEmpty() && b.position - kept.last().position <= tolerance) {
                if (!kept.last().line)
                    kept.last() = b;
                continue;
            }
            kept.append(b);
        }
        return kept;
    };

    QList<Boundary> rows;
    if (!m_lines.horizontal.isEmpty()) {
        // The bounds point into m_lines, so the loop must go by reference; a pointer to a copy
        // would dangle.
        for (const RulingLine &h : m_lines.horizontal)
            rows.append({h.position, &h});
        rows = withEdges(rows, area.top(), area.bottom());
        if (m_lines.vertical.isEmpty()) {
            // Rules between some rows only (a header rule, a top and bottom
            // rule): a band of several lines of text is several rows, unless
            // nearly every band holds one line and the rest are wrapped cells.
            QList<QList<int>> bandWords(rows.size() - 1);
            QList<int> bandLines(rows.size() - 1, 0);
            int withText = 0, singleLine = 0;
            for (int b = 0; b + 1 < rows.size(); ++b) {
                for (int w : inside) {
                    const int y = centreOf(m_words[w]).y();
                    if (y >= rows[b].position && y < rows[b + 1].position)
                        bandWords[b].append(w);
                }
                bandLines[b] = int(groupIntoLines(m_words, bandWords[b]).size());
                withText += bandLines[b] > 0;
                singleLine += bandLines[b] == 1;
            }
            // True when fewer than two thirds of the bands with text hold a single line. With 4 of
            // 5 single the remaining band is kept whole as wrapped text; with 1 of 3 the bands are
            // split into lines.
            const bool textRows = singleLine * 3 < withText * 2;
            QList<Boundary> split;
            for (int b = 0; b + 1 < rows.size(); ++b) {
                split.append(rows[b]);
                // A band that ends at the edge of the area has no rule to close it there, so its
                // lines are split into rows whatever the other bands show.
                const bool outsideRules = !rows[b].line || !rows[b + 1].line;
                if (bandLines[b] > 1 && (textRows || outsideRules))
                    split.append(textLineSeparators(bandWords[b]));
            }
            split.append(rows.last());
            rows = split;
        }
    } else {
        rows = withEdges(textLineSeparators(inside), area.top(), area.bottom());
        // Three bounds make two rows; a single line of text between vertical rules is not taken
        // for a table.
        if (rows.size() < 3)
            return std::nullopt;
    }

    QList<Boundary> columns;
    if (!m_lines.vertical.isEmpty()) {
        for (const RulingLine &v : m_lines.vertical)
            columns.append({v.position, &v});
    } else {
        QList<QList<QRect>> lineBoxes;
        // Only words inside the ruled area are used, so text around the table cannot close the
        // gaps between its columns.
        for (const QList<int> &line : groupIntoLines(m_words, inside)) {
            QList<QRect> boxes;
            for (int w : line)
                boxes.append(m_words[w]);
            lineBoxes.append(boxes);
        }
        const auto found = WhitespaceColumnFinder::find(lineBoxes, m_em);
        if (!found)
            return std::nullopt;
        for (int x : found->separators)
            columns.append({x, nullptr});
    }
    columns = withEdges(columns, area.left(), area.right());
    return assemble(rows, columns);
}

std::optional<TableGridBuilder::Grid> TableGridBuilder::buildUnruled() const
{
    QList<int> all(m_words.size());
    std::iota(all.begin(), all.end(), 0);
    const QList<QList<int>> lines = groupIntoLines(m_words, all);
    QList<QList<QRect>> lineBoxes;
    for (const QList<int> &line : lines) {
        QList<QRect> boxes;
        for (int w : line)
            boxes.append(m_words[w]);
        lineBoxes.append(boxes);
    }
    const auto found = WhitespaceColumnFinder::find(lineBoxes, m_em);
    if (!found)
        return std::nullopt;

    QList<int> members;
    QRect area;
    // The finder's line numbers index lineBoxes, which was filled in the order of lines, so they
    // serve for both. Lines outside this run do not shape the grid.
    for (int i = found->firstLine; i <= found->lastLine; ++i) {
        for (int w : lines[i]) {
            members.append(w);
            area = area.united(m_words[w]);
        }
    }
    QList<Boundary> rows{{area.top(), nullptr}};
    rows.append(textLineSeparators(members));
    // QRect's bottom and right are the last pixels inside, while the last bound is excluded, hence
    // the added one here and for the columns.
    rows.append({area.bottom() + 1, nullptr});
    QList<Boundary> columns{{area.left(), nullptr}};
    for (int x : found->separators)
        columns.append({x, nullptr});
    columns.append({area.right() + 1, nullptr});
    return assemble(rows, columns);
}

std::optional<TableGridBuilder::Grid> TableGridBuilder::assemble(const QList<Boundary> &rows,
                                                          const QList<Boundary> &columns) const
{
    const int rowCount = int(rows.size()) - 1;
    const int columnCount = int(columns.size()) - 1;
    if (rowCount < 1 || columnCount < 1)
        return std::nullopt;
    // Leaves the corners out of the comparison, where crossing rules meet: with a tolerance of 4,
    // a side from 100 to 140 is judged from 104 to 136.
    const int inset = boundaryTolerance();
    auto cellIndex = [&](int r, int c) { return r * columnCount + c; };

    // Where a rule runs between two cells but is missing along most of
    // their shared side, the two are one merged cell.
    UnionFind cells(rowCount * columnCount);
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c + 1 < columnCount; ++c) {
            const RulingLine *rule = columns[c + 1].line;
            // A bound found from text has no rule and so separates its cells in every row; only a
            // rule that is there but has a gap can join them.
            if (rule && rule->coverage(rows[r].position + inset, rows[r + 1].position - inset) < 0.5)
                cells.unite(cellIndex(r, c), cellIndex(r, c + 1));
        }
    }
    for (int r = 0; r + 1 < rowCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            const RulingLine *rule = rows[r + 1].line;
            if (rule && rule->coverage(columns[c].position + inset, columns[c + 1].position - inset) < 0.5)
                cells.unite(cellIndex(r, c), cellIndex(r + 1, c));
        }
    }
    // A merged cell is a rectangle: grow each group to the box around it.
    struct Span {
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    QList<Span> spans(rowCount * columnCount);
    // Growing one group may swallow part of another and leave a new shape that is no rectangle, so
    // spans are measured afresh until a pass joins nothing. Positions (0,0), (0,1) and (1,0) take
    // in (1,1); if that was joined to (1,2), the next pass widens the group to three columns. Each
    // join leaves one group fewer, so this ends, and the last pass leaves spans that hold for the
    // cells built below.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < rowCount * columnCount; ++i)
            spans[i] = {INT_MAX, INT_MIN, INT_MAX, INT_MIN};
        for (int r = 0; r < rowCount; ++r) {
            for (int c = 0; c < columnCount; ++c) {
                Span &s = spans[cells.find(cellIndex(r, c))];
                s = {std::min(s.firstRow, r), std::max(s.lastRow, r), std::min(s.firstColumn, c),
                     std::max(s.lastColumn, c)};
            }
        }
        for (int r = 0; r < rowCount; ++r) {
            for (int c = 0; c < columnCount; ++c) {
                const int root = cells.find(cellIndex(r, c));
                const Span s = spans[root];
                for (int rr = s.firstRow; rr <= s.lastRow; ++rr) {
                    for (int cc = s.firstColumn; cc <= s.lastColumn; ++cc)
                        changed |= cells.unite(root, cellIndex(rr, cc));
                }
            }
        }
    }

    Grid grid;
    for (const Boundary &b : rows)
        grid.rowBounds.append(b.position);
    for (const Boundary &b : columns)
        grid.columnBounds.append(b.position);
    grid.cellIndex.fill(-1, rowCount * columnCount);
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            const int root = cells.find(cellIndex(r, c));
            const Span &s = spans[root];
            // A group is a full rectangle by now, so its top left position belongs to it and is
            // met first. Making the cell there creates it once and in the order Grid promises.
            if (s.firstRow != r || s.firstColumn != c)
                continue;
            const int index = int(grid.cells.size());
            for (int rr = s.firstRow; rr <= s.lastRow; ++rr) {
                for (int cc = s.firstColumn; cc <= s.lastColumn; ++cc)
                    grid.cellIndex[cellIndex(rr, cc)] = index;
            }
            // The box ends one pixel before the next bound, which belongs to the neighbour: bounds
            // 0 and 50 give 0 to 49.
            const QRect box(QPoint(grid.columnBounds[s.firstColumn], grid.rowBounds[s.firstRow]),
                            QPoint(grid.columnBounds[s.lastColumn + 1] - 1, grid.rowBounds[s.lastRow + 1] - 1));
            grid.cells.append({s.firstRow, s.lastRow, s.firstColumn, s.lastColumn, box, {}});
        }
    }
    // All words are tried, also those outside the table, for which cellAt() gives -1. A cell lists
    // its words by index, not in reading order.
    for (int w = 0; w < m_words.size(); ++w) {
        const int cell = grid.cellAt(centreOf(m_words[w]));
        if (cell >= 0)
            grid.cells[cell].words.append(w);
    }
    grid.rowCount = rowCount;
    grid.columnCount = columnCount;
    return grid;
}

int TableGridBuilder::lineGap() const
{
    QList<int> all(m_words.size());
    std::iota(all.begin(), all.end(), 0);
    const QList<QList<int>> lines = groupIntoLines(m_words, all);
    QList<int> gaps;
    for (int i = 1; i < lines.size(); ++i) {
        int above = INT_MIN, below = INT_MAX;
        for (int w : lines[i - 1])
            above = std::max(above, m_words[w].bottom());
        for (int w : lines[i])
            below = std::min(below, m_words[w].top());
        // Lines that overlap count as a gap of 0 rather than a negative one.
        gaps.append(std::max(0, below - above));
    }
    if (gaps.isEmpty())
        return 0;
    std::sort(gaps.begin(), gaps.end());
    // With an even number of gaps this is the upper of the middle two: 4 and 10 give 10.
    // ruledArea() reaches half as far again, 16 pixels here, unless twice the text height is more.
    return gaps[gaps.size() / 2];
}
