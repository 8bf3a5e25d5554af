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
    QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    bytes[6] = char((bytes[6] & 0x0f) | 0x40);
    bytes[8] = char((bytes[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(bytes);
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
        item.sourceIndex = int(i);
        item.tintIndex = int(i);
        item.identity = entry.identity;
        items.append(item);
    }
    return items;
}

QString StatusMenuHistoryItem::searchText() const
{
    if (!table)
        return title;
    return title + QLatin1Char(' ') + table->plainText();
}
