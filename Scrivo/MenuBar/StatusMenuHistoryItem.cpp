#include "StatusMenuHistoryItem.h"

#include <QRandomGenerator>

namespace {

// A random (version 4) UUID from the application's generator: the ids only
// tell the entries of one opening apart, and the system's source of
// randomness costs far more per call.
QUuid newID()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    // The version (4) in the top bits of the third field, the variant (10) in those of the fourth.
    const auto byte = [&words](int word, int shift) { return uchar(words[word] >> shift); };
    return QUuid(words[0], ushort(words[1]), ushort((words[1] >> 16 & 0x0fff) | 0x4000),
                 uchar((byte(2, 0) & 0x3f) | 0x80), byte(2, 8), byte(2, 16), byte(2, 24), byte(3, 0), byte(3, 8),
                 byte(3, 16), byte(3, 24));
}

}

QList<StatusMenuHistoryItem> StatusMenuHistoryItem::snapshot(const QList<SBMItem> &history)
{
    QList<StatusMenuHistoryItem> items;
    items.reserve(history.size());
    for (qsizetype i = 0; i < history.size(); ++i) {
        const SBMItem &entry = history.at(i);
        StatusMenuHistoryItem item;
        item.id = newID();
        item.title = entry.title;
        item.table = entry.table;
        item.tableData = entry.tableData;
        item.sourceIndex = int(i);
        item.tintIndex = int(i);
        item.identity = entry.identity;
        items.append(item);
    }
    return items;
}

std::optional<ScrivoTable> StatusMenuHistoryItem::decodedTable() const
{
    if (table || !tableData)
        return table;
    return ScrivoTable::decode(*tableData);
}

QString StatusMenuHistoryItem::searchText() const
{
    const std::optional<ScrivoTable> cells = decodedTable();
    if (!cells)
        return title;
    return title + QLatin1Char(' ') + cells->plainText();
}
