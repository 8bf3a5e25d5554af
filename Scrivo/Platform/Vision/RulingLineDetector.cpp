#include "RulingLineDetector.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <vector>

namespace {
// How much darker than the background a pixel must be to count as a rule.
// Light grey rules (#ccc on white) pass; zebra shading mostly does not, and
// what does is rejected as too thick.
constexpr int kRuleContrast = 32;

struct Segment {
    int across;   // centre across the line
    int thickness;
    int from;
    int to;
};
}

void RulingLineDetector::PixDeleter::operator()(Pix *pix) const
{
    pixDestroy(&pix);
}

RulingLineDetector::RulingLineDetector(const QImage &grey, int background)
    : m_width(grey.width())
    , m_height(grey.height())
{
    Q_ASSERT(grey.format() == QImage::Format_Grayscale8);
    m_ink.reset(pixCreate(m_width, m_height, 1));
    l_uint32 *data = pixGetData(m_ink.get());
    const int wpl = pixGetWpl(m_ink.get());
    const int limit = background - kRuleContrast;
    for (int y = 0; y < m_height; ++y) {
        const uchar *row = grey.constScanLine(y);
        l_uint32 *line = data + y * wpl;
        for (int x = 0; x < m_width; ++x) {
            if (row[x] < limit)
                SET_DATA_BIT(line, x);
        }
    }

    BOXA *boxes = pixConnComp(m_ink.get(), nullptr, 8);
    std::vector<int> heights;
    const int count = boxes ? boxaGetCount(boxes) : 0;
    for (int i = 0; i < count; ++i) {
        l_int32 bx, by, bw, bh;
        boxaGetBoxGeometry(boxes, i, &bx, &by, &bw, &bh);
        // Glyph-sized blobs only: not dots, not rules or whole grids.
        if (bh >= 4 && bh <= 120 && bw <= 4 * bh) {
            heights.push_back(bh);
            m_textArea = m_textArea.united(QRect(bx, by, bw, bh));
        }
    }
    boxaDestroy(&boxes);
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        m_textHeight = heights[heights.size() / 2];
    }
}

RulingLineDetector::~RulingLineDetector() = default;

RulingLineDetector::Lines RulingLineDetector::detect() const
{
    return {findLines(true), findLines(false)};
}

QList<RulingLine> RulingLineDetector::findLines(bool horizontal) const
{
    // Glyph strokes are at most about a text height long; rules are longer.
    // Serifs and bold letters can join into a run along the baseline, so a
    // horizontal rule must be longer still.
    const int brick = std::max(20, horizontal ? m_textHeight * 4 : m_textHeight * 5 / 2);
    const int maxThickness = std::max(5, m_textHeight / 2);
    const int along = horizontal ? m_width : m_height;
    if (along < brick)
        return {};

    PixPtr opened(horizontal ? pixOpenBrick(nullptr, m_ink.get(), brick, 1)
                             : pixOpenBrick(nullptr, m_ink.get(), 1, brick));
    if (!opened)
        return {};
    BOXA *boxes = pixConnComp(opened.get(), nullptr, 8);
    std::vector<Segment> segments;
    const int count = boxes ? boxaGetCount(boxes) : 0;
    for (int i = 0; i < count; ++i) {
        l_int32 bx, by, bw, bh;
        boxaGetBoxGeometry(boxes, i, &bx, &by, &bw, &bh);
        const int length = horizontal ? bw : bh;
        const int thickness = horizontal ? bh : bw;
        if (length < brick || thickness > maxThickness)
            continue;
        if (horizontal)
            segments.push_back({by + bh / 2, bh, bx, bx + bw});
        else
            segments.push_back({bx + bw / 2, bw, by, by + bh});
    }
    boxaDestroy(&boxes);

    std::sort(segments.begin(), segments.end(), [](const Segment &a, const Segment &b) {
        return a.across < b.across || (a.across == b.across && a.from < b.from);
    });

    // Segments that lie on the same line (a rule broken by a merged cell, or
    // anti-aliasing that makes a rule one pixel thicker here and there).
    QList<RulingLine> lines;
    QList<int> firstAcross;
    for (const Segment &s : segments) {
        const int tolerance = std::max(2, s.thickness);
        if (!lines.isEmpty() && s.across - lines.last().position <= tolerance) {
            RulingLine &line = lines.last();
            line.thickness = std::max(line.thickness, s.thickness);
            line.spans.append({s.from, s.to});
        } else {
            RulingLine line;
            line.position = s.across;
            line.thickness = s.thickness;
            line.spans.append({s.from, s.to});
            lines.append(line);
        }
    }
    for (RulingLine &line : lines) {
        std::sort(line.spans.begin(), line.spans.end());
        QList<QPair<int, int>> merged;
        for (const auto &span : line.spans) {
            // Gaps of a few pixels are drawing noise, not a missing border.
            if (!merged.isEmpty() && span.first <= merged.last().second + 2)
                merged.last().second = std::max(merged.last().second, span.second);
            else
                merged.append(span);
        }
        line.spans = merged;
    }

    // A rule of a table reaches across a good part of it; much shorter ones
    // are underlines, separators inside a cell, or stray marks. Measured
    // against its text too: the joined baseline serifs of one bold word are
    // the longest run when nothing else is.
    int longest = (horizontal ? m_textArea.width() : m_textArea.height()) * 2 / 3;
    for (const RulingLine &line : lines)
        longest = std::max(longest, line.extent());
    const double share = horizontal ? 0.5 : 0.25;
    QList<RulingLine> kept;
    for (const RulingLine &line : lines) {
        if (line.extent() >= share * longest)
            kept.append(line);
    }
    return kept;
}
