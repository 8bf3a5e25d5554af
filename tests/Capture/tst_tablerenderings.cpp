/*
 * Pins the exact text a ScrivoTable renders to as HTML, delimited text, Markdown and JSON. Each
 * format has a data slot that adds named rows and a slot of the matching name that Qt Test runs
 * once per row, fetching the columns by name, so names and types must agree in both. The helpers
 * build the input tables and the expected HTML. JSON is parsed back and compared by value, with
 * one separate test for its layout.
 */
#include "Capture/ScrivoTable.h"

#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// QTest::addColumn and QFETCH carry values through QVariant, which needs the type declared as a
// metatype. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(ScrivoTable)

namespace {
ScrivoTableCell cell(const QString &text, qint64 rowSpan = 1, qint64 columnSpan = 1)
{
    return ScrivoTableCell{text, rowSpan, columnSpan};
}
ScrivoTable table(std::initializer_list<QList<ScrivoTableCell>> rows)
{
    return ScrivoTable{QList<QList<ScrivoTableCell>>(rows)};
}
ScrivoTable oneCell(const QString &text)
{
    return table({{cell(text)}});
}

// The styles are spelled out here instead of being taken from the renderer, so a changed style in
// htmlString() makes the html() rows fail.
const QString tableOpen = QStringLiteral("<table style=\"border-collapse: collapse;\">");
const QString cellStyle = QStringLiteral("style=\"border: 1px solid currentColor; padding: 4px 8px;\"");

// The spans text runs straight into the style attribute, so it must end with its own space:
// "colspan=\"3\" " gives <td colspan="3" style=...>.
QString td(const QString &content, const QString &spans = QString())
{
    return QStringLiteral("    <td ") + spans + cellStyle + QLatin1Char('>') + content + QStringLiteral("</td>");
}
// Lines are joined by line feeds, with none after </table>. An empty entry still counts as a line:
// a list of one empty string gives a blank line between the opening and closing tags.
QString htmlLines(const QStringList &bodyLines)
{
    return (QStringList{tableOpen} + bodyLines + QStringList{QStringLiteral("</table>")}).join(QLatin1Char('\n'));
}
QString oneCellHtml(const QString &content, const QString &spans = QString())
{
    return htmlLines({QStringLiteral("  <tr>"), td(content, spans), QStringLiteral("  </tr>")});
}
}

class TableRenderingsTest : public QObject
{
    Q_OBJECT

private slots:
    void html_data()
    {
        QTest::addColumn<ScrivoTable>("table");
        QTest::addColumn<QString>("expected");

        QTest::newRow("one row, two cells")
            << table({{cell("A"), cell("B")}})
            << htmlLines({QStringLiteral("  <tr>"), td("A"), td("B"), QStringLiteral("  </tr>")});
        QTest::newRow("column span only") << table({{cell("x", 1, 3)}}) << oneCellHtml("x", "colspan=\"3\" ");
        QTest::newRow("row span before column span")
            << table({{cell("x", 2, 2)}}) << oneCellHtml("x", "rowspan=\"2\" colspan=\"2\" ");
        // A span is written from 2 upwards. Here 0 and -4 give a plain cell, the same as the
        // default of 1.
        QTest::newRow("spans below 2 give no attribute") << table({{cell("x", 0, -4)}}) << oneCellHtml("x");
        // The ampersand has to be escaped before the other characters. In the reverse order "<"
        // would first become "&lt;" and then "&amp;lt;".
        QTest::newRow("markup characters, ampersand escaped once")
            << oneCell("<&\"") << oneCellHtml("&lt;&amp;&quot;");
        QTest::newRow("apostrophe and greater-than") << oneCell("'>") << oneCellHtml("&#39;&gt;");
        QTest::newRow("text that looks like a reference") << oneCell("&lt;") << oneCellHtml("&amp;lt;");
        QTest::newRow("CR LF is one break") << oneCell("a\r\nb") << oneCellHtml("a<br>b");
        // Only CR followed by LF is a pair. In "\n\r" the LF ends one line and the CR ends
        // another, hence two <br>.
        QTest::newRow("LF CR is two breaks") << oneCell("a\n\rb") << oneCellHtml("a<br><br>b");
        // HTML keeps each row at its own length, unlike the delimited, Markdown and JSON forms,
        // which fill short rows up to the widest one.
        QTest::newRow("ragged rows are not padded")
            << table({{cell("a"), cell("b"), cell("c")}, {cell("d")}})
            << htmlLines({QStringLiteral("  <tr>"), td("a"), td("b"), td("c"), QStringLiteral("  </tr>"),
                          QStringLiteral("  <tr>"), td("d"), QStringLiteral("  </tr>")});
        // The cells of a row are joined as lines, so no cells leave one empty line between <tr>
        // and </tr>. A table without rows leaves the same blank line one level up.
        QTest::newRow("row without cells") << table({{}})
                                           << htmlLines({QStringLiteral("  <tr>"), QString(), QStringLiteral("  </tr>")});
        QTest::newRow("no rows") << ScrivoTable{} << htmlLines({QString()});
    }
    void html()
    {
        QFETCH(ScrivoTable, table);
        QFETCH(QString, expected);
        QCOMPARE(table.htmlString(), expected);
    }

    void delimited_data()
    {
        QTest::addColumn<ScrivoTable>("table");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<bool>("alwaysQuote");
        QTest::addColumn<QString>("expected");
        // A value streamed into a test row must have exactly the type of its column, so the
        // separators are made QChar here and not passed as char.
        const QChar tab('\t'), comma(',');

        // The widest row has three cells, so "d" is followed by two empty fields, which show as
        // two trailing tabs.
        QTest::newRow("tsv pads ragged rows")
            << table({{cell("a"), cell("b"), cell("c")}, {cell("d")}}) << tab << false << QStringLiteral("a\tb\tc\nd\t\t");
        // Whether a field is quoted depends on the separator in use: a comma is ordinary text
        // between tabs, but is quoted in the comma-separated row below.
        QTest::newRow("tsv: comma stays bare") << oneCell("a,b") << tab << false << QStringLiteral("a,b");
        QTest::newRow("tsv: tab is quoted") << oneCell("a\tb") << tab << false << QStringLiteral("\"a\tb\"");
        QTest::newRow("csv: comma is quoted") << oneCell("x,y") << comma << false << QStringLiteral("\"x,y\"");
        QTest::newRow("csv: quotes doubled")
            << oneCell("say \"hi\"") << comma << false << QStringLiteral("\"say \"\"hi\"\"\"");
        // A line feed also separates rows, so a field that holds one must be quoted or its row
        // would break in two.
        QTest::newRow("csv: line feed stays inside the field")
            << table({{cell("a\nb"), cell("c")}}) << comma << false << QStringLiteral("\"a\nb\",c");
        QTest::newRow("csv: CR LF stays inside the field")
            << oneCell("a\r\nb") << comma << false << QStringLiteral("\"a\r\nb\"");
        QTest::newRow("csv: lone CR is quoted") << oneCell("a\rb") << comma << false << QStringLiteral("\"a\rb\"");
        QTest::newRow("csv: letters and a semicolon stand bare")
            << oneCell("a;b") << comma << false << QStringLiteral("a;b");
        QTest::newRow("always quote, padding included")
            << table({{cell("a"), cell("b")}, {cell("c")}}) << comma << true
            << QStringLiteral("\"a\",\"b\"\n\"c\",\"\"");
        // Width counts cells, not the columns they span. The first row has one cell and the second
        // two, so the width is 2 and "a" gets one empty field, not two.
        QTest::newRow("spans do not widen rows")
            << table({{cell("a", 1, 3)}, {cell("b"), cell("c")}}) << comma << false << QStringLiteral("a,\nb,c");
        QTest::newRow("no rows") << ScrivoTable{} << comma << false << QString();
        // Three rows of no fields are three empty lines. Line feeds stand only between rows, which
        // leaves two.
        QTest::newRow("three empty rows") << table({{}, {}, {}}) << tab << false << QStringLiteral("\n\n");
    }
    void delimited()
    {
        QFETCH(ScrivoTable, table);
        QFETCH(QChar, separator);
        QFETCH(bool, alwaysQuote);
        QFETCH(QString, expected);
        QCOMPARE(table.delimitedString(separator, alwaysQuote), expected);
    }

    void markdown_data()
    {
        QTest::addColumn<ScrivoTable>("table");
        QTest::addColumn<QString>("expected");

        // The first row always serves as the header, and the rule line after it has one "---" per
        // column.
        QTest::newRow("header only") << table({{cell("A"), cell("B")}}) << QStringLiteral("| A | B |\n| --- | --- |");
        QTest::newRow("ragged body padded")
            << table({{cell("a"), cell("b"), cell("c")}, {cell("d")}})
            << QStringLiteral("| a | b | c |\n| --- | --- | --- |\n| d |  |  |");
        QTest::newRow("short header padded")
            << table({{cell("h")}, {cell("a"), cell("b")}}) << QStringLiteral("| h |  |\n| --- | --- |\n| a | b |");
        QTest::newRow("pipe escaped") << oneCell("a|b") << QStringLiteral("| a\\|b |\n| --- |");
        // A single backslash at the end would stand before the closing pipe once the padding is
        // trimmed, so it is doubled to stay literal.
        QTest::newRow("trailing backslash doubled") << oneCell("x\\") << QStringLiteral("| x\\\\ |\n| --- |");
        // The backslash becomes two and the pipe gains one of its own, three in all. Escaping
        // pipes first would double the added backslash as well.
        QTest::newRow("backslash before pipe") << oneCell("\\|") << QStringLiteral("| \\\\\\| |\n| --- |");
        QTest::newRow("CR LF is one break, lone CR one more")
            << table({{cell("h")}, {cell("a\r\nb\rc")}}) << QStringLiteral("| h |\n| --- |\n| a<br>b<br>c |");
        QTest::newRow("nothing else escaped") << oneCell("*<b>_`") << QStringLiteral("| *<b>_` |\n| --- |");
        QTest::newRow("no rows") << ScrivoTable{} << QString();
        // With no columns each line is an opening and a closing pipe with two spaces between.
        // Header, rule and two body rows make four lines.
        QTest::newRow("three empty rows") << table({{}, {}, {}}) << QStringLiteral("|  |\n|  |\n|  |\n|  |");
    }
    void markdown()
    {
        QFETCH(ScrivoTable, table);
        QFETCH(QString, expected);
        QCOMPARE(table.markdownString(), expected);
    }

    void json_data()
    {
        QTest::addColumn<ScrivoTable>("table");
        QTest::addColumn<QJsonArray>("expected");
        QString unpaired = QStringLiteral("x");
        // 0xD800 opens a surrogate pair, but "x" cannot close it, so the string is not valid
        // UTF-16.
        unpaired.prepend(QChar(0xD800));
        // A lone inner array is wrapped in QJsonValue: in braces alone clang copies it instead of nesting it.

        QTest::newRow("ragged padded, spans dropped")
            << table({{cell("a", 2, 2), cell("b")}, {cell("c")}})
            << QJsonArray{QJsonArray{"a", "b"}, QJsonArray{"c", ""}};
        QTest::newRow("quotes, backslashes, line breaks, emoji")
            << table({{cell("\"q\""), cell("\\"), cell("a\r\nb"), cell(QStringLiteral("😀 é"))}})
            << QJsonArray{QJsonValue(QJsonArray{"\"q\"", "\\", "a\r\nb", QStringLiteral("😀 é")})};
        QTest::newRow("unpaired surrogate survives") << oneCell(unpaired) << QJsonArray{QJsonValue(QJsonArray{unpaired})};
        QTest::newRow("no rows") << ScrivoTable{} << QJsonArray{};
        QTest::newRow("three empty rows") << table({{}, {}, {}}) << QJsonArray{QJsonArray{}, QJsonArray{}, QJsonArray{}};
    }
    void json()
    {
        QFETCH(ScrivoTable, table);
        QFETCH(QJsonArray, expected);
        const QString rendered = table.jsonString();
        QJsonParseError error;
        // UTF-8 cannot carry a lone surrogate, so the unpaired row passes only if jsonString()
        // writes it as an escape.
        const QJsonDocument document = QJsonDocument::fromJson(rendered.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // array() gives an empty array for a document that is not an array, which would wrongly
        // match the "no rows" case.
        QVERIFY(document.isArray());
        QCOMPARE(document.array(), expected);
        QVERIFY(!rendered.endsWith(QLatin1Char('\n')));
    }

    // json() compares parsed values and would accept any spacing, so the indent of four spaces and
    // the line breaks are fixed here.
    void jsonIsPrettyPrinted()
    {
        QCOMPARE(table({{cell("a"), cell("b")}}).jsonString(),
                 QStringLiteral("[\n    [\n        \"a\",\n        \"b\"\n    ]\n]"));
    }
};

SCRIVO_TEST_MAIN(TableRenderingsTest)
#include "tst_tablerenderings.moc"
