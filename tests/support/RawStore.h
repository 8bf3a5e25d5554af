#pragma once

#include "Platform/Store/SQLiteDatabase.h"

#include <QStringList>
#include <QVariant>

// A second, independent connection to a history file, as another process
// would have one: for preparing records the application would never write
// and for checking what really reached the file.
class RawStore
{
public:
    explicit RawStore(const QString &path);

    // Each value: an invalid QVariant stores NULL, a QString text, a QByteArray a blob, anything else an integer.
    bool insert(const QVariant &title, const QVariant &date, const QVariant &tableData);
    // Every record as "id|title|date|tableData" in SQL's quoting, in row order.
    QStringList rows();
    QStringList titles();
    qint64 count(const char *countSql = "SELECT count(*) FROM SBMenuItem");
    QStringList integrityProblems();

    SQLiteDatabase db;
};
