/*
 * Renders a table as HTML, delimited text, Markdown and JSON, and stores and restores it as
 * compact JSON. The renderings read the rows and never change them; all but the HTML pad short
 * rows through paddedTexts() to the width from columnCount(). Spans survive only in the HTML and
 * in encode(), so encode() with decode() is the way to carry a table without loss of structure.
 */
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
    // Starts at zero, so a table with no rows, or with only empty rows, has no columns.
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
    // The preview takes up to three texts that are not empty from the first row. Two rows of three
    // columns that start with "A", "", "B" give "Table · 2 × 3 · A, B"; a first row of empty texts
    // leaves just the size.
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
    // Decoding is all or nothing: one row that is not an array, or one cell that fromJson()
    // refuses, rejects the whole document, so a caller never gets part of a table. Keys other than
    // "rows" are ignored.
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

namespace {

// The row's texts followed by empty ones up to the column count.
QStringList paddedTexts(const QList<ScrivoTableCell> &row, qint64 columnCount)
{
    // A row is only ever lengthened. With a count of 3, a row holding "a" becomes "a", "", "",
    // while a row that already has 3 cells comes back as it is.
    QStringList texts;
    texts.reserve(columnCount);
    for (const auto &cell : row)
        texts.append(cell.text);
    while (texts.size() < columnCount)
        texts.append(QString());
    return texts;
}

// CR LF first, so that a pair becomes one break.
QString &replaceLineBreaks(QString &text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
        .replace(QLatin1Char('\n'), QStringLiteral("<br>"))
        .replace(QLatin1Char('\r'), QStringLiteral("<br>"));
}

QString htmlEscaped(QString text)
{
    // The ampersand first, so the references added below stay as they are.
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return replaceLineBreaks(text);
}

QString markdownEscaped(QString text)
{
    // The backslash goes first, or the one added before a pipe would itself be doubled. "a|b"
    // becomes "a\|b", which keeps the pipe inside its cell, and line breaks become <br> because a
    // Markdown row has to stay on one line.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('|'), QStringLiteral("\\|"));
    return replaceLineBreaks(text);
}

QString markdownLine(const QStringList &cells)
{
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

}

QString ScrivoTable::htmlString() const
{
    QStringList lines{QStringLiteral("<table style=\"border-collapse: collapse;\">")};
    // A table without rows, and below a row without cells, gets one blank line between its opening
    // and closing tags.
    if (rows.isEmpty())
        lines.append(QString());
    for (const auto &row : rows) {
        lines.append(QStringLiteral("  <tr>"));
        if (row.isEmpty())
            lines.append(QString());
        for (const auto &cell : row) {
            QString tag = QStringLiteral("    <td");
            // Spans of 1 are the HTML default and are left out. Stored spans may also be zero or
            // negative, and those are left out too, so the attribute never carries a value below
            // 2.
            if (cell.rowSpan >= 2)
                tag += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan);
            if (cell.columnSpan >= 2)
                tag += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan);
            tag += QStringLiteral(" style=\"border: 1px solid currentColor; padding: 4px 8px;\">");
            lines.append(tag + htmlEscaped(cell.text) + QStringLiteral("</td>"));
        }
        lines.append(QStringLiteral("  </tr>"));
    }
    lines.append(QStringLiteral("</table>"));
    return lines.join(QLatin1Char('\n'));
}

QString ScrivoTable::delimitedString(QChar separator, bool alwaysQuote) const
{
    const qint64 columns = columnCount();
    QStringList lines;
    lines.reserve(rows.size());
    for (const auto &row : rows) {
        QStringList fields = paddedTexts(row, columns);
        for (QString &field : fields) {
            // Whether to quote is decided on the raw field. The inner quotes are doubled next and
            // the outer ones added last, since the other order would double the outer ones too:
            // a"b becomes "a""b". With a comma as separator, a field 1,5 becomes "1,5", while with
            // a tab it stays bare.
            const bool quoted = alwaysQuote || field.contains(separator) || field.contains(QLatin1Char('"'))
                || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
            field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            if (quoted)
                field = QLatin1Char('"') + field + QLatin1Char('"');
        }
        lines.append(fields.join(separator));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ScrivoTable::markdownString() const
{
    if (rows.isEmpty())
        return QString();
    const qint64 columns = columnCount();
    // Each row is padded before it is escaped, so every line, the header's included, has as many
    // cells as the separator line.
    auto escapedRow = [columns](const QList<ScrivoTableCell> &row) {
        QStringList cells = paddedTexts(row, columns);
        for (QString &cell : cells)
            cell = markdownEscaped(cell);
        return markdownLine(cells);
    };
    QStringList lines{escapedRow(rows.first())};
    QStringList separators;
    for (qint64 i = 0; i < columns; ++i)
        separators.append(QStringLiteral("---"));
    lines.append(markdownLine(separators));
    // Starts at 1 because the first row is already written as the header.
    for (qsizetype i = 1; i < rows.size(); ++i)
        lines.append(escapedRow(rows.at(i)));
    return lines.join(QLatin1Char('\n'));
}

QString ScrivoTable::jsonString() const
{
    // Qt's writer cannot fail on an array of strings and escapes unpaired
    // surrogates, so its bytes are always valid UTF-8.
    const qint64 columns = columnCount();
    QJsonArray jsonRows;
    // Padding cells come out as empty strings, so every inner array has the same length.
    for (const auto &row : rows)
        jsonRows.append(QJsonArray::fromStringList(paddedTexts(row, columns)));
    QByteArray json = QJsonDocument(jsonRows).toJson(QJsonDocument::Indented);
    // Like the other renderings, it does not end with a line feed.
    if (json.endsWith('\n'))
        json.chop(1);
    return QString::fromUtf8(json);
}
