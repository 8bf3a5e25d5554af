#include "HistoryTestTools.h"

#include "History/HistoryStore.h"
#include "RawStore.h"

#include <QFile>

namespace HistoryTestTools {

QStringList titlesOf(const QList<SBMItem> &entries)
{
    QStringList titles;
    for (const SBMItem &e : entries)
        titles.append(e.title);
    return titles;
}

QStringList storedTitles()
{
    if (!QFile::exists(HistoryStore::defaultPath()))
        return {};
    return RawStore(HistoryStore::defaultPath()).titles();
}

}
