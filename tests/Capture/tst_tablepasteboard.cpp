// SCRIVO_TEST_NEEDS_DISPLAY: the clipboard is read back by xclip from another process.
#include "Capture/DVUtliity.h"
#include "Capture/ScrivoTable.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include "TestEnvironment.h"

#include <QMimeData>
#include <QProcess>
#include <QtTest>

Q_DECLARE_METATYPE(ScrivoTable)
Q_DECLARE_METATYPE(TableCopyFormat)

namespace {
ScrivoTableCell cell(const QString &text, qint64 rowSpan = 1, qint64 columnSpan = 1)
{
    return ScrivoTableCell{text, rowSpan, columnSpan};
}

// Runs xclip on the clipboard. Our own process serves the selection, so the
// event loop must keep running while xclip waits for the data.
QByteArray xclipOut(const QString &target, bool *ok)
{
    QProcess xclip;
    // The spy is made before the start so that an early exit is counted: a process that ends
    // during waitForStarted() leaves count() at 1 and no wait is needed. wait() runs the event
    // loop for up to 60 seconds, which waitForFinished() would not do.
    QSignalSpy finished(&xclip, &QProcess::finished);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), target, QStringLiteral("-o")});
    *ok = xclip.waitForStarted() && (finished.count() > 0 || finished.wait(60000))
        && xclip.exitStatus() == QProcess::NormalExit && xclip.exitCode() == 0;
    // The output is returned even after a failure, so callers have to look at ok.
    if (!*ok)
        qWarning() << "xclip -t" << target << "failed:" << xclip.readAllStandardError();
    return xclip.readAllStandardOutput();
}
}

using Contents = QMap<QString, QByteArray>;

// Copies a table in several formats and reads the clipboard back through xclip, so what is checked
// is what another program would get. init() fills the clipboard with other data before each row,
// copy() writes over it, then compares the offered types, their bytes and the decoded table.
class TablePasteboardTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Something else is on the clipboard before each copy; the copy must replace all of it.
        auto *previous = new QMimeData;
        // This type is neither in the expected lists nor among the X11 extras that copy() accepts,
        // so it fails the test if it survives a copy.
        previous->setData(QStringLiteral("text/x-scrivo-previous"), "old");
        previous->setText(QStringLiteral("previous"));
        QVERIFY(Pasteboard::general().writeItem(previous));
    }

    void copy_data()
    {
        QTest::addColumn<ScrivoTable>("table");
        QTest::addColumn<TableCopyFormat>("format");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<Contents>("contents");

        // Ragged rows, a CR LF, separators, quotes, a pipe, a span and non-ASCII text.
        const ScrivoTable table{{
            {cell("Name"), cell("Note, with comma"), cell("tab\there")},
            {cell("Zoë \"Z\""), cell("a\r\nb")},
            {cell("x|y"), cell("wide", 1, 2)},
        }};
        const QString json = DVUtliity::tableJSONPasteboardType();
        const QString tsv = DVUtliity::tsvPasteboardType();
        const QString csv = DVUtliity::csvPasteboardType();
        // The expected bytes come from the table's own methods. Rows built on them test which form
        // goes under which type, not whether the forms themselves are right.
        const QByteArray tsvText = table.delimitedString('\t', false).toUtf8();
        const QByteArray csvText = table.delimitedString(',', false).toUtf8();
        const QByteArray html = table.htmlString().toUtf8();
        const QByteArray tableJson = table.encode();

        // The order of the type list matters, as copy() compares it in order. Plain text carries
        // the tab-separated form, and only the text/html entry has the charset tag in front.
        QTest::newRow("rich table") << table << TableCopyFormat(TableCopyFormat::richTable)
                                    << QStringList{json, "text/html", "text/rtf", tsv, "text/plain"}
                                    << Contents{{json, tableJson},
                                                {"text/html", "<meta charset=\"utf-8\">" + html},
                                                {"text/rtf", *DVUtliity::rtfData(table.htmlString())},
                                                {tsv, tsvText},
                                                {"text/plain", tsvText}};
        // A high surrogate followed by x is not a valid pair, so the text cannot be encoded as
        // UTF-8. The row expects text/rtf to be left out while the other types stay; with empty
        // contents, no bytes are compared.
        QString unpaired = QStringLiteral("x");
        unpaired.prepend(QChar(0xD800));
        QTest::newRow("rich table whose HTML has no UTF-8 form")
            << ScrivoTable{{{cell(unpaired)}}} << TableCopyFormat(TableCopyFormat::richTable)
            << QStringList{json, "text/html", tsv, "text/plain"} << Contents{};
        // The markup is offered as plain text and not as text/html, so pasting gives the source.
        QTest::newRow("html") << table << TableCopyFormat(TableCopyFormat::html) << QStringList{json, "text/plain"}
                              << Contents{{json, tableJson}, {"text/plain", html}};
        QTest::newRow("tsv") << table << TableCopyFormat(TableCopyFormat::tsv) << QStringList{json, tsv, "text/plain"}
                             << Contents{{json, tableJson}, {tsv, tsvText}, {"text/plain", tsvText}};
        // Empty data must still be offered: both text types are listed and read back as zero
        // bytes.
        QTest::newRow("tsv of a table without rows")
            << ScrivoTable{} << TableCopyFormat(TableCopyFormat::tsv) << QStringList{json, tsv, "text/plain"}
            << Contents{{json, "{\"rows\":[]}"}, {tsv, ""}, {"text/plain", ""}};
        QTest::newRow("csv") << table << TableCopyFormat(TableCopyFormat::csv) << QStringList{json, csv, "text/plain"}
                             << Contents{{json, tableJson}, {csv, csvText}, {"text/plain", csvText}};
        QTest::newRow("markdown") << table << TableCopyFormat(TableCopyFormat::markdown)
                                  << QStringList{json, "text/plain"}
                                  << Contents{{json, tableJson}, {"text/plain", table.markdownString().toUtf8()}};
        QTest::newRow("json") << table << TableCopyFormat(TableCopyFormat::json)
                              << QStringList{json, "application/json", "text/plain"}
                              << Contents{{json, tableJson},
                                          {"application/json", table.jsonString().toUtf8()},
                                          {"text/plain", table.jsonString().toUtf8()}};
    }
    void copy()
    {
        QFETCH(ScrivoTable, table);
        QFETCH(TableCopyFormat, format);
        QFETCH(QStringList, types);
        QFETCH(Contents, contents);

        QVERIFY(DVUtliity::copy(table, format, Pasteboard::general()));

        bool ok = false;
        // TARGETS answers with one type name per line; SkipEmptyParts drops the empty piece after
        // the last line break.
        QStringList offered = QString::fromLatin1(xclipOut(QStringLiteral("TARGETS"), &ok)).split('\n', Qt::SkipEmptyParts);
        QVERIFY(ok);
        // After our types X11 lists only the aliases of plain text and its own bookkeeping.
        const QStringList x11Targets{"UTF8_STRING", "STRING", "TEXT", "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"};
        // If fewer types are offered than expected, mid() gives a shorter list and this fails;
        // whatever follows them has to be in x11Targets.
        QCOMPARE(offered.mid(0, types.size()), types);
        for (const QString &extra : offered.mid(types.size()))
            QVERIFY2(x11Targets.contains(extra), qPrintable("unexpected clipboard type " + extra));

        for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
            const QByteArray read = xclipOut(it.key(), &ok);
            QVERIFY(ok);
            QCOMPARE(read, it.value());
        }
        if (contents.contains(QStringLiteral("text/plain"))) {
            // What most programs ask for when they paste text.
            QCOMPARE(xclipOut(QStringLiteral("UTF8_STRING"), &ok), contents.value(QStringLiteral("text/plain")));
            QVERIFY(ok);
        }
        // The loop above has shown that the clipboard holds these same bytes, so decoding them
        // proves that a paste can restore the table, spans and line breaks included.
        if (contents.contains(DVUtliity::tableJSONPasteboardType()))
            QCOMPARE(ScrivoTable::decode(contents.value(DVUtliity::tableJSONPasteboardType())), table);
    }
};

SCRIVO_TEST_MAIN(TablePasteboardTest)
#include "tst_tablepasteboard.moc"
