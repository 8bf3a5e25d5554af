#pragma once

#include <QString>

// Status and failure lines of the application itself go to standard output,
// one line each, written through at once so that nothing is lost if the
// process is killed right after.
namespace StandardOutput {
void printLine(const QString &line);
}
