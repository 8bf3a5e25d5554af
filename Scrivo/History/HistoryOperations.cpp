/*
 * Owns the history store and carries out the changes made to it: saving texts and tables, trimming
 * to the kept count, deleting, clearing, and saving at quit. The store is created and loaded on
 * first use, and later calls share that one object. Changes are made in the store's working set
 * and take effect on disk with save(), so the order is insert or remove first, then save, then
 * trim. Deleting and clearing can also empty the clipboard, which keeps the clipboard monitor from
 * bringing a removed entry back.
 */
#include "HistoryOperations.h"

#include "Capture/AppSettings.h"
#include "Platform/Logging/StandardOutput.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>

namespace {

void emptyPasteboard()
{
    Pasteboard::general().clearContents();
    // An empty text is put in place of the old contents; the clipboard monitor sees the change but
    // passes over empty texts.
    Pasteboard::general().setString(QString());
}

}

HistoryOperations::HistoryOperations(QString storePath)
    : m_storePath(std::move(storePath))
{
}

HistoryOperations::~HistoryOperations() = default;

HistoryStore &HistoryOperations::persistentContainer()
{
    // The returned reference is good for as long as this object lives, since the store is never
    // replaced once made.
    if (!m_store) {
        m_store = std::make_unique<HistoryStore>(m_storePath);
        // A failure is reported by the store; the working set is usable regardless.
        m_store->load();
    }
    return *m_store;
}

void HistoryOperations::saveItem(const QString &text)
{
    HistoryStore &store = persistentContainer();
    SBMenuItem record;
    record.title = text;
    record.copiedDate = QDateTime::currentDateTimeUtc();
    store.insert(record);
    if (auto error = store.save()) {
        StandardOutput::printLine(QStringLiteral("Failed to save item: ") + error->localizedDescription);
        // Without a successful save nothing is trimmed, so older entries are not given up for one
        // that was not written.
        return;
    }
    if (auto error = purgeExcessItems(store)) {
        StandardOutput::printLine(QStringLiteral("Failed to save item: ") + error->localizedDescription);
        return;
    }
    StandardOutput::printLine(QStringLiteral("Item saved successfully"));
}

void HistoryOperations::saveCapturedTable(const ScrivoTable &table)
{
    HistoryStore &store = persistentContainer();
    SBMenuItem record;
    record.title = table.historyTitle();
    record.copiedDate = QDateTime::currentDateTimeUtc();
    // The encoded table is what tells this record from a text entry: the monitor's duplicate
    // removal skips records that have it, even when a copied text equals the title.
    record.tableData = table.encode();
    store.insert(record);
    if (auto error = store.save()) {
        StandardOutput::printLine(QStringLiteral("Failed to save captured table: ") + error->localizedDescription);
        return;
    }
    if (auto error = purgeExcessItems(store))
        StandardOutput::printLine(QStringLiteral("Failed to save captured table: ") + error->localizedDescription);
}

qint64 HistoryOperations::keptItemCount()
{
    // A setting of 1 is kept as it is; 0 or a negative number gives the default count instead.
    const qint64 limit = AppSettings::copyHistoryCount();
    // A count below 1 would delete the whole history, the entry just saved included.
    return limit < 1 ? AppSettings::Defaults::copyHistoryCount : limit;
}

std::optional<ScrivoError> HistoryOperations::purgeExcessItems(HistoryStore &store)
{
    const qint64 limit = keptItemCount();
    qint64 count = 0;
    if (auto error = store.countMenuItems(&count))
        return error;
    if (count <= limit)
        return std::nullopt;
    QList<SBMenuItem> excess;
    // Takes exactly the surplus from the old end: with 23 records and a limit of 20, the 3
    // earliest are removed. The check above has made sure that the difference is positive.
    if (auto error = store.fetchEarliestMenuItems(count - limit, &excess))
        return error;
    for (const SBMenuItem &record : std::as_const(excess))
        store.remove(record.identity);
    if (store.hasChanges())
        return store.save();
    return std::nullopt;
}

// Deletes by identity and not by position, so a list made earlier can still name its record. The
// completion is called once on every path, also when the record is gone or the fetch or save
// fails, so it does not mean that something was deleted.
void HistoryOperations::deleteItem(SBMenuItem::Identity identity, const std::function<void()> &completion)
{
    HistoryStore &store = persistentContainer();
    QList<SBMenuItem> records;
    if (store.fetchMenuItems(&records)) {
        completion();
        return;
    }
    // Position 0 must be the newest entry, because the clipboard is emptied for that position
    // alone.
    HistoryStore::sortIntoHistoryOrder(records);
    const SBMenuItem::Identity current = store.resolvedIdentity(identity);
    qsizetype position = -1;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].identity == current) {
            position = i;
            break;
        }
    }
    if (position < 0) {
        completion();
        return;
    }
    if (records.size() == 1) {
        // The last entry goes by way of a full clear, which empties the clipboard as well once a
        // deletion succeeds.
        clearHistory();
        completion();
        return;
    }
    // The newest entry is normally what the clipboard holds; emptied, the
    // clipboard monitor does not record it again.
    if (position == 0)
        emptyPasteboard();
    store.remove(current);
    // The result is kept so that the completion runs before the failure is printed.
    const bool failed = store.save().has_value();
    completion();
    if (failed)
        StandardOutput::printLine(QStringLiteral("deleting item failed"));
}

void HistoryOperations::clearHistory()
{
    HistoryStore &store = persistentContainer();
    for (const QString &entity : HistoryStore::entityNames()) {
        const std::optional<ScrivoError> error = store.deleteAllRecords(entity);
        // What waits to be saved was cleared too; it must not come back with the next save.
        store.discardChanges(entity);
        if (error) {
            StandardOutput::printLine(QStringLiteral("Failed to clear the SQLite store for entity ") + entity
                                      + QStringLiteral(": ") + error->localizedDescription);
            // One entity's failure does not stop the others from being cleared. The clipboard is
            // emptied after each success, so it keeps its contents only if every deletion fails.
            continue;
        }
        emptyPasteboard();
    }
}

HistoryOperations::TerminateReply HistoryOperations::applicationShouldTerminate(
    const std::function<bool()> &mayInteract)
{
    HistoryStore &store = persistentContainer();
    if (!store.hasChanges())
        return TerminateReply::terminateNow;
    // Saving is tried first and without a question; mayInteract is asked only after that has
    // failed. If it says no, the failure is printed and quitting goes ahead with the changes
    // unsaved.
    const std::optional<ScrivoError> error = store.save();
    if (!error)
        return TerminateReply::terminateNow;
    if (!mayInteract()) {
        StandardOutput::printLine(QStringLiteral("Could not save changes while quitting: ")
                                  + error->localizedDescription);
        return TerminateReply::terminateNow;
    }

    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    //: Quit without saves error question message
    alert.setText(QCoreApplication::translate("AppDelegate", "Could not save changes while quitting. Quit anyway?"));
    //: Quit without saves error question info
    const QString info = QCoreApplication::translate(
        "AppDelegate", "Quitting now will lose any changes you have made since the last successful save");
    // The store's own words say what went wrong and what can be done about it.
    alert.setInformativeText(info + QStringLiteral("\n\n") + error->localizedDescription);
    //: Quit anyway button title
    QPushButton *quit = alert.addButton(QCoreApplication::translate("AppDelegate", "Quit anyway"),
                                        QMessageBox::AcceptRole);
    //: Cancel button title
    QPushButton *cancel = alert.addButton(QCoreApplication::translate("AppDelegate", "Cancel"),
                                          QMessageBox::RejectRole);
    // Return quits and Escape cancels. Only the cancel button holds the application back; any
    // other result counts as quitting.
    alert.setDefaultButton(quit);
    alert.setEscapeButton(cancel);
    alert.exec();
    return alert.clickedButton() == cancel ? TerminateReply::terminateCancel : TerminateReply::terminateNow;
}

void HistoryOperations::savePendingChangesWithoutAsking()
{
    // Looks at m_store directly, because persistentContainer() would create and load a store just
    // to find nothing to save.
    if (!m_store || !m_store->hasChanges())
        return;
    if (auto error = m_store->save())
        StandardOutput::printLine(QStringLiteral("Could not save changes while quitting: ")
                                  + error->localizedDescription);
}
