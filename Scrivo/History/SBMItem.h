#pragma once

#include "Capture/ScrivoTable.h"
#include "History/SBMenuItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class HistoryStore;

// One history entry as the rest of the application sees it: a copy of a
// record, unaffected by later changes to the store. identity names the
// record, so that an action on the entry reaches that record even after the
// history has changed.
class SBMItem
{
public:
    SBMItem(QString title, QDateTime copiedDate, std::optional<ScrivoTable> table, SBMenuItem::Identity identity);

    QString title;
    QDateTime copiedDate;
    // Absent for text, and for table data that cannot be decoded; in a
    // listing made without decoding, absent for every entry.
    std::optional<ScrivoTable> table;
    SBMenuItem::Identity identity;
    // A table entry's JSON as stored.
    std::optional<QByteArray> tableData;

    enum class Tables { decoded, undecoded };

    // The history, newest first, from the application delegate's store.
    // Records with an empty title are removed from the store on the way.
    // Undecoded, the tables are left to their tableData: decoding them all
    // is most of the cost of a listing.
    static QList<SBMItem> fetchAll(Tables tables = Tables::decoded);
    static QList<SBMItem> fetchAll(HistoryStore &store, Tables tables = Tables::decoded);
};
