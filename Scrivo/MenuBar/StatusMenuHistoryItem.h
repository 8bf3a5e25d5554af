#pragma once

#include "Capture/ScrivoTable.h"
#include "History/SBMItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One history entry as an opening of the popover shows it. The ids are new
// at every opening; identity names the stored record, so that deleting the
// entry reaches that record wherever the history has moved it since.
class StatusMenuHistoryItem
{
public:
    QUuid id;
    QString title;
    // The entry's table, absent for a text entry. A snapshot leaves it to
    // tableData, decoded only when the entry is searched or copied.
    std::optional<ScrivoTable> table;
    std::optional<QByteArray> tableData;
    // Position in the newest-first history of this opening (0 = newest).
    int sourceIndex = 0;
    // Picks the row's tint.
    int tintIndex = 0;
    SBMenuItem::Identity identity = 0;

    bool operator==(const StatusMenuHistoryItem &other) const = default;

    // The entries of a listing, numbered in its order.
    static QList<StatusMenuHistoryItem> snapshot(const QList<SBMItem> &history);
    // table, or else the table decoded from tableData; absent for a text
    // entry and for table data that cannot be decoded.
    std::optional<ScrivoTable> decodedTable() const;
    // What the search looks through: the title and, for a table, its cells.
    QString searchText() const;
};
