#pragma once

#include "Capture/ScrivoTable.h"
#include "History/SBMenuItem.h"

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
    // Absent for text, and for table data that cannot be decoded.
    std::optional<ScrivoTable> table;
    SBMenuItem::Identity identity;

    // The history, newest first, from the application delegate's store.
    // Records with an empty title are removed from the store on the way.
    static QList<SBMItem> fetchAll();
    static QList<SBMItem> fetchAll(HistoryStore &store);
};
