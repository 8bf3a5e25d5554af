#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QMimeData;

// The general pasteboard: the CLIPBOARD selection, never PRIMARY. Main thread only.
class Pasteboard
{
public:
    static Pasteboard &general();

    void clearContents();
    // Each write replaces the whole clipboard with one item. The answer is
    // whether this application owns the clipboard afterwards.
    bool setString(const QString &text);
    bool writeItem(QMimeData *item); // takes ownership

    // The plain text on the clipboard, if it offers any.
    std::optional<QString> string() const;
    // Password managers mark secrets with x-kde-passwordManagerHint = "secret".
    bool isMarkedSecret() const;

    // Moves on whenever the clipboard gets a new owner or new contents, ours
    // or another program's. Only the difference between two readings means anything.
    quint64 changeCount() const;

private:
    Pasteboard();
    quint64 m_changeCount = 0;
};
