#pragma once

#include "Platform/Vision/RecognizedTableCell.h"

#include <QList>

// A table found in an image. Each cell is listed once, in the row where it
// starts, in column order; a row whose cells all start higher up is empty.
struct RecognizedTable
{
    QList<QList<RecognizedTableCell>> rows;
    int columnCount = 0;
};
