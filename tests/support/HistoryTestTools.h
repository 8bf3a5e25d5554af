#pragma once

#include "History/SBMItem.h"

#include <QStringList>

namespace HistoryTestTools {
// The entries' titles, in the listing's order.
QStringList titlesOf(const QList<SBMItem> &entries);
}
