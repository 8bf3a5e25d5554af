// The RTF of the rich table copy, fed tables of every shape the fuzzer can
// make: the writer never fails on them, and what it writes is plain ASCII
// whose groups all close (text can never turn into RTF control words).
#include "Capture/DVUtliity.h"
#include "Capture/ScrivoTable.h"

#include <QGuiApplication>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Text of any kind: ASCII with RTF's own characters, other scripts, emoji,
// controls and unpaired surrogates.
QString takeText(FuzzedDataProvider &input)
{
    QString text;
    const size_t length = input.ConsumeIntegralInRange<size_t>(0, 24);
    for (size_t i = 0; i < length && input.remaining_bytes() > 0; ++i)
        text.append(QChar(input.ConsumeIntegral<char16_t>()));
    return text;
}

// A record's table is what recognition found: a grid of modest size. Spans
// beyond it are clamped by the writer; very large ones only make it slow.
ScrivoTable takeTable(FuzzedDataProvider &input)
{
    ScrivoTable table;
    const int rows = input.ConsumeIntegralInRange<int>(0, 10);
    for (int r = 0; r < rows; ++r) {
        QList<ScrivoTableCell> row;
        const int cells = input.ConsumeIntegralInRange<int>(0, 10);
        for (int c = 0; c < cells; ++c) {
            ScrivoTableCell cell;
            cell.text = takeText(input);
            cell.rowSpan = input.ConsumeIntegralInRange<qint64>(-2, 12);
            cell.columnSpan = input.ConsumeIntegralInRange<qint64>(-2, 12);
            row.append(cell);
        }
        table.rows.append(row);
    }
    return table;
}

}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Laying out the HTML needs fonts, so a GUI application without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const ScrivoTable table = takeTable(input);
    const std::optional<QByteArray> rtf = DVUtliity::rtfData(table.htmlString());
    // Only a text that UTF-8 cannot hold (an unpaired surrogate) gets no RTF.
    if (!rtf)
        return 0;
    int depth = 0;
    for (qsizetype i = 0; i < rtf->size(); ++i) {
        const char c = rtf->at(i);
        if (static_cast<unsigned char>(c) > 127)
            std::abort();
        if (c == '\\') {
            ++i; // an escaped brace or backslash, or the first letter of a control word
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            std::abort();
    }
    if (depth != 0 || !rtf->startsWith("{\\rtf1"))
        std::abort();
    return 0;
}
