/*
 * Judges damage by the primary code, so extended corruption codes count too.
 */
#include "SQLiteError.h"

#include <sqlite3.h>

bool SQLiteError::isCorruption() const
{
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

QString SQLiteError::description() const
{
    if (operation.isEmpty())
        return message;
    return operation + QStringLiteral(": ") + message;
}
