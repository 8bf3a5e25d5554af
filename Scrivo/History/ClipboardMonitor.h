#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class HistoryOperations;

// Records every new plain text copied anywhere as the newest history entry.
// Polled by the application delegate's clipboard timer; main thread only.
//
// A poll looks at the clipboard only when it changed since the last poll, so
// an unchanged clipboard is never recorded twice, whatever the history holds.
// It passes over the table text the application has just copied itself (for
// as long as the clipboard shows it), texts marked secret by a password
// manager, empty texts and the text of the newest entry. Texts are equal when
// they are canonically equivalent.
class ClipboardMonitor
{
public:
    // ignoredClipboardValue: the application's mark for its own table copies.
    ClipboardMonitor(HistoryOperations &history, std::optional<QString> &ignoredClipboardValue);

    void checkClipboard();
    // What the clipboard holds now is not recorded, as if it had been seen
    // already; only what is copied from now on is. It does not read the
    // clipboard: the next poll does, and counts it as seen unless the
    // clipboard changed in between.
    void treatCurrentClipboardAsSeen();
    // Whether the text equals the newest history entry.
    bool isDuplicateOfLatest(const QString &text);
    // Deletes the first text entry equal to the text among the eight below
    // the newest, so that copying a recent text again moves it to the top.
    void removeDuplicateItem(const QString &text);

    static bool isSameText(const QString &a, const QString &b);

private:
    HistoryOperations &m_history;
    std::optional<QString> &m_ignoredClipboardValue;
    std::optional<quint64> m_lastChangeCount;
    std::optional<QString> m_lastText;
    // The change count at which the clipboard's contents count as seen.
    std::optional<quint64> m_seenChangeCount;
};
