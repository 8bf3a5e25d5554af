#include "TextColumnFinder.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using LayoutLine = TextRecognizer::LayoutLine;

// A horizontal stretch [left, right), in pixels.
struct Span {
    int left;
    int right;
    int width() const { return right - left; }
};

// What of the spans no piece of the line covers, keeping what is at least `minimum` wide.
std::vector<Span> freeOf(const std::vector<Span> &spans, const LayoutLine &line, int minimum)
{
    std::vector<Span> result;
    for (Span span : spans) {
        std::vector<Span> parts{span};
        for (const QRect &piece : line.pieces) {
            std::vector<Span> next;
            for (const Span &part : parts) {
                if (piece.right() + 1 <= part.left || piece.left() >= part.right) {
                    next.push_back(part);
                    continue;
                }
                if (piece.left() > part.left)
                    next.push_back({part.left, piece.left()});
                if (piece.right() + 1 < part.right)
                    next.push_back({piece.right() + 1, part.right});
            }
            parts = std::move(next);
        }
        for (const Span &part : parts) {
            if (part.width() >= minimum)
                result.push_back(part);
        }
    }
    return result;
}

// What no piece of the lines covers between their leftmost and rightmost
// ink, keeping what is at least `minimum` wide.
std::vector<Span> gapsOf(const QList<LayoutLine> &lines, const std::vector<int> &rows, int minimum)
{
    int left = INT_MAX;
    int right = INT_MIN;
    for (int row : rows) {
        for (const QRect &piece : lines.at(row).pieces) {
            left = std::min(left, piece.left());
            right = std::max(right, piece.right() + 1);
        }
    }
    if (left >= right)
        return {};
    std::vector<Span> free{{left, right}};
    for (int row : rows)
        free = freeOf(free, lines.at(row), minimum);
    return free;
}

bool leftOf(const QRect &piece, const Span &channel)
{
    return piece.right() < channel.left;
}

bool rightOf(const QRect &piece, const Span &channel)
{
    return piece.left() >= channel.right;
}

// Whether the channel parts columns of running text on these rows: at least
// three rows have text right of it, the text left of it is a column wide,
// and on two rows in three, three at least, it runs to near the channel, as
// wrapped prose does.
bool partsColumns(const QList<LayoutLine> &lines, const std::vector<int> &rows, const Span &channel, int from,
                  double lineHeight)
{
    const int width = channel.left - from;
    if (width < 8 * lineHeight)
        return false;
    int leftRows = 0;
    int rightRows = 0;
    int full = 0;
    for (int row : rows) {
        int end = -1;
        bool right = false;
        for (const QRect &piece : lines.at(row).pieces) {
            if (leftOf(piece, channel) && piece.right() >= from)
                end = std::max(end, piece.right());
            right = right || rightOf(piece, channel);
        }
        rightRows += right ? 1 : 0;
        if (end < 0)
            continue;
        ++leftRows;
        if (channel.left - end <= 0.3 * width)
            ++full;
    }
    return rightRows >= 3 && full >= 3 && 3 * full >= 2 * leftRows;
}

// Lines on one row with no more than a wide word space between them joined
// into one: the layout pass sometimes takes the numbers of a list for a
// column of their own.
QList<LayoutLine> rejoined(QList<LayoutLine> lines)
{
    std::sort(lines.begin(), lines.end(), [](const LayoutLine &a, const LayoutLine &b) { return a.box.left() < b.box.left(); });
    for (qsizetype a = 0; a < lines.size(); ++a) {
        for (qsizetype b = a + 1; b < lines.size();) {
            const QRect &left = lines.at(a).box;
            const QRect &right = lines.at(b).box;
            const int height = std::max(left.height(), right.height());
            const bool oneRow = std::abs(left.center().y() - right.center().y()) * 4 <= height;
            const int gap = right.left() - left.right();
            if (!oneRow || gap < 0 || gap > TextRecognizer::pieceGap * height) {
                ++b;
                continue;
            }
            LayoutLine joined;
            joined.box = left.united(right);
            joined.pieces = lines.at(a).pieces;
            // The two pieces that meet across the narrow gap are one.
            const QRect &last = joined.pieces.last();
            const QRect &first = lines.at(b).pieces.first();
            joined.pieces.last() = last.united(first);
            joined.pieces += lines.at(b).pieces.mid(1);
            joined.block = left.width() >= right.width() ? lines.at(a).block : lines.at(b).block;
            lines[a] = joined;
            lines.removeAt(b);
            b = a + 1;
        }
    }
    return lines;
}

}

QList<TextRecognizer::LayoutLine> TextColumnFinder::split(const QList<LayoutLine> &input)
{
    if (input.isEmpty())
        return input;
    const QList<LayoutLine> lines = rejoined(input);
    std::vector<int> heights;
    for (const LayoutLine &line : lines)
        heights.push_back(line.box.height());
    std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2), heights.end());
    const double lineHeight = heights[heights.size() / 2];
    const int gutter = int(1.5 * lineHeight);

    // Rows top to bottom, whichever block the layout pass put them in: it
    // may have set a row of the columns apart.
    std::vector<int> rows(size_t(lines.size()));
    int nextBlock = 0;
    for (int i = 0; i < lines.size(); ++i) {
        rows[size_t(i)] = i;
        nextBlock = std::max(nextBlock, lines.at(i).block + 1);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return lines.at(a).box.top() < lines.at(b).box.top(); });

    // The parts each cut line becomes, by its index.
    QHash<int, QList<LayoutLine>> cuts;
    for (size_t i = 0; i < rows.size();) {
        // Grow a run of rows while an empty channel runs down all of
        // them. The columns' rows need not line up: the first rows on
        // either side of a gutter may be apart by a row or two.
        std::vector<int> run{rows[i]};
        std::vector<Span> channels = gapsOf(lines, run, gutter);
        size_t end = i + 1;
        while (end < rows.size()) {
            std::vector<Span> narrower;
            if (channels.empty()) {
                if (end - i > 2)
                    break;
                run.push_back(rows[end]);
                narrower = gapsOf(lines, run, gutter);
                run.pop_back();
            } else {
                narrower = freeOf(channels, lines.at(rows[end]), gutter);
                if (narrower.empty())
                    break;
            }
            channels = std::move(narrower);
            run.push_back(rows[end]);
            ++end;
        }
        if (channels.empty()) {
            ++i;
            continue;
        }
        int from = lines.at(run.front()).box.left();
        for (int row : run)
            from = std::min(from, lines.at(row).box.left());
        std::vector<Span> accepted;
        for (const Span &channel : channels) {
            if (partsColumns(lines, run, channel, from, lineHeight))
                accepted.push_back(channel);
            from = channel.right;
        }
        if (accepted.empty()) {
            ++i;
            continue;
        }
        // Each side of the accepted channels is a block of its own.
        const int firstBlock = nextBlock;
        nextBlock += int(accepted.size()) + 1;
        for (int row : run) {
            const LayoutLine &line = lines.at(row);
            QMap<int, LayoutLine> sides;
            for (const QRect &piece : line.pieces) {
                const int side = int(std::count_if(accepted.begin(), accepted.end(),
                                                   [&](const Span &channel) { return rightOf(piece, channel); }));
                LayoutLine &part = sides[side];
                part.box = part.pieces.isEmpty() ? piece : part.box.united(piece);
                part.pieces.append(piece);
                part.block = firstBlock + side;
            }
            cuts.insert(row, sides.values());
        }
        i = end;
    }

    QList<LayoutLine> result;
    result.reserve(lines.size() + cuts.size());
    for (int i = 0; i < lines.size(); ++i) {
        const auto cut = cuts.constFind(i);
        if (cut == cuts.constEnd())
            result.append(lines.at(i));
        else
            result += *cut;
    }
    return result;
}
