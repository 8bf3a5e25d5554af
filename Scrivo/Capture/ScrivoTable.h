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

    // Compact JSON: {"rows":[[{"text":..,"rowSpan":..,"columnSpan":..}]]}
    QByteArray encode() const;
    // Nothing when the document does not have exactly that shape.
    static std::optional<ScrivoTable> decode(const QByteArray &json);
};
