#pragma once

#include "PasteboardReading.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QMimeData;
class QObject;
class X11ClipboardReader;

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

    // Reads the plain text without ever making this thread wait for the
    // program that owns the clipboard: on X11 another program's text is read
    // on a worker thread, giving up when the owner does not answer within
    // about a second. done runs later on the main thread, once, unless
    // context is gone by then.
    void readString(QObject *context, std::function<void(const PasteboardReading &)> done);

    // The plain text on the clipboard, if it offers any. These two wait for
    // another program that owns the clipboard (Qt gives it up to 5 s): the
    // application's own paths use readString().
    std::optional<QString> string() const;
    // Password managers mark secrets with x-kde-passwordManagerHint = "secret".
    bool isMarkedSecret() const;

    // Moves on whenever the clipboard gets a new owner or new contents, ours
    // or another program's. Only the difference between two readings means anything.
    quint64 changeCount() const;

private:
    Pasteboard();
    PasteboardReading readOwnData() const;

    quint64 m_changeCount = 0;
    QPointer<X11ClipboardReader> m_reader;
};
