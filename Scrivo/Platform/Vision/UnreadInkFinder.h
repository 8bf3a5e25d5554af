#pragma once

#include <QImage>
#include <QList>
#include <QRect>

// Finds text that recognition of the whole image passed over: word-sized
// blobs of ink outside every word it read. Sparse recognition tends to skip
// lone short values, such as the single digits of a number column.
class UnreadInkFinder
{
public:
    // grey: dark ink on a light background of the given level, rules erased.
    static QList<QRect> find(const QImage &grey, int background, const QList<QRect> &readWords, int textHeight);
};
