/*
 * Wraps one SQLite connection and turns failed result codes into SQLiteError values, with
 * std::nullopt for success. A successful open() comes before any SQL, and statements made by
 * prepare() must be gone before close(). The connection is opened without SQLite's own mutex, so
 * it and its statements must not be used from two threads at once.
 */
#include "SQLiteDatabase.h"

#include <QFile>

#include <sqlite3.h>

SQLiteDatabase::~SQLiteDatabase()
{
    close();
}

// Must be called straight after the failing call, since the next call on the connection replaces
// both the code and the message.
SQLiteError SQLiteDatabase::lastError(const QString &operation) const
{
    SQLiteError error;
    error.extendedCode = sqlite3_extended_errcode(m_db);
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, SQLITE_IOERR.
    error.code = error.extendedCode & 0xff;
    error.message = QString::fromUtf8(sqlite3_errmsg(m_db));
    error.operation = operation;
    return error;
}

std::optional<SQLiteError> SQLiteDatabase::open(const QString &path, OpenMode mode)
{
    // An earlier connection is dropped first, so a failed open leaves the object closed rather
    // than on the old file.
    close();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::readWriteCreate)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray native = QFile::encodeName(path);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(native.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        SQLiteError error;
        error.extendedCode = db ? sqlite3_extended_errcode(db) : rc;
        error.code = error.extendedCode & 0xff;
        error.message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        error.operation = QStringLiteral("opening");
        // SQLite usually hands out a connection even when opening fails, and it must be closed
        // too. The message belongs to it, so it was copied above; closing null does nothing.
        sqlite3_close(db);
        return error;
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    return std::nullopt;
}

void SQLiteDatabase::close()
{
    if (m_db) {
        // Every statement is finalised by its owner first, so this cannot be busy.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

bool SQLiteDatabase::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

std::optional<SQLiteError> SQLiteDatabase::execute(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    // sqlite3_exec allocates this copy of the message for its caller; lastError() reads the text
    // from the connection instead.
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        return lastError(QString());
    return std::nullopt;
}

std::optional<SQLiteError> SQLiteDatabase::prepare(const char *sql, SQLiteStatement *statement)
{
    sqlite3_stmt *prepared = nullptr;
    // Only the first statement in the text is compiled. On success the assignment below finalises
    // whatever the caller's object held before; on failure that object is untouched.
    if (sqlite3_prepare_v2(m_db, sql, -1, &prepared, nullptr) != SQLITE_OK)
        return lastError(QString());
    *statement = SQLiteStatement(prepared);
    return std::nullopt;
}

std::optional<SQLiteError> SQLiteDatabase::pragmaInteger(const char *sql, qint64 *value)
{
    SQLiteStatement statement;
    if (auto error = prepare(sql, &statement))
        return error;
    SQLiteStatement::Step step;
    if (auto error = statement.step(&step))
        return error;
    *value = step == SQLiteStatement::Step::row ? statement.columnInteger(0) : 0;
    return std::nullopt;
}

std::optional<SQLiteError> SQLiteDatabase::transaction(const std::function<std::optional<SQLiteError>()> &work)
{
    // IMMEDIATE takes the write lock now, so a busy database is reported before the work has run,
    // not halfway through it.
    if (auto error = execute("BEGIN IMMEDIATE"))
        return error;
    std::optional<SQLiteError> error = work();
    if (!error)
        error = execute("COMMIT");
    // Some failures, such as a full disk, can make SQLite roll back by itself; autocommit is then
    // on again and there is nothing to undo. The result of ROLLBACK is dropped so that the caller
    // gets the error that caused it.
    if (error && !sqlite3_get_autocommit(m_db))
        execute("ROLLBACK");
    return error;
}

qint64 SQLiteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

// The returned error says only that the check could not run to its end. Damage that it finds is
// listed in problems while the call itself succeeds, so callers need to look at both.
std::optional<SQLiteError> SQLiteDatabase::checkIntegrity(bool quick, QStringList *problems)
{
    problems->clear();
    SQLiteStatement statement;
    if (auto error = prepare(quick ? "PRAGMA quick_check" : "PRAGMA integrity_check", &statement))
        return error;
    for (;;) {
        SQLiteStatement::Step step;
        if (auto error = statement.step(&step))
            return error;
        if (step == SQLiteStatement::Step::done)
            break;
        const QString line = statement.columnText(0);
        if (line != QLatin1String("ok"))
            problems->append(line);
    }
    return std::nullopt;
}
