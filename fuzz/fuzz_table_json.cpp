// The table JSON of history records: whatever the store holds is decoded
// without harm, and a table that decodes survives its own encoding.
#include "Capture/ScrivoTable.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ScrivoTable> table = ScrivoTable::decode(json);
    if (!table)
        return 0;
    const std::optional<ScrivoTable> again = ScrivoTable::decode(table->encode());
    if (!again || !(*again == *table))
        std::abort();
    // What the history and the copy formats make of it.
    (void)table->historyTitle();
    (void)table->plainText();
    (void)table->delimitedString(QLatin1Char('\t'), false);
    (void)table->delimitedString(QLatin1Char(','), true);
    (void)table->markdownString();
    (void)table->jsonString();
    (void)table->htmlString();
    return 0;
}
