#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <optional>

class HistoryOperations;
struct PasteboardReading;

// Records every new plain text copied anywhere as the newest history entry.
// Polled by the application delegate's clipboard timer; main thread only.
//
// A poll reads nothing unless the clipboard changed since the last poll (the
// pasteboard's change count, which on X11 follows the X server's
// ownership-change notifications), so an unchanged clipboard costs nothing
// and is never recorded twice, whatever the history holds. The text is read
// without making the main thread wait on the program that owns the
// clipboard, and is handled when the read returns: an owner that does not
// answer within about a second costs that one copy. The monitor passes over
// the table text the application has just copied itself (for as long as the
// clipboard shows it), texts marked secret by a password manager, empty texts
// and the text of the newest entry. Texts are equal when they are
// canonically equivalent.
class ClipboardMonitor : public QObject
{
    Q_OBJECT

public:
    // ignoredClipboardValue: the application's mark for its own table copies.
    ClipboardMonitor(HistoryOperations &history, std::optional<QString> &ignoredClipboardValue);

    void checkClipboard();
    // What the clipboard holds now counts as seen: it is not recorded, and
    // the next poll reads nothing unless the clipboard changes after this
    // call. A read already under way is dropped.
    void treatCurrentClipboardAsSeen();
    // Whether a poll's read has not returned yet.
    bool isReading() const { return m_reading; }

    // Whether the text equals the newest history entry.
    bool isDuplicateOfLatest(const QString &text);
    // Deletes the first text entry equal to the text among the eight below
    // the newest, so that copying a recent text again moves it to the top.
    void removeDuplicateItem(const QString &text);

    static bool isSameText(const QString &a, const QString &b);

private:
    void handleReading(const PasteboardReading &reading);

    HistoryOperations &m_history;
    std::optional<QString> &m_ignoredClipboardValue;
    // The change count that the last poll read (or that was marked as seen).
    std::optional<quint64> m_seenChangeCount;
    bool m_reading = false;
    // Bumped to drop the answer of a read under way.
    quint64 m_readGeneration = 0;
};
