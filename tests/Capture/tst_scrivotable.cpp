/*
 * Checks the table value type: its title and plain text, its equality, its JSON form, and the list
 * of copy formats. The title and decoding tests are driven by data tables, while the others build
 * small tables with the two helpers below. Encoding and decoding are tested as a pair for exact
 * round trips, then decoding alone against hand-written JSON, where malformed input must give an
 * empty optional.
 */
#include "Capture/ScrivoTable.h"
#include "Capture/TableCopyFormat.h"

#include "TestEnvironment.h"

#include <QtTest>

Q_DECLARE_METATYPE(ScrivoTable)

namespace {
ScrivoTableCell cell(const QString &text, qint64 rowSpan = 1, qint64 columnSpan = 1)
{
    return ScrivoTableCell{text, rowSpan, columnSpan};
}
// Takes the rows as given, without padding, so a test can build ragged tables and empty rows.
ScrivoTable table(std::initializer_list<QList<ScrivoTableCell>> rows)
{
    return ScrivoTable{QList<QList<ScrivoTableCell>>(rows)};
}
}

class ScrivoTableTest : public QObject
{
    Q_OBJECT

private slots:
    void titlesAndPlainText_data()
    {
        QTest::addColumn<ScrivoTable>("table");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("plainText");
        QTest::addColumn<qint64>("columns");

        QTest::newRow("empty") << ScrivoTable{} << QStringLiteral("Table · 0 × 0") << QString() << qint64(0);
        // Rows without cells still count as rows, but add no columns and no text.
        QTest::newRow("three empty rows") << table({{}, {}, {}}) << QStringLiteral("Table · 3 × 0") << QString() << qint64(0);
        // Plain text joins the cells of all rows with single spaces. Three empty cells before "a"
        // therefore leave three leading spaces, and a first row with no text leaves the preview
        // out of the title.
        QTest::newRow("first row all empty")
            << table({{cell(QString()), cell(QString()), cell(QString())}, {cell("a"), cell("b"), cell("c")}})
            << QStringLiteral("Table · 2 × 3") << QStringLiteral("   a b c") << qint64(3);
        // The preview skips empty cells before it takes three: Name, Qty, Price, with Note left
        // out. In the plain text the empty second cell stays, which gives two spaces after Name.
        QTest::newRow("wide first row, preview of three")
            << table({{cell("Name"), cell(QString()), cell("Qty"), cell("Price"), cell("Note")},
                      {cell("a"), cell("b"), cell("c"), cell("d"), cell("e")}})
            << QStringLiteral("Table · 2 × 5 · Name, Qty, Price") << QStringLiteral("Name  Qty Price Note a b c d e")
            << qint64(5);
        // A cell holding one space is not empty, so it takes a place in the preview.
        QTest::newRow("space is kept") << table({{cell(" "), cell("x")}}) << QStringLiteral("Table · 1 × 2 ·  , x")
                                       << QStringLiteral("  x") << qint64(2);
        // The column count goes by cells, not spans: the rows hold two cells and one cell, so the
        // result is 2 although the second row's cell spans 3.
        QTest::newRow("ragged, spans not counted")
            << table({{cell("a"), cell(QString())}, {cell("b", 1, 3)}})
            << QStringLiteral("Table · 2 × 2 · a") << QStringLiteral("a  b") << qint64(2);
        QTest::newRow("line breaks stay") << table({{cell("two\nlines")}})
                                          << QStringLiteral("Table · 1 × 1 · two\nlines") << QStringLiteral("two\nlines")
                                          << qint64(1);
    }

    void titlesAndPlainText()
    {
        QFETCH(ScrivoTable, table);
        QFETCH(QString, title);
        QFETCH(QString, plainText);
        QFETCH(qint64, columns);
        QCOMPARE(table.historyTitle(), title);
        QCOMPARE(table.plainText(), plainText);
        QCOMPARE(table.columnCount(), columns);
    }

    void equality()
    {
        // The same cells in the same order differ when they are split into rows differently.
        QVERIFY(table({{cell("a")}, {cell("b")}}) != table({{cell("a"), cell("b")}}));
        QVERIFY(table({{cell("a", 2)}}) != table({{cell("a", 1)}}));
        QVERIFY(table({{cell("a", 1, 2)}}) != table({{cell("a", 1, 1)}}));
        // A trailing empty row is part of the value.
        QVERIFY(table({{cell("a")}, {}}) != table({{cell("a")}}));
        // "é" precomposed and as e + combining acute are the same text.
        QVERIFY(table({{cell(QStringLiteral("caf\u00e9"))}}) == table({{cell(QStringLiteral("cafe\u0301"))}}));
        // Canonical equivalence must not turn into ignoring accents.
        QVERIFY(table({{cell(QStringLiteral("cafe"))}}) != table({{cell(QStringLiteral("caf\u00e9"))}}));
    }

    void jsonRoundTrip()
    {
        ScrivoTable original;
        // The quotes, line break and backslash need JSON escapes, and the ë checks text beyond
        // ASCII.
        original.rows.append({cell("Name"), cell(QStringLiteral("Zo\u00eb \"quoted\"\n\\")), cell(QString(), 2, 3)});
        original.rows.append(QList<ScrivoTableCell>());
        // Spans of 0 and -4 must come back unclamped. 9007199254740993 is 2^53 + 1, which a double
        // cannot hold, so a detour through floating point would return a value one lower. The
        // emoji takes two UTF-16 units in a QString.
        original.rows.append({cell("x", 0, -4), cell(QStringLiteral("\U0001F600"), 9007199254740993LL, 1)});
        const auto decoded = ScrivoTable::decode(original.encode());
        // The optional must hold a value before the next line dereferences it.
        QVERIFY(decoded);
        QCOMPARE(*decoded, original);
        QCOMPARE(ScrivoTable{}.encode(), QByteArray(R"({"rows":[]})"));
        // The cell text has no space, so a space in the output could come only from indented or
        // padded JSON.
        QCOMPARE(table({{cell("a")}}).encode().count(' '), 0);
    }

    void strictDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("minimal") << QByteArray(R"({"rows":[[{"text":"a","rowSpan":1,"columnSpan":1}]]})") << true;
        QTest::newRow("extra keys ignored")
            << QByteArray(R"({"v":2,"rows":[[{"text":"a","rowSpan":1,"columnSpan":1,"bold":true}]]})") << true;
        QTest::newRow("rowSpan 0 kept") << QByteArray(R"({"rows":[[{"text":"a","rowSpan":0,"columnSpan":1}]]})") << true;
        // The value decides, not the spelling: 2.0 is a whole number and passes, while 1.5 below
        // fails.
        QTest::newRow("whole number as real") << QByteArray(R"({"rows":[[{"text":"a","rowSpan":2.0,"columnSpan":1}]]})") << true;
        // A missing span is rejected, not filled in with 1.
        QTest::newRow("missing columnSpan") << QByteArray(R"({"rows":[[{"text":"a","rowSpan":1}]]})") << false;
        QTest::newRow("null text") << QByteArray(R"({"rows":[[{"text":null,"rowSpan":1,"columnSpan":1}]]})") << false;
        QTest::newRow("number text") << QByteArray(R"({"rows":[[{"text":3,"rowSpan":1,"columnSpan":1}]]})") << false;
        QTest::newRow("fractional span") << QByteArray(R"({"rows":[[{"text":"a","rowSpan":1.5,"columnSpan":1}]]})") << false;
        QTest::newRow("bool span") << QByteArray(R"({"rows":[[{"text":"a","rowSpan":true,"columnSpan":1}]]})") << false;
        // 1e19 lies above the largest signed 64-bit value, about 9.22e18, and must be refused
        // rather than wrapped or clamped.
        QTest::newRow("span beyond 64 bits") << QByteArray(R"({"rows":[[{"text":"a","rowSpan":1e19,"columnSpan":1}]]})") << false;
        QTest::newRow("string span") << QByteArray(R"({"rows":[[{"text":"a","rowSpan":"1","columnSpan":1}]]})") << false;
        QTest::newRow("rows missing") << QByteArray(R"({"cells":[]})") << false;
        QTest::newRow("rows null") << QByteArray(R"({"rows":null})") << false;
        QTest::newRow("row not an array") << QByteArray(R"({"rows":[{"text":"a"}]})") << false;
        QTest::newRow("cell not an object") << QByteArray(R"({"rows":[["a"]]})") << false;
        QTest::newRow("top level array") << QByteArray(R"([[]])") << false;
        // The first row is valid, yet no partial table is returned.
        QTest::newRow("one bad cell rejects all")
            << QByteArray(R"({"rows":[[{"text":"a","rowSpan":1,"columnSpan":1}],[{"text":"b"}]]})") << false;
        QTest::newRow("not json") << QByteArray("rows") << false;
    }

    void strictDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QCOMPARE(ScrivoTable::decode(json).has_value(), accepted);
    }

    void copyFormats()
    {
        QStringList raw, titles;
        for (TableCopyFormat f : TableCopyFormat::allCases()) {
            raw << f.rawValue();
            titles << f.title();
            // Each raw value must lead back to the format it came from.
            QCOMPARE(TableCopyFormat::fromRawValue(f.rawValue()), f);
            QCOMPARE(f.id(), f.rawValue());
        }
        // Both lists are compared in the order of allCases(), so reordering the formats fails here
        // too.
        QCOMPARE(raw, (QStringList{"richTable", "htmlSource", "tsv", "csv", "markdown", "json"}));
        QCOMPARE(titles, (QStringList{"Rich Table", "HTML", "TSV", "CSV", "Markdown", "JSON"}));
        // The lookup wants the exact raw value: "HTML" is a title whose raw value is "htmlSource",
        // and "Tsv" differs from "tsv" only in case.
        for (const char *unknown : {"html", "HTML", "", "Tsv"})
            QVERIFY(!TableCopyFormat::fromRawValue(QString::fromLatin1(unknown)));
    }
};

SCRIVO_TEST_MAIN(ScrivoTableTest)
#include "tst_scrivotable.moc"
