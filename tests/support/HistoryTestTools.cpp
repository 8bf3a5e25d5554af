#include "HistoryTestTools.h"

namespace HistoryTestTools {

QStringList titlesOf(const QList<SBMItem> &entries)
{
    QStringList titles;
    for (const SBMItem &e : entries)
        titles.append(e.title);
    return titles;
}

}
