/*
 * Encodes a line with its newline, so that one fwrite carries both.
 */
#include "StandardOutput.h"

#include <cstdio>

namespace StandardOutput {

void printLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fflush(stdout);
}

}
