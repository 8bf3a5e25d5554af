/*
 * Turns clipboard changes into history entries. A poll compares the pasteboard's change count with
 * the last one taken up and starts at most one asynchronous read; the answer then passes a chain
 * of filters before its text is stored. The history and the ignored-value mark are held by
 * reference, so both must outlive the monitor, and the mark is cleared here once a secret or a
 * different text turns up. A generation number ties each answer to the read that asked for it.
 */
#include "ClipboardMonitor.h"

#include "Capture/AppSettings.h"
#include "History/HistoryOperations.h"
#include "History/SBMItem.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Logging/StandardOutput.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Sound/BundledSound.h"

#include <algorithm>

namespace {

// The newest entry and the eight below it.
constexpr qsizetype duplicateWindowEnd = 9;

}

ClipboardMonitor::ClipboardMonitor(HistoryOperations &history, std::optional<QString> &ignoredClipboardValue)
    : m_history(history)
    , m_ignoredClipboardValue(ignoredClipboardValue)
{
}

bool ClipboardMonitor::isSameText(const QString &a, const QString &b)
{
    // The plain comparison settles the common case without building normalized copies. Otherwise
    // "e" followed by U+0301 equals the single character U+00E9, since both compose to the same
    // form.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

void ClipboardMonitor::checkClipboard()
{
    // The read under way answers for the change it saw; a later poll takes up any newer one.
    if (m_reading)
        return;
    Pasteboard &pasteboard = Pasteboard::general();
    const quint64 changeCount = pasteboard.changeCount();
    if (m_seenChangeCount == changeCount)
        return;
    // Noted before the read starts, so a change whose read fails or times out is not tried again
    // on the next poll.
    m_seenChangeCount = changeCount;
    m_reading = true;
    const quint64 generation = ++m_readGeneration;
    pasteboard.readString(this, [this, generation](const PasteboardReading &reading) {
        // A read started as generation 5 finds 6 here once it has been dropped. It must leave
        // m_reading alone, because the flag may by then belong to a newer read.
        if (generation != m_readGeneration)
            return;
        m_reading = false;
        handleReading(reading);
    });
}

void ClipboardMonitor::treatCurrentClipboardAsSeen()
{
    m_seenChangeCount = Pasteboard::general().changeCount();
    if (m_reading) {
        ++m_readGeneration;
        // The dropped answer returns before it clears the flag, so it is cleared here; otherwise
        // no later poll would read again.
        m_reading = false;
    }
}

void ClipboardMonitor::handleReading(const PasteboardReading &reading)
{
    switch (reading.outcome) {
    case PasteboardReading::Outcome::answered:
        break;
    case PasteboardReading::Outcome::ownerDidNotAnswer:
        qCWarning(lcPasteboard, "The program that owns the clipboard did not hand over its text within a second; "
                                "that copy is not in the history. The next copy is recorded as usual.");
        return;
    case PasteboardReading::Outcome::failed:
        qCWarning(lcPasteboard, "The clipboard could not be read (%s); that copy is not in the history.",
                  qPrintable(reading.problem));
        return;
    }
    // A secret's text is not even read; it is something other than the table.
    if (reading.markedSecret) {
        m_ignoredClipboardValue.reset();
        return;
    }
    if (!reading.text)
        return;
    const QString &text = *reading.text;

    if (m_ignoredClipboardValue) {
        if (isSameText(*m_ignoredClipboardValue, text))
            return;
        // Something else was copied since the table: the mark has served.
        m_ignoredClipboardValue.reset();
    }
    if (text.isEmpty())
        return;
    if (isDuplicateOfLatest(text))
        return;

    // Comes before the save, while index 0 is still the old newest entry, which the check above
    // has already found to differ. After the save every position would be one further down.
    removeDuplicateItem(text);
    m_history.saveItem(text);
    if (auto error = m_history.purgeExcessItems(m_history.persistentContainer()))
        StandardOutput::printLine(QStringLiteral("Failed to purge excess items on launch: ")
                                  + error->localizedDescription);
    if (AppSettings::playSoundOnCopy())
        BundledSound::play(QStringLiteral("copy-sound"));
}

bool ClipboardMonitor::isDuplicateOfLatest(const QString &text)
{
    const QList<SBMItem> entries = SBMItem::fetchAll(m_history.persistentContainer());
    return !entries.isEmpty() && isSameText(entries.first().title, text);
}

void ClipboardMonitor::removeDuplicateItem(const QString &text)
{
    HistoryStore &store = m_history.persistentContainer();
    QList<SBMenuItem> records;
    if (store.fetchMenuItems(&records) || records.isEmpty())
        return;
    HistoryStore::sortIntoHistoryOrder(records);
    // With 4 records the loop looks at indices 1 to 3, with 20 at 1 to 8.
    const qsizetype end = std::min(records.size(), duplicateWindowEnd);
    for (qsizetype i = 1; i < end; ++i) {
        const SBMenuItem &record = records[i];
        // A table entry's title only describes the table; a text equal to it is another thing.
        if (!record.title || record.tableData)
            continue;
        if (isSameText(*record.title, text)) {
            store.remove(record.identity);
            break;
        }
    }
    if (store.save())
        StandardOutput::printLine(QStringLiteral("deleting item failed"));
}
