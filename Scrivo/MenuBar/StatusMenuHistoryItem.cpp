#include "StatusMenuHistoryItem.h"

QList<StatusMenuHistoryItem> StatusMenuHistoryItem::snapshot(const QList<SBMItem> &history)
{
    QList<StatusMenuHistoryItem> items;
    items.reserve(history.size());
    for (qsizetype i = 0; i < history.size(); ++i) {
        const SBMItem &entry = history.at(i);
        StatusMenuHistoryItem item;
        item.id = QUuid::createUuid();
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
