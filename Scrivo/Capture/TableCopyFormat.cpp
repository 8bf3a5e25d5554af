/*
 * Ties each table copy format to the string it is stored under and the title shown for it. Lookup
 * and hashing both go through rawValue(), so changing one of its strings leaves values stored
 * earlier unmatched.
 */
#include "TableCopyFormat.h"

#include <QHash>

std::optional<TableCopyFormat> TableCopyFormat::fromRawValue(const QString &rawValue)
{
    // The case name does not count: "htmlSource" gives html, while "html" matches nothing.
    for (TableCopyFormat format : allCases())
        if (format.rawValue() == rawValue)
            return format;
    return std::nullopt;
}

QList<TableCopyFormat> TableCopyFormat::allCases()
{
    // A format left out of this list can never be returned by fromRawValue.
    return {richTable, html, tsv, csv, markdown, json};
}

QString TableCopyFormat::rawValue() const
{
    switch (m_case) {
    case richTable:
        return QStringLiteral("richTable");
    case html:
        return QStringLiteral("htmlSource");
    case tsv:
        return QStringLiteral("tsv");
    case csv:
        return QStringLiteral("csv");
    case markdown:
        return QStringLiteral("markdown");
    case json:
        return QStringLiteral("json");
    }
    return {};
}

QString TableCopyFormat::title() const
{
    switch (m_case) {
    case richTable:
        return QStringLiteral("Rich Table");
    case html:
        return QStringLiteral("HTML");
    case tsv:
        return QStringLiteral("TSV");
    case csv:
        return QStringLiteral("CSV");
    case markdown:
        return QStringLiteral("Markdown");
    case json:
        return QStringLiteral("JSON");
    }
    return {};
}

size_t qHash(TableCopyFormat format, size_t seed)
{
    // Equal formats have equal raw values, so the hash agrees with operator==.
    return qHash(format.rawValue(), seed);
}
