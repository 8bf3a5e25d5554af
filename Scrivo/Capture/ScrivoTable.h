#pragma once

#include "Capture/ScrivoTableCell.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A recognised table: rows in reading order, each a list of cells. Rows may
// differ in length; nothing fills the places that a spanning cell covers.
struct ScrivoTable
{
    QList<QList<ScrivoTableCell>> rows;

    bool operator==(const ScrivoTable &other) const { return rows == other.rows; }

    // Every cell's text, row after row, joined by single spaces.
    QString plainText() const;
    // The largest number of cells in any row; spans do not count.
    qint64 columnCount() const;
    // "Table · R × C · first, three, texts"
    QString historyTitle() const;

    // Renderings for the copy formats. Lines are separated by single line
    // feeds; none ends with one.
    // An HTML table with exactly the table's cells (rows are not padded).
    QString htmlString() const;
    // Rows padded to columnCount(); a field is quoted when it holds the
    // separator, a double quote or a line break, or when alwaysQuote is set.
    QString delimitedString(QChar separator, bool alwaysQuote) const;
    // A pipe table whose header is the first row.
    QString markdownString() const;
    // A pretty-printed JSON array of arrays of cell texts; spans are dropped.
    QString jsonString() const;

    // Compact JSON: {"rows":[[{"text":..,"rowSpan":..,"columnSpan":..}]]}
    QByteArray encode() const;
    // Nothing when the document does not have exactly that shape.
    static std::optional<ScrivoTable> decode(const QByteArray &json);
};
