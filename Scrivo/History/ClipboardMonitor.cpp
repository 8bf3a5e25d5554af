#include "ClipboardMonitor.h"

#include "Capture/AppSettings.h"
#include "History/HistoryOperations.h"
#include "History/SBMItem.h"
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
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

void ClipboardMonitor::checkClipboard()
{
    Pasteboard &pasteboard = Pasteboard::general();
    const quint64 changeCount = pasteboard.changeCount();
    const std::optional<QString> text = pasteboard.string();
    // The text is compared too, for displays that do not report other
    // programs' copies.
    bool changed = !m_lastChangeCount || *m_lastChangeCount != changeCount || text != m_lastText;
    if (m_seenChangeCount) {
        // Unchanged since it was marked seen: only what comes next is new.
        if (*m_seenChangeCount == changeCount)
            changed = false;
        m_seenChangeCount.reset();
    }
    m_lastChangeCount = changeCount;
    m_lastText = text;
    if (!changed || !text)
        return;

    if (m_ignoredClipboardValue) {
        if (isSameText(*m_ignoredClipboardValue, *text))
            return;
        // Something else was copied since the table: the mark has served.
        m_ignoredClipboardValue.reset();
    }
    if (pasteboard.isMarkedSecret())
        return;
    if (text->isEmpty())
        return;
    if (isDuplicateOfLatest(*text))
        return;

    removeDuplicateItem(*text);
    m_history.saveItem(*text);
    if (auto error = m_history.purgeExcessItems(m_history.persistentContainer()))
        StandardOutput::printLine(QStringLiteral("Failed to purge excess items on launch: ")
                                  + error->localizedDescription);
    if (AppSettings::playSoundOnCopy())
        BundledSound::play(QStringLiteral("copy-sound"));
}

void ClipboardMonitor::treatCurrentClipboardAsSeen()
{
    m_seenChangeCount = Pasteboard::general().changeCount();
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
