#include "ScrivoTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

QString ScrivoTable::plainText() const
{
    QStringList texts;
    for (const auto &row : rows)
        for (const auto &cell : row)
            texts.append(cell.text);
    return texts.join(QLatin1Char(' '));
}

qint64 ScrivoTable::columnCount() const
{
    qint64 count = 0;
    for (const auto &row : rows)
        count = std::max<qint64>(count, row.size());
    return count;
}

QString ScrivoTable::historyTitle() const
{
    QString title = QStringLiteral("Table \u00B7 %1 \u00D7 %2").arg(rows.size()).arg(columnCount());
    if (rows.isEmpty())
        return title;
    QStringList preview;
    for (const auto &cell : rows.first()) {
        if (cell.text.isEmpty())
            continue;
        preview.append(cell.text);
        if (preview.size() == 3)
            break;
    }
    if (!preview.isEmpty())
        title += QStringLiteral(" \u00B7 ") + preview.join(QStringLiteral(", "));
    return title;
}

QByteArray ScrivoTable::encode() const
{
    QJsonArray jsonRows;
    for (const auto &row : rows) {
        QJsonArray jsonRow;
        for (const auto &cell : row)
            jsonRow.append(cell.toJson());
        jsonRows.append(jsonRow);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("rows"), jsonRows}}).toJson(QJsonDocument::Compact);
}

std::optional<ScrivoTable> ScrivoTable::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue jsonRows = document.object().value(QStringLiteral("rows"));
    if (!jsonRows.isArray())
        return std::nullopt;
    ScrivoTable table;
    for (const QJsonValue &jsonRow : jsonRows.toArray()) {
        if (!jsonRow.isArray())
            return std::nullopt;
        QList<ScrivoTableCell> row;
        for (const QJsonValue &jsonCell : jsonRow.toArray()) {
            auto cell = ScrivoTableCell::fromJson(jsonCell);
            if (!cell)
                return std::nullopt;
            row.append(*cell);
        }
        table.rows.append(row);
    }
    return table;
}
