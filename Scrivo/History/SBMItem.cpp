/*
 * Turns the store's raw history records into the value copies that the application lists. One
 * fetchAll finds the delegate's store and passes it to the other, which reads the records, filters
 * them, sorts what is left and only then converts it. The filter has to come before the
 * conversion, which dereferences title and copiedDate without checking them.
 */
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

QList<SBMItem> SBMItem::fetchAll(Tables tables)
{
    AppDelegate *delegate = AppDelegate::shared();
    Q_ASSERT(delegate);
    // Q_ASSERT does nothing in a release build, so there a missing delegate gives an empty
    // history.
    if (!delegate)
        return {};
    return fetchAll(delegate->persistentContainer(), tables);
}

QList<SBMItem> SBMItem::fetchAll(HistoryStore &store, Tables tables)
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
        // The loop walks a local list, so removing a record from the store does not disturb it.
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
        // tableData is copied to the entry either way, so a table left undecoded here can still be
        // decoded from it later.
        if (record.tableData && tables == Tables::decoded)
            table = ScrivoTable::decode(*record.tableData);
        SBMItem entry(*record.title, *record.copiedDate, std::move(table), record.identity);
        entry.tableData = record.tableData;
        entries.append(std::move(entry));
    }
    return entries;
}
