#pragma once

#include <QString>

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
};
