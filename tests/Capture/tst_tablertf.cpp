/*
 * Checks the RTF made from a table's HTML at three levels: the escaping of single strings, the
 * control words and braces of whole documents, and the cells that LibreOffice reads back. For the
 * last, tableCells() turns both the original HTML and LibreOffice's HTML into lists of cells, so
 * differences in markup do not matter. awkwardTable() supplies the input for the structure and
 * LibreOffice tests, and their expected counts follow from its shape.
 */
#include "Capture/DVUtliity.h"
#include "Capture/ScrivoTable.h"
#include "Platform/Pasteboard/RTFWriter.h"

#include "TestEnvironment.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

namespace {
ScrivoTableCell cell(const QString &text, qint64 rowSpan = 1, qint64 columnSpan = 1)
{
    return ScrivoTableCell{text, rowSpan, columnSpan};
}

// Line breaks as line feeds, white space that HTML layout adds removed.
QString normalizedLines(QString text)
{
    // A cursor's selected text has U+2029 between blocks and U+2028 for a <br>. Both become a line
    // feed, so the two ways of writing a break compare equal.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    // Only empty lines at the end go. One at the start or in the middle is kept and makes the
    // comparison fail if the other side lacks it.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// One entry per cell of the first table in the document:
// "row,column rowSpan x columnSpan: text".
QStringList tableCells(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        // The iterator also stops at plain blocks, for which currentFrame() is null. The cast then
        // gives null too, and the loop moves on.
        const auto *table = qobject_cast<QTextTable *>(it.currentFrame());
        if (!table)
            continue;
        QStringList cells;
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // cellAt() returns the same merged cell for every position it covers. Only its top
                // left position passes this test, so a merged cell is listed once.
                if (cell.row() != r || cell.column() != c)
                    continue;
                QTextCursor cursor(cell.firstCursorPosition());
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                // The wide cell of awkwardTable() gives "0,1 1x2: Fish & Chips". The text is
                // filled in last, so a "%1" inside it is not taken for a placeholder.
                cells.append(QStringLiteral("%1,%2 %3x%4: %5")
                                 .arg(r)
                                 .arg(c)
                                 .arg(cell.rowSpan())
                                 .arg(cell.columnSpan())
                                 .arg(normalizedLines(cursor.selectedText())));
            }
        }
        return cells;
    }
    return {};
}

// Braces that are not escaped must pair up, or a reader loses the rest of the document.
bool groupsBalance(const QByteArray &rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// A table with a row span, a column span and text that RTF must escape.
ScrivoTable awkwardTable()
{
    // The grid is three columns wide. The first cell reaches into row 1, so the rows list 2, 2 and
    // 3 cells, 7 in all; the counts in the tests below depend on this.
    return ScrivoTable{{
        {cell(QStringLiteral("spans two rows"), 2), cell(QStringLiteral("Fish & Chips"), 1, 2)},
        {cell(QStringLiteral("{brace}")), cell(QStringLiteral("back\\slash \\par"))},
        {cell(QStringLiteral("😀 é")), cell(QStringLiteral("two\r\nlines")), cell(QString())},
    }};
}
}

class TableRTFTest : public QObject
{
    Q_OBJECT

private slots:
    void escapedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("plain ASCII and markup") << QStringLiteral("a & <b>") << QByteArray("a & <b>");
        QTest::newRow("backslash") << QStringLiteral("C:\\dir") << QByteArray("C:\\\\dir");
        QTest::newRow("text that reads as a control word") << QStringLiteral("\\par\\b") << QByteArray("\\\\par\\\\b");
        QTest::newRow("braces") << QStringLiteral("{x}") << QByteArray("\\{x\\}");
        // é is code 233. The question mark after the number is what a reader without Unicode
        // support shows instead.
        QTest::newRow("Latin-1 letter") << QStringLiteral("é") << QByteArray("\\u233?");
        QTest::newRow("above 32767 is negative") << QStringLiteral("\uFB01") << QByteArray("\\u-1279?");
        QTest::newRow("emoji as two UTF-16 units") << QStringLiteral("😀") << QByteArray("\\u-10179?\\u-8704?");
        // The space after \tab and \line ends the control word. Without it "\tab" and the
        // following "b" would read as the unknown word "\tabb".
        QTest::newRow("tab and line separator")
            << QStringLiteral("a\tb\u2028c") << QByteArray("a\\tab b\\line c");
        // The literal is split before "b" because b is a hex digit and would otherwise become part
        // of the \x7f escape.
        QTest::newRow("other controls dropped") << QStringLiteral("a\x01\x7f" "b") << QByteArray("ab");
    }
    void escapedText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(RTFWriter::escapedText(text), expected);
    }

    void richTableRTFIsWellFormed()
    {
        const auto rtf = DVUtliity::rtfData(awkwardTable().htmlString());
        QVERIFY(rtf);
        QVERIFY(rtf->startsWith("{\\rtf1"));
        QVERIFY(groupsBalance(*rtf));
        for (const char byte : *rtf)
            QVERIFY2(uchar(byte) < 0x80, "RTF must be plain ASCII");
        // Merges: one vertical merge start and its continuation, one wide cell.
        QCOMPARE(rtf->count("\\clvmgf"), 1);
        QCOMPARE(rtf->count("\\clvmrg"), 1);
        QCOMPARE(rtf->count("\\row"), 3);
        // Row 0 has two cells, row 1 the continuation of the merged cell plus two, row 2 three.
        // The line feed in the pattern keeps \cellx, which sets a cell's right edge, out of the
        // count.
        QCOMPARE(rtf->count("\\cell\n"), 2 + 3 + 3);
    }

    void spansBeyondTheGridAreClamped()
    {
        // Three rows down and five columns across from a 2 x 2 grid.
        const ScrivoTable table{{{cell("a", 3, 5), cell("b")}, {cell("c")}}};
        const auto rtf = DVUtliity::rtfData(table.htmlString());
        QVERIFY(rtf);
        QVERIFY(groupsBalance(*rtf));
        QCOMPARE(rtf->count("\\row"), 2);
        // This reads the HTML, not the RTF: "a", "b" and "c" must all still be there as separate
        // cells despite the oversized spans.
        QCOMPARE(tableCells(table.htmlString()).size(), 3);
    }

    void unpairedSurrogateGivesNoRTF()
    {
        QString text = QStringLiteral("x");
        // 0xDC00 closes a surrogate pair that was never opened. The result is then empty as a
        // whole, not RTF with the character left out.
        text.prepend(QChar(0xDC00));
        QVERIFY(!DVUtliity::rtfData(ScrivoTable{{{cell(text)}}}.htmlString()));
    }

    void libreOfficeReadsTheSameCells()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the RTF was not checked in a real RTF reader. "
                  "scripts/install-deps installs it.");

        const QString html = awkwardTable().htmlString();
        const auto rtf = DVUtliity::rtfData(html);
        QVERIFY(rtf);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("table.rtf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*rtf);
        // Closing writes out buffered bytes, so the other process finds the complete file.
        file.close();

        QProcess convert;
        convert.setProcessChannelMode(QProcess::MergedChannels);
        // A profile inside the temporary folder keeps the run apart from the user's settings and
        // from an instance that is already open.
        convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                                QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                QStringLiteral("--convert-to"), QStringLiteral("html"), QStringLiteral("--outdir"),
                                dir.path(), file.fileName()});
        QVERIFY2(convert.waitForStarted(), qPrintable(convert.errorString()));
        // The limit is five minutes. After a kill the process is waited for, so it has ended
        // before QProcess and the folder are destroyed.
        if (!convert.waitForFinished(300000)) {
            convert.kill();
            convert.waitForFinished();
            QFAIL("LibreOffice did not finish converting the RTF");
        }
        const QByteArray log = convert.readAll();
        QVERIFY2(convert.exitStatus() == QProcess::NormalExit && convert.exitCode() == 0, log.constData());

        // The converter keeps the base name and changes the extension, so table.rtf becomes
        // table.html in the output folder.
        QFile converted(dir.filePath(QStringLiteral("table.html")));
        QVERIFY2(converted.open(QIODevice::ReadOnly), log.constData());
        const QStringList read = tableCells(QString::fromUtf8(converted.readAll()));
        const QStringList expected = tableCells(html);
        // tableCells() returns an empty list when it finds no table, and two empty lists would
        // compare equal. The count of 7 rules that out.
        QCOMPARE(expected.size(), 7);
        QCOMPARE(read, expected);
    }
};

SCRIVO_TEST_MAIN(TableRTFTest)
#include "tst_tablertf.moc"
