#pragma once

#include "Capture/ScrivoError.h"
#include "History/SBMenuItem.h"
#include "Platform/Store/SQLiteDatabase.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The history store "Dupelo": an SQLite file with one table per entity
// ("SBMenuItem", "SBMenuItemContent") and, in front of it, the working set of
// changes not yet saved. Listings and counts see the file with the working
// set applied. Main thread only.
//
// The file is opened on first use. A file that is not a store of ours (not a
// database, damaged, another program's) is moved aside with its journal files
// and a new store is started. A store that cannot be opened or written for any
// other reason is left as it is: saves report the error, the changes stay in
// the working set, and every later use tries again.
class HistoryStore
{
public:
    enum ErrorCode { folderUnavailable = 1, openFailed, readFailed, writeFailed, newerFormat };

    static QString errorDomain() { return QStringLiteral("Scrivo.HistoryStore"); }
    static QString defaultPath();
    // The entities of the model, in the order clearing walks them.
    static const QStringList &entityNames();
    static const QString menuItemEntity;
    static const QString menuItemContentEntity;

    explicit HistoryStore(QString path);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    const QString &path() const { return m_path; }

    // Opens the file unless it is open already. After a failure every call tries again.
    std::optional<ScrivoError> load();
    bool isLoaded() const { return m_db.isOpen(); }

    // The working set. insert() ignores record.identity and answers the new one.
    SBMenuItem::Identity insert(SBMenuItem record);
    void remove(SBMenuItem::Identity identity);
    bool hasChanges() const;
    // Writes the whole working set in one transaction. On failure nothing of it
    // reaches the file and all of it stays pending.
    std::optional<ScrivoError> save();
    // Forgets the entity's pending changes.
    void discardChanges(const QString &entity);
    // The identity a record has now; a record saved since it was listed has a new one.
    SBMenuItem::Identity resolvedIdentity(SBMenuItem::Identity identity) const;

    // Every "SBMenuItem" record, the most recently inserted first. When the file
    // cannot be opened, the records of the working set alone.
    std::optional<ScrivoError> fetchMenuItems(QList<SBMenuItem> *records);
    std::optional<ScrivoError> countMenuItems(qint64 *count);
    // At most limit records, the earliest copiedDate first; among equal dates
    // the one inserted first comes first.
    std::optional<ScrivoError> fetchEarliestMenuItems(qint64 limit, QList<SBMenuItem> *records);

    // Deletes every record of the entity in the file itself, not through the working set.
    std::optional<ScrivoError> deleteAllRecords(const QString &entity);

    // Newest copiedDate first; equal dates keep the order they came in.
    // Records without a date go last.
    static void sortIntoHistoryOrder(QList<SBMenuItem> &records);

private:
    enum class Examination { usable, notOurs, unavailable };

    std::optional<ScrivoError> openFile();
    Examination examine(QString *reason, std::optional<ScrivoError> *failure);
    std::optional<ScrivoError> createFresh();
    std::optional<ScrivoError> moveAside(const QString &reason);
    std::optional<ScrivoError> readStoredRecords(QList<SBMenuItem> *records);
    std::optional<ScrivoError> mergedInInsertionOrder(QList<SBMenuItem> *records);
    void reportLoadFailure(const ScrivoError &error);
    // The statement, prepared at its first use and kept for the next ones,
    // ready to bind and step.
    std::optional<SQLiteError> reusable(SQLiteStatement &statement, const char *sql);
    void closeDatabase();

    ScrivoError makeError(ErrorCode code, const QString &description) const;
    ScrivoError unavailableError(const SQLiteError &error) const;
    ScrivoError readError(const SQLiteError &error) const;
    ScrivoError writeError(const SQLiteError &error) const;

    QString m_path;
    SQLiteDatabase m_db;
    // Prepared once per opening of the file; declared after m_db, so they go first.
    SQLiteStatement m_selectRecords;
    SQLiteStatement m_insertRecord;
    SQLiteStatement m_deleteRecord;
    // Set for a store written by a newer version: it is read, never written.
    std::optional<ScrivoError> m_writeRefusal;
    QString m_lastReportedFailure;

    QList<SBMenuItem> m_pendingInserts;
    QSet<SBMenuItem::Identity> m_pendingDeletes;
    SBMenuItem::Identity m_nextTemporaryIdentity = -1;
    QHash<SBMenuItem::Identity, SBMenuItem::Identity> m_savedIdentities;
};
