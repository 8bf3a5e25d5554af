#pragma once

#include "Capture/ScrivoError.h"
#include "Capture/ScrivoTable.h"
#include "History/HistoryStore.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The ways the rest of the application changes the history. The application
// delegate is made of these (AppDelegate::saveItem and so on); every one runs
// on the main thread and reports its outcome as a line on standard output.
class HistoryOperations
{
public:
    enum class TerminateReply { terminateNow, terminateCancel };

    explicit HistoryOperations(QString storePath = HistoryStore::defaultPath());
    virtual ~HistoryOperations();

    // The store, opened at the first call.
    HistoryStore &persistentContainer();

    // Records the text as the newest entry, as it is, and trims the history.
    void saveItem(const QString &text);
    // Records the table under its history title, with its JSON, and trims.
    void saveCapturedTable(const ScrivoTable &table);
    // Removes the earliest records beyond the kept count and saves.
    static std::optional<ScrivoError> purgeExcessItems(HistoryStore &store);
    // How many records a trim keeps: the configured count, or the default
    // when the setting is below 1.
    static qint64 keptItemCount();
    // Deletes the record the entry was listed from, wherever the history has
    // moved it since; when that record is gone, nothing. The completion runs
    // once, before this returns.
    void deleteItem(SBMenuItem::Identity identity, const std::function<void()> &completion);
    // Empties every entity of the store, drops what was waiting to be saved,
    // and empties the clipboard.
    void clearHistory();

    // Writes pending history changes before the application ends. When that
    // fails the user decides, if mayInteract() allows asking.
    TerminateReply applicationShouldTerminate(const std::function<bool()> &mayInteract);

protected:
    // Saves what is pending without asking anyone; for an ending that cannot be refused.
    void savePendingChangesWithoutAsking();
    bool hasOpenedStore() const { return m_store != nullptr; }

private:
    QString m_storePath;
    std::unique_ptr<HistoryStore> m_store;
};
