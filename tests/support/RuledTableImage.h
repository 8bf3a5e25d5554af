#pragma once

#include <QImage>
#include <QList>
#include <QStringList>

// A table as a web page or spreadsheet shows it: dark text in DejaVu Sans
// 14 px on white, cells padded and ruled by grey lines one pixel wide.
namespace RuledTableImage {

QImage draw(const QList<QStringList> &rows);

}
