#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One history record of the "SBMenuItem" table, as read from the store or
// waiting in the working set. The table also declares "app", "pin" and
// "item"; nothing reads or writes them.
struct SBMenuItem
{
    // A positive identity is the record's row in the store and is never given
    // to another record. A record inserted but not yet saved has a negative
    // one, which keeps naming it after it is saved (HistoryStore::resolvedIdentity).
    using Identity = qint64;

    Identity identity = 0;
    std::optional<QString> title;
    std::optional<QDateTime> copiedDate;
    // A captured table's JSON; absent for text.
    std::optional<QByteArray> tableData;
};
