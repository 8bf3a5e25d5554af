/*
 * Reads and writes the SBMenuItem table of a history file with plain SQL over one connection. The
 * constructor opens the file or ends the test process, so the other methods can count on an open
 * database; each of the statement methods prepares a statement of its own. Database calls hand
 * back an error that tests as true, so a condition that holds is the failure path.
 */
#include "RawStore.h"

#include <QtGlobal>

RawStore::RawStore(const QString &path)
{
    if (auto error = db.open(path, SQLiteDatabase::OpenMode::readWriteCreate))
        qFatal("RawStore: %s", qPrintable(error->description()));
    // A lock held by another connection is waited out for up to 10 s instead of failing the
    // statement at once.
    db.execute("PRAGMA busy_timeout = 10000");
}

bool RawStore::insert(const QVariant &title, const QVariant &date, const QVariant &tableData)
{
    SQLiteStatement statement;
    if (db.prepare("INSERT INTO SBMenuItem (title, copiedDate, tableData) VALUES (?1, ?2, ?3)", &statement))
        return false;
    const QVariant values[] = {title, date, tableData};
    // SQL parameters count from 1, so values[0] is bound to ?1.
    for (int i = 0; i < 3; ++i) {
        const QVariant &v = values[i];
        if (!v.isValid())
            statement.bindNull(i + 1);
        else if (v.typeId() == QMetaType::QString)
            statement.bind(i + 1, v.toString());
        else if (v.typeId() == QMetaType::QByteArray)
            statement.bind(i + 1, v.toByteArray());
        else
            statement.bind(i + 1, v.toLongLong());
    }
    return !statement.run();
}

QStringList RawStore::rows()
{
    SQLiteStatement statement;
    // quote() keeps the stored types apart: a row reads like 1|'abc'|5|X'6162', and NULL shows as
    // NULL.
    if (db.prepare("SELECT id, quote(title), quote(copiedDate), quote(tableData) FROM SBMenuItem ORDER BY id",
                   &statement))
        return {QStringLiteral("<unreadable>")};
    QStringList result;
    SQLiteStatement::Step step;
    // Ends after the last row or at the first error.
    while (!statement.step(&step) && step == SQLiteStatement::Step::row)
        result.append(QStringList{statement.columnText(0), statement.columnText(1), statement.columnText(2),
                                  statement.columnText(3)}
                          .join(QLatin1Char('|')));
    return result;
}

QStringList RawStore::titles()
{
    SQLiteStatement statement;
    if (db.prepare("SELECT title FROM SBMenuItem ORDER BY id", &statement))
        return {QStringLiteral("<unreadable>")};
    QStringList result;
    SQLiteStatement::Step step;
    while (!statement.step(&step) && step == SQLiteStatement::Step::row)
        result.append(statement.columnText(0));
    return result;
}

qint64 RawStore::count(const char *countSql)
{
    // No count(*) is negative, so -1 can stand for a failed query.
    qint64 n = -1;
    if (db.pragmaInteger(countSql, &n))
        return -1;
    return n;
}

QStringList RawStore::integrityProblems()
{
    QStringList problems;
    if (auto error = db.checkIntegrity(false, &problems))
        return {error->description()};
    return problems;
}
