#pragma once

#include "Platform/Store/SQLiteError.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3_stmt;

// One prepared statement. Values only ever reach SQL through the bind calls;
// a bind that SQLite refuses (a text too big, say) is reported by the next step().
class SQLiteStatement
{
public:
    enum class Step { row, done };
    enum class ColumnType { integer, real, text, blob, null };

    SQLiteStatement() = default;
    explicit SQLiteStatement(sqlite3_stmt *statement);
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement &&other) noexcept;
    SQLiteStatement &operator=(SQLiteStatement &&other) noexcept;
    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }

    // Parameters are numbered from 1, as in SQL's ?1.
    void bind(int index, qint64 value);
    void bind(int index, const QString &value);
    void bind(int index, const QByteArray &value);
    void bindNull(int index);

    std::optional<SQLiteError> step(Step *result);
    // Runs a statement that returns no rows to its end.
    std::optional<SQLiteError> run();
    // Ready to bind and step again; bindings are cleared. Nothing for a statement never prepared.
    void reset();

    // Columns are numbered from 0.
    ColumnType columnType(int column) const;
    qint64 columnInteger(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;

private:
    void noteBindResult(int result, int index);
    SQLiteError errorFor(int result) const;

    sqlite3_stmt *m_statement = nullptr;
    std::optional<SQLiteError> m_bindError;
};
