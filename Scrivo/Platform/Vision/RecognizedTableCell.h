#pragma once

#include <QString>

// One cell of a table found in an image: its text and the closed ranges of
// grid rows and columns it covers.
struct RecognizedTableCell
{
    QString transcript;
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;

    bool operator==(const RecognizedTableCell &) const = default;
};
