#pragma once

#include "Capture/ScrivoError.h"
#include "Platform/Vision/RecognizedTable.h"

#include <QImage>
#include <QList>

#include <optional>

class TextRecognizer;

// Finds the table in an image and reads its cells: dark themes are inverted,
// ruling lines found and erased, the words read with sparse recognition (and
// lone values it skipped read one by one), and a grid laid over them.
class TableStructureRecognizer
{
public:
    struct Result {
        // At most one table: the one the image shows.
        QList<RecognizedTable> tables;
        std::optional<ScrivoError> error;
    };

    // Runs on the thread that owns the engine.
    static Result recognize(const QImage &image, TextRecognizer &engine);

    // The most common grey level: the page behind the text.
    static int backgroundLevel(const QImage &grey);
};
