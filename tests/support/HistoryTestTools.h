#pragma once

#include "History/SBMItem.h"

#include <QStringList>

namespace HistoryTestTools {
// The entries' titles, in the listing's order.
QStringList titlesOf(const QList<SBMItem> &entries);
// The titles in the history store at its usual place, as saved; none when there is no store.
QStringList storedTitles();
}
