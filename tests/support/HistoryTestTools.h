#pragma once

#include "History/SBMItem.h"

#include <QStringList>

class AppDelegate;

namespace HistoryTestTools {
// The entries' titles, in the listing's order.
QStringList titlesOf(const QList<SBMItem> &entries);
// The titles in the history store at its usual place, as saved; none when there is no store.
QStringList storedTitles();
// One poll of the delegate's clipboard monitor, waiting until what it read
// has been handled; false if the read did not return within the limit.
[[nodiscard]] bool pollClipboard(AppDelegate &delegate, int timeoutMilliseconds = 30000);
}
