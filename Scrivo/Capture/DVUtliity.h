#pragma once

#include "Capture/ScrivoTable.h"
#include "Capture/TableCopyFormat.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class Pasteboard;

// Small shared utilities; never instantiated.
class DVUtliity
{
public:
    DVUtliity() = delete;

    // Clipboard types of the table writer (made once, safe from any thread).
    static const QString &tableJSONPasteboardType();
    static const QString &tsvPasteboardType();
    static const QString &csvPasteboardType();

    // The text a table is copied as for a format; it is also what lands on
    // the clipboard as plain text.
    static QString primaryString(const ScrivoTable &table, TableCopyFormat format);

    // Replaces the pasteboard's contents with one item: the table's JSON, the
    // format's richer types, and the primary string as plain text. True when
    // the pasteboard took the item.
    static bool copy(const ScrivoTable &table, TableCopyFormat format, Pasteboard &pasteboard);

    // Nothing when the HTML cannot be turned into UTF-8 without loss.
    static std::optional<QByteArray> rtfData(const QString &html);

    // The tints of the history list, picked by row modulo 9.
    static QList<QColor> historyTintColors();
    // "#RRGGBB", "RRGGBB" or "AARRGGBB", trimmed; any other length is opaque black.
    static QColor colorFromHex(const QString &hex);

    // The project version the build was configured with.
    static std::optional<QString> appVersion();
};
