#pragma once

#include <QList>
#include <QString>

#include <optional>

// The six ways a table is copied, stored by their raw values.
class TableCopyFormat
{
public:
    enum Case { richTable, html, tsv, csv, markdown, json };

    constexpr TableCopyFormat(Case c)
        : m_case(c)
    {
    }

    // Only the six raw values give a format; the match is case-sensitive.
    static std::optional<TableCopyFormat> fromRawValue(const QString &rawValue);
    static QList<TableCopyFormat> allCases();

    constexpr Case value() const { return m_case; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Plain text, shown verbatim.
    QString title() const;

    friend constexpr bool operator==(TableCopyFormat a, TableCopyFormat b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

size_t qHash(TableCopyFormat format, size_t seed = 0);
