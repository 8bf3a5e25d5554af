#include "SBMItem.h"

#include "AppDelegate.h"
#include "History/HistoryStore.h"
#include "Platform/Logging/StandardOutput.h"

SBMItem::SBMItem(QString title, QDateTime copiedDate, std::optional<ScrivoTable> table,
                 SBMenuItem::Identity identity)
    : title(std::move(title))
    , copiedDate(std::move(copiedDate))
    , table(std::move(table))
    , identity(identity)
{
}

QList<SBMItem> SBMItem::fetchAll()
{
    AppDelegate *delegate = AppDelegate::shared();
    Q_ASSERT(delegate);
    if (!delegate)
        return {};
    return fetchAll(delegate->persistentContainer());
}

QList<SBMItem> SBMItem::fetchAll(HistoryStore &store)
{
    QList<SBMenuItem> records;
    if (auto error = store.fetchMenuItems(&records)) {
        StandardOutput::printLine(QStringLiteral("Failed to fetch items: ") + error->localizedDescription);
        return {};
    }

    QList<SBMenuItem> listed;
    for (const SBMenuItem &record : std::as_const(records)) {
        // The application never writes such a record; leave it alone.
        if (!record.title || !record.copiedDate)
            continue;
        if (record.title->isEmpty()) {
            store.remove(record.identity);
            if (store.save())
                StandardOutput::printLine(QStringLiteral("deleting item failed"));
            continue;
        }
        listed.append(record);
    }
    HistoryStore::sortIntoHistoryOrder(listed);

    QList<SBMItem> entries;
    entries.reserve(listed.size());
    for (const SBMenuItem &record : std::as_const(listed)) {
        std::optional<ScrivoTable> table;
        if (record.tableData)
            table = ScrivoTable::decode(*record.tableData);
        entries.append(SBMItem(*record.title, *record.copiedDate, table, record.identity));
    }
    return entries;
}
