#pragma once

#include <QByteArray>
#include <QStringView>

class QTextDocument;
class QTextFrame;
class QTextTable;

// Writes a rich text document as RTF for the clipboard (Qt reads HTML but
// writes no RTF). Keeps paragraphs, line breaks and tables with merged cells;
// character formatting is not carried. The output is plain ASCII: text is
// escaped so that it can never turn into control words.
class RTFWriter
{
public:
    static QByteArray write(const QTextDocument &document);

    // Backslash and braces escaped, tab and line separator as control words,
    // everything outside ASCII as \uN? per UTF-16 unit, other controls dropped.
    static QByteArray escapedText(QStringView text);

private:
    static void writeFrame(QByteArray &out, const QTextFrame *frame);
    static void writeTable(QByteArray &out, const QTextTable *table);
    static void writeCellContent(QByteArray &out, const QTextTable *table, int row, int column);
};
