#pragma once

#include "Capture/ScrivoTable.h"
#include "History/SBMItem.h"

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
    std::optional<ScrivoTable> table;
    // Position in the newest-first history of this opening (0 = newest).
    int sourceIndex = 0;
    // Picks the row's tint.
    int tintIndex = 0;
    SBMenuItem::Identity identity = 0;

    bool operator==(const StatusMenuHistoryItem &other) const = default;

    // The entries of a listing, numbered in its order.
    static QList<StatusMenuHistoryItem> snapshot(const QList<SBMItem> &history);
    // What the search looks through: the title and, for a table, its cells.
    QString searchText() const;
};
