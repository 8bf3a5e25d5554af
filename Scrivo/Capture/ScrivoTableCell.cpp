/*
 * Compares table cells and converts them to and from JSON. toJson() writes three keys and
 * fromJson() demands all three with the right types, so whatever one writes the other must accept.
 */
#include "ScrivoTableCell.h"

#include <QJsonValue>

namespace {

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() falls back to its default for fractions and out-of-range
    // numbers; two different defaults tell a real value from the fallback.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

}

bool ScrivoTableCell::operator==(const ScrivoTableCell &other) const
{
    // Normalising is costly, so it runs only when the spans agree and the texts differ as stored.
    // An é held as one code point then equals an e followed by a combining accent.
    return rowSpan == other.rowSpan && columnSpan == other.columnSpan
        && (text == other.text
            || text.normalized(QString::NormalizationForm_C) == other.text.normalized(QString::NormalizationForm_C));
}

QJsonObject ScrivoTableCell::toJson() const
{
    return QJsonObject{{QStringLiteral("text"), text},
                       {QStringLiteral("rowSpan"), rowSpan},
                       {QStringLiteral("columnSpan"), columnSpan}};
}

std::optional<ScrivoTableCell> ScrivoTableCell::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!text.isString())
        return std::nullopt;
    // A missing key reads as undefined, which is not a number, so it is refused like a span of the
    // wrong type.
    const auto rowSpan = wholeNumber(object.value(QStringLiteral("rowSpan")));
    const auto columnSpan = wholeNumber(object.value(QStringLiteral("columnSpan")));
    if (!rowSpan || !columnSpan)
        return std::nullopt;
    return ScrivoTableCell{text.toString(), *rowSpan, *columnSpan};
}
