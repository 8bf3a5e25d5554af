/*
 * Turns a ScrivoTable into clipboard content and holds a few small helpers for colours and the
 * version string. A copy starts in copy(), which takes the plain text from primaryString() and
 * adds the richer types the format calls for; only the rich table goes on through rtfData(). Apart
 * from constant strings, nothing is kept between calls.
 */
#include "DVUtliity.h"

#include "BuildConfig.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Pasteboard/RTFWriter.h"

#include <QMimeData>
#include <QStringEncoder>
#include <QTextDocument>

namespace {
const QString htmlType = QStringLiteral("text/html");
const QString rtfType = QStringLiteral("text/rtf");
const QString jsonType = QStringLiteral("application/json");

// Readers that sniff the charset of clipboard HTML would otherwise guess Latin-1.
const QString htmlCharsetPrefix = QStringLiteral("<meta charset=\"utf-8\">");

// Hexadecimal digits from the start of the text; 0 when there are none.
quint32 leadingHexValue(QStringView digits)
{
    // Each digit moves the value up by four bits: "2F" gives 2, then 2 * 16 + 15 = 47. Eight
    // digits fill the 32 bits exactly and a longer run would push out the leading ones, so
    // colorFromHex() checks the length before it calls this.
    quint32 value = 0;
    for (const QChar ch : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(ch.toLower());
        if (digit < 0)
            break;
        value = value * 16 + quint32(digit);
    }
    return value;
}
}

const QString &DVUtliity::tableJSONPasteboardType()
{
    static const QString type = QStringLiteral("com.halvern.scrivo.table-json");
    return type;
}

const QString &DVUtliity::tsvPasteboardType()
{
    static const QString type = QStringLiteral("text/tab-separated-values");
    return type;
}

const QString &DVUtliity::csvPasteboardType()
{
    static const QString type = QStringLiteral("text/csv");
    return type;
}

// richTable shares the tab-separated text with tsv, so a reader that takes only plain text gets
// columns from either.
QString DVUtliity::primaryString(const ScrivoTable &table, TableCopyFormat format)
{
    switch (format.value()) {
    case TableCopyFormat::richTable:
    case TableCopyFormat::tsv:
        return table.delimitedString(QLatin1Char('\t'), false);
    case TableCopyFormat::html:
        return table.htmlString();
    case TableCopyFormat::csv:
        return table.delimitedString(QLatin1Char(','), false);
    case TableCopyFormat::markdown:
        return table.markdownString();
    case TableCopyFormat::json:
        return table.jsonString();
    }
    Q_UNREACHABLE();
    return QString();
}

bool DVUtliity::copy(const ScrivoTable &table, TableCopyFormat format, Pasteboard &pasteboard)
{
    const QString primary = primaryString(table, format);
    auto *item = new QMimeData;
    // Types are offered in the order they are set.
    item->setData(tableJSONPasteboardType(), table.encode());
    // The formats differ only in what stands between the table's JSON and the plain text. html and
    // markdown add nothing there: their source goes out as plain text alone, and no text/html is
    // offered for them.
    switch (format.value()) {
    case TableCopyFormat::richTable: {
        const QString html = table.htmlString();
        item->setData(htmlType, (htmlCharsetPrefix + html).toUtf8());
        // When the HTML cannot be encoded, the copy goes on with its other types instead of
        // failing.
        if (const auto rtf = rtfData(html))
            item->setData(rtfType, *rtf);
        item->setData(tsvPasteboardType(), primary.toUtf8());
        break;
    }
    case TableCopyFormat::html:
    case TableCopyFormat::markdown:
        break;
    case TableCopyFormat::tsv:
        item->setData(tsvPasteboardType(), primary.toUtf8());
        break;
    case TableCopyFormat::csv:
        item->setData(csvPasteboardType(), primary.toUtf8());
        break;
    case TableCopyFormat::json:
        item->setData(jsonType, primary.toUtf8());
        break;
    }
    item->setText(primary);
    pasteboard.clearContents();
    return pasteboard.writeItem(item);
}

std::optional<QByteArray> DVUtliity::rtfData(const QString &html)
{
    // An unpaired surrogate cannot be written as UTF-8; offer no RTF rather
    // than one with a replaced character.
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const QByteArray bytes = toUtf8.encode(html);
    // The encoder records the error while it encodes, so this can only be asked after encode().
    if (toUtf8.hasError())
        return std::nullopt;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(bytes));
    return RTFWriter::write(document);
}

QList<QColor> DVUtliity::historyTintColors()
{
    QList<QColor> colors;
    for (const char *hex : {"#208BC1", "#833FA4", "#276F8C", "#2C7D7D", "#2D9851", "#309E9E", "#B0942F", "#8A9E30",
                            "#922426"})
        colors.append(colorFromHex(QLatin1String(hex)));
    return colors;
}

QColor DVUtliity::colorFromHex(const QString &hex)
{
    QStringView digits = QStringView(hex).trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.mid(1);
    if (digits.size() != 6 && digits.size() != 8)
        return QColor::fromRgb(0, 0, 0, 255);
    const quint32 value = leadingHexValue(digits);
    // Eight digits carry the alpha in the top byte: "80FF0000" is red at alpha 128. Six digits
    // leave that byte zero, so the alpha is set to 255 here: "#208BC1" gives 32, 139, 193, opaque.
    const int alpha = digits.size() == 8 ? int((value >> 24) & 0xFF) : 255;
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), alpha);
}

std::optional<QString> DVUtliity::appVersion()
{
    const QString version = QString::fromUtf8(BuildConfig::version);
    if (version.isEmpty())
        return std::nullopt;
    return version;
}
