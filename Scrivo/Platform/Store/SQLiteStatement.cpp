/*
 * Owns one prepared statement and finalises it once, on destruction or when another is moved in.
 * Bind calls return nothing: the first refusal is stored, and step() returns it instead of running
 * the statement until reset() clears it. Column values are to be read after a step() that gave a
 * row and before the next step() or reset().
 */
#include "SQLiteStatement.h"

#include <sqlite3.h>

#include <utility>

SQLiteStatement::SQLiteStatement(sqlite3_stmt *statement)
    : m_statement(statement)
{
}

SQLiteStatement::~SQLiteStatement()
{
    // Finalising null does nothing, so default-made and moved-from objects need no check.
    sqlite3_finalize(m_statement);
}

SQLiteStatement::SQLiteStatement(SQLiteStatement &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_bindError(std::move(other.m_bindError))
{
}

SQLiteStatement &SQLiteStatement::operator=(SQLiteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_bindError = std::move(other.m_bindError);
    }
    return *this;
}

SQLiteError SQLiteStatement::errorFor(int result) const
{
    // Without a statement there is no connection to ask, and the text then comes from the result
    // code alone.
    sqlite3 *db = sqlite3_db_handle(m_statement);
    SQLiteError error;
    error.code = result & 0xff;
    error.extendedCode = db ? sqlite3_extended_errcode(db) : result;
    error.message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
    return error;
}

void SQLiteStatement::noteBindResult(int result, int index)
{
    // Only the first failure is kept, as later ones would hide which value went wrong.
    if (result == SQLITE_OK || m_bindError)
        return;
    SQLiteError error;
    error.code = result & 0xff;
    error.extendedCode = result;
    error.message = QString::fromUtf8(sqlite3_errstr(result));
    error.operation = QStringLiteral("binding value %1").arg(index);
    m_bindError = error;
}

void SQLiteStatement::bind(int index, qint64 value)
{
    noteBindResult(sqlite3_bind_int64(m_statement, index, value), index);
}

void SQLiteStatement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this function
    // returns, long before step() reads the value.
    noteBindResult(sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8),
                   index);
}

void SQLiteStatement::bind(int index, const QByteArray &value)
{
    // A null pointer would bind NULL; an empty blob must stay an empty blob.
    static const char empty = 0;
    const char *data = value.isEmpty() ? &empty : value.constData();
    noteBindResult(sqlite3_bind_blob64(m_statement, index, data, sqlite3_uint64(value.size()), SQLITE_TRANSIENT),
                   index);
}

void SQLiteStatement::bindNull(int index)
{
    noteBindResult(sqlite3_bind_null(m_statement, index), index);
}

// On an error *result is left as it was, so callers must look at the returned value first.
std::optional<SQLiteError> SQLiteStatement::step(Step *result)
{
    if (m_bindError)
        return m_bindError;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        *result = Step::row;
        return std::nullopt;
    }
    if (rc == SQLITE_DONE) {
        *result = Step::done;
        return std::nullopt;
    }
    return errorFor(rc);
}

std::optional<SQLiteError> SQLiteStatement::run()
{
    // Starts as row so that the loop steps at least once. Any rows that do come are passed over.
    Step result = Step::row;
    while (result == Step::row) {
        if (auto error = step(&result))
            return error;
    }
    return std::nullopt;
}

void SQLiteStatement::reset()
{
    if (!m_statement)
        return;
    // sqlite3_reset returns the error of the last step again; step() has already reported it, so
    // it is ignored here.
    sqlite3_reset(m_statement);
    // Resetting alone keeps the old values, and a parameter left unbound in the next round would
    // silently reuse one.
    sqlite3_clear_bindings(m_statement);
    m_bindError.reset();
}

// Ask before reading the value: the getters may convert it, after which SQLite no longer defines
// the type it reports.
SQLiteStatement::ColumnType SQLiteStatement::columnType(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return ColumnType::integer;
    case SQLITE_FLOAT:
        return ColumnType::real;
    case SQLITE_TEXT:
        return ColumnType::text;
    case SQLITE_BLOB:
        return ColumnType::blob;
    default:
        return ColumnType::null;
    }
}

// NULL reads as 0 here; columnType() tells the two apart.
qint64 SQLiteStatement::columnInteger(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString SQLiteStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The size is asked after the text, because fetching the text may convert the value to UTF-8
    // and change its length. A NULL column gives a null pointer and size 0, hence an empty string.
    const int size = sqlite3_column_bytes(m_statement, column);
    return QString::fromUtf8(text, size);
}

QByteArray SQLiteStatement::columnBlob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    // Asked after the blob for the same reason as in columnText(). NULL and an empty blob both
    // come back empty.
    const int size = sqlite3_column_bytes(m_statement, column);
    return QByteArray(data, size);
}
