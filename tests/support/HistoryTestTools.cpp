/*
 * Reads history titles from entries in memory or straight from the store's file, and steps the
 * clipboard monitor by hand.
 */
#include "HistoryTestTools.h"

#include "AppDelegate.h"
#include "History/ClipboardMonitor.h"
#include "History/HistoryStore.h"
#include "RawStore.h"

#include <QFile>
#include <QtTest>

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

bool pollClipboard(AppDelegate &delegate, int timeoutMilliseconds)
{
    delegate.checkClipboard();
    // The read can outlast the call above, so the event loop runs until the monitor is idle again.
    return QTest::qWaitFor([&delegate] { return !delegate.clipboardMonitor().isReading(); }, timeoutMilliseconds);
}

}
