#include "WhitespaceColumnFinder.h"

#include <algorithm>
#include <vector>

namespace {
// Where in the gap [start, end) the columns part: in the middle of the widest
// stretch no row runs into, where one is as wide as a gap, so that an overlong
// value keeps its last words; the middle of the gap otherwise.
int separatorIn(const std::vector<int> &covered, int start, int end, int minimumGap)
{
    int bestStart = start;
    int bestWidth = 0;
    for (int x = start; x < end;) {
        if (covered[size_t(x)] != 0) {
            ++x;
            continue;
        }
        int stretchEnd = x;
        while (stretchEnd < end && covered[size_t(stretchEnd)] == 0)
            ++stretchEnd;
        if (stretchEnd - x > bestWidth) {
            bestStart = x;
            bestWidth = stretchEnd - x;
        }
        x = stretchEnd;
    }
    if (bestWidth >= minimumGap)
        return bestStart + bestWidth / 2;
    return (start + end) / 2;
}
}

int WhitespaceColumnFinder::widestWordSpace(double em)
{
    // A space is a quarter to a third of the font size in proportional fonts,
    // but 0.6 in monospaced ones, where narrow letters add their wide margins
    // to it. Cells are padded more than that on both sides.
    return std::max(3, int(kWordSpaceInEm * em));
}

QList<QRect> WhitespaceColumnFinder::phrases(const QList<QRect> &line, double em)
{
    const int joinGap = widestWordSpace(em);
    QList<QRect> result;
    for (const QRect &box : line) {
        if (!result.isEmpty() && box.left() - result.last().right() - 1 <= joinGap)
            result.last() = result.last().united(box);
        else
            result.append(box);
    }
    return result;
}

std::optional<WhitespaceColumnFinder::Columns> WhitespaceColumnFinder::find(const QList<QList<QRect>> &lines,
                                                                           double em)
{
    QList<QList<QRect>> linePhrases;
    QList<int> multi;
    for (int i = 0; i < lines.size(); ++i) {
        linePhrases.append(phrases(lines[i], em));
        if (linePhrases.last().size() >= 2)
            multi.append(i);
    }
    // A table needs two rows that each show at least two columns; lines of
    // one phrase above or below them are titles and captions.
    if (multi.size() < 2)
        return std::nullopt;

    int left = INT_MAX;
    int right = INT_MIN;
    for (int i : multi) {
        left = std::min(left, linePhrases[i].first().left());
        right = std::max(right, linePhrases[i].last().right() + 1);
    }
    std::vector<int> covered(size_t(right - left), 0);
    for (int i : multi) {
        for (const QRect &p : linePhrases[i]) {
            for (int x = p.left(); x <= p.right(); ++x)
                ++covered[size_t(x - left)];
        }
    }

    // One row in eight may run into a gap (an overlong value) without
    // closing it.
    const int tolerated = int(multi.size()) / 8;
    const int minimumGap = widestWordSpace(em) + 1;
    Columns columns;
    int runStart = -1;
    for (int x = 0; x < int(covered.size()); ++x) {
        const bool open = covered[size_t(x)] <= tolerated;
        if (open && runStart < 0)
            runStart = x;
        if (!open && runStart >= 0) {
            if (runStart > 0 && x - runStart >= minimumGap)
                columns.separators.append(left + separatorIn(covered, runStart, x, minimumGap));
            runStart = -1;
        }
    }
    if (columns.separators.isEmpty())
        return std::nullopt;
    columns.firstLine = multi.first();
    columns.lastLine = multi.last();
    return columns;
}
