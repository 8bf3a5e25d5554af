#include "RTFWriter.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace {

// Letter size with one-inch margins: 6.5 in of text, in twips.
constexpr int textWidthTwips = 9360;
constexpr int minimumColumnTwips = 720;

constexpr const char *cellBorders = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                    "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";

}

QByteArray RTFWriter::write(const QTextDocument &document)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n";
    writeFrame(out, document.rootFrame());
    out += "}\n";
    return out;
}

QByteArray RTFWriter::escapedText(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        switch (unit) {
        case u'\\':
            out += "\\\\";
            break;
        case u'{':
            out += "\\{";
            break;
        case u'}':
            out += "\\}";
            break;
        case u'\t':
            out += "\\tab ";
            break;
        case u'\n':
        case QChar::LineSeparator:
            out += "\\line ";
            break;
        case QChar::ObjectReplacementCharacter:
            break; // an image or other object: nothing to write in its place
        default:
            if (unit >= 0x20 && unit < 0x7F)
                out += char(unit);
            else if (unit >= 0x80)
                // RTF takes a signed 16-bit value; '?' is what readers without
                // Unicode show instead.
                out += "\\u" + QByteArray::number(int(int16_t(unit))) + '?';
            break;
        }
    }
    return out;
}

void RTFWriter::writeFrame(QByteArray &out, const QTextFrame *frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame()) {
            if (const auto *table = qobject_cast<const QTextTable *>(child))
                writeTable(out, table);
            else
                writeFrame(out, child);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // Qt puts an empty block before a table that opens the document.
        auto next = it;
        ++next;
        if (block.text().isEmpty() && !next.atEnd() && qobject_cast<const QTextTable *>(next.currentFrame())
            && block == frame->firstCursorPosition().block())
            continue;
        out += "\\pard\\plain\\f0 " + escapedText(block.text());
        // No paragraph mark after the document's last block, or readers add an empty one.
        out += block.next().isValid() ? "\\par\n" : "\n";
    }
}

void RTFWriter::writeTable(QByteArray &out, const QTextTable *table)
{
    const int rows = table->rows();
    const int columns = table->columns();
    const int columnWidth = std::max(minimumColumnTwips, textWidthTwips / std::max(columns, 1));
    for (int row = 0; row < rows; ++row) {
        out += "\\trowd\\trgaph108\\trleft0\n";
        // Each grid position belongs to one cell; a cell that spans columns
        // is one wide RTF cell, one that spans rows starts a vertical merge
        // that the rows below continue.
        QList<int> origins;
        for (int column = 0; column < columns;) {
            const QTextTableCell cell = table->cellAt(row, column);
            const int end = std::clamp(cell.column() + cell.columnSpan(), column + 1, columns);
            const int lastRow = std::min(cell.row() + cell.rowSpan(), rows) - 1;
            if (cell.row() < row)
                out += "\\clvmrg";
            else if (lastRow > row)
                out += "\\clvmgf";
            out += cellBorders;
            out += "\\cellx" + QByteArray::number(qint64(end) * columnWidth) + '\n';
            origins.append(cell.row() == row ? column : -1);
            column = end;
        }
        for (const int column : origins) {
            if (column >= 0)
                writeCellContent(out, table, row, column);
            else
                out += "\\pard\\plain\\intbl\\f0 ";
            out += "\\cell\n";
        }
        out += "\\row\n";
    }
}

void RTFWriter::writeCellContent(QByteArray &out, const QTextTable *table, int row, int column)
{
    // A table nested in a cell is written as the paragraphs of its text.
    const QTextTableCell cell = table->cellAt(row, column);
    QTextBlock block = cell.firstCursorPosition().block();
    const QTextBlock last = cell.lastCursorPosition().block();
    for (;;) {
        out += "\\pard\\plain\\intbl\\f0 " + escapedText(block.text());
        if (block == last || !block.isValid())
            break;
        out += "\\par\n";
        block = block.next();
    }
}
