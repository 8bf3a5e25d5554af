#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One recognised table cell. Spans are kept as given, whatever their value.
struct ScrivoTableCell
{
    QString text;
    qint64 rowSpan = 1;
    qint64 columnSpan = 1;

    // Texts compare under canonical equivalence.
    bool operator==(const ScrivoTableCell &other) const;

    QJsonObject toJson() const;
    // Nothing when a key is missing or null, the text is not a string, or a
    // span is not a whole number in the signed 64-bit range.
    static std::optional<ScrivoTableCell> fromJson(const QJsonValue &value);
};
