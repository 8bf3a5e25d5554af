/*
 * Measures how much of a stretch is drawn.
 */
#include "RulingLine.h"

#include <algorithm>

double RulingLine::coverage(int from, int to) const
{
    if (to <= from)
        return 0;
    int covered = 0;
    // Spans [0, 10) and [20, 30) cover 10 of [5, 25), giving 0.5.
    for (const auto &span : spans)
        covered += std::max(0, std::min(to, span.second) - std::max(from, span.first));
    return double(covered) / double(to - from);
}
