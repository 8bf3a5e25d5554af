/*
 * Gathers line indices into blocks, then splits the set of blocks recursively until no empty
 * channel is left, and appends the lines of each remaining part row by row. Parts are visited in
 * reading order and append to one shared result, so that list is the answer, with every input
 * index in it once.
 */
#include "TextReadingOrder.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

struct Block {
    QRectF box;
    std::vector<int> lines;
};

// The blocks split at every empty channel along one axis, in order along it;
// one part when there is no channel.
std::vector<std::vector<int>> cut(const std::vector<Block> &blocks, std::vector<int> part, bool acrossColumns)
{
    auto start = [&](int b) { return acrossColumns ? blocks[b].box.left() : blocks[b].box.top(); };
    auto end = [&](int b) { return acrossColumns ? blocks[b].box.right() : blocks[b].box.bottom(); };
    // Sweeps along the axis with the furthest end seen so far. Spans 0–100, 40–90 and 110–200 give
    // two parts, as only 110 lies beyond the reach of 100; spans that merely touch stay together.
    std::stable_sort(part.begin(), part.end(), [&](int a, int b) { return start(a) < start(b); });
    std::vector<std::vector<int>> parts;
    double reach = 0;
    for (int b : part) {
        if (parts.empty() || start(b) > reach) {
            parts.emplace_back();
            reach = end(b);
        }
        parts.back().push_back(b);
        reach = std::max(reach, end(b));
    }
    return parts;
}

// Top to bottom; lines side by side on one row left to right.
void appendRows(const QList<TextReadingOrder::Line> &lines, std::vector<int> members, QList<int> &result)
{
    std::stable_sort(members.begin(), members.end(),
                     [&](int a, int b) { return lines.at(a).box.center().y() < lines.at(b).box.center().y(); });
    for (size_t first = 0; first < members.size();) {
        // The row is bounded by the bottom of its topmost line and does not grow as lines join. If
        // that line runs from 100 to 120, a line centred at 118 joins it and one centred at 125
        // starts the next row.
        const double bottom = lines.at(members[first]).box.bottom();
        size_t end = first + 1;
        while (end < members.size() && lines.at(members[end]).box.center().y() <= bottom)
            ++end;
        std::stable_sort(members.begin() + qsizetype(first), members.begin() + qsizetype(end),
                         [&](int a, int b) { return lines.at(a).box.left() < lines.at(b).box.left(); });
        for (size_t k = first; k < end; ++k)
            result.append(members[k]);
        first = end;
    }
}

void place(const QList<TextReadingOrder::Line> &lines, const std::vector<Block> &blocks, const std::vector<int> &part,
           QList<int> &result)
{
    // A heading over two columns bridges their gutter, so the first try finds no channel; the cut
    // into bands frees the heading, and the recursive call on the rest then finds the columns.
    // Each part is smaller than the whole, which ends the recursion.
    for (bool acrossColumns : {true, false}) {
        const std::vector<std::vector<int>> parts = cut(blocks, part, acrossColumns);
        if (parts.size() > 1) {
            for (const std::vector<int> &next : parts)
                place(lines, blocks, next, result);
            return;
        }
    }
    std::vector<int> members;
    for (int b : part)
        members.insert(members.end(), blocks[b].lines.begin(), blocks[b].lines.end());
    appendRows(lines, members, result);
}

}

QList<int> TextReadingOrder::order(const QList<Line> &lines)
{
    QHash<int, int> indexOfBlock;
    std::vector<Block> blocks;
    for (int i = 0; i < lines.size(); ++i) {
        // Block numbers need not be consecutive or sorted; they are mapped to positions in order
        // of first appearance.
        auto found = indexOfBlock.constFind(lines.at(i).block);
        if (found == indexOfBlock.constEnd()) {
            found = indexOfBlock.insert(lines.at(i).block, int(blocks.size()));
            blocks.emplace_back();
        }
        Block &block = blocks[*found];
        block.box = block.lines.empty() ? lines.at(i).box : block.box.united(lines.at(i).box);
        block.lines.push_back(i);
    }
    std::vector<int> all(blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b)
        all[b] = int(b);
    QList<int> result;
    result.reserve(lines.size());
    if (!blocks.empty())
        place(lines, blocks, all, result);
    return result;
}
