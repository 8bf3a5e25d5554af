#pragma once

#include <QByteArray>
#include <QString>

// The settings file as bytes, bypassing UserDefaults: for entries that the
// application would never write, and for checking what it left on disk.
namespace RawDefaults {
// Sets the entry's JSON text (e.g. {"integer": 1e30}) in the file, keeping the others.
[[nodiscard]] bool writeEntry(const QString &file, const QString &key, const QByteArray &json);
// The entry's JSON text as the file holds it now, compact; empty when absent.
QByteArray entry(const QString &file, const QString &key);
}
