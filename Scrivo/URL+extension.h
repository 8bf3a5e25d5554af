#pragma once

#include <QString>
#include <QStringList>

// The web links in a text, in order of position, duplicates kept: "http://"
// or "https://" (lower case), then letters, digits, marks, underscores,
// hyphens and dots, then optionally a path of the same characters with
// slashes, '?', '&' and '='. Line feeds count as spaces.
QStringList extractURLs(const QString &text);
