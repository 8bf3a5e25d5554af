#pragma once

#include <QList>
#include <QPair>

// A straight table rule, horizontal or vertical: where it lies across its
// direction, and the stretches along it that are drawn (a border that is
// missing next to a merged cell leaves a hole).
struct RulingLine
{
    int position = 0;   // centre, across the line
    int thickness = 1;
    QList<QPair<int, int>> spans;   // [from, to), sorted, disjoint

    int start() const { return spans.isEmpty() ? 0 : spans.first().first; }
    int end() const { return spans.isEmpty() ? 0 : spans.last().second; }
    int extent() const { return end() - start(); }
    // The share of [from, to) that the line covers.
    double coverage(int from, int to) const;
};
