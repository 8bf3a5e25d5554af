#pragma once

#include "Platform/Store/SQLiteError.h"
#include "Platform/Store/SQLiteStatement.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;

// One connection to an SQLite file. SQL text is fixed in our code (string
// literals); every value goes through a bound parameter of a SQLiteStatement.
class SQLiteDatabase
{
public:
    enum class OpenMode {
        // The file must exist. Opens read-only when the file cannot be written.
        readWrite,
        // Creates the file when it does not exist.
        readWriteCreate,
    };

    SQLiteDatabase() = default;
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;

    std::optional<SQLiteError> open(const QString &path, OpenMode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // True when SQLite could only open the file for reading.
    bool isReadOnly() const;

    // Runs fixed SQL without parameters, such as schema statements and pragmas.
    std::optional<SQLiteError> execute(const char *sql);
    std::optional<SQLiteError> prepare(const char *sql, SQLiteStatement *statement);
    // The integer a pragma such as "user_version" answers.
    std::optional<SQLiteError> pragmaInteger(const char *sql, qint64 *value);

    // BEGIN IMMEDIATE, the work, then COMMIT; ROLLBACK when the work or the
    // commit fails, so nothing of it is left in the file.
    std::optional<SQLiteError> transaction(const std::function<std::optional<SQLiteError>()> &work);

    qint64 lastInsertRowId() const;

    // Runs PRAGMA integrity_check (or quick_check); problems is empty when the file is sound.
    std::optional<SQLiteError> checkIntegrity(bool quick, QStringList *problems);

private:
    SQLiteError lastError(const QString &operation) const;

    sqlite3 *m_db = nullptr;
};
