#pragma once

#include "Capture/ScrivoError.h"
#include "Platform/Vision/RecognizedTable.h"
#include "Platform/Vision/TextRecognizer.h"

#include <QImage>
#include <QList>

#include <optional>

// Finds the table in an image and reads its cells. Dark themes are inverted
// and ruling lines found and erased; the grid comes from the rules and the
// layout of the ink alone, so that a region that is no table (noise, a
// picture, prose, code) is refused before anything is read. Each line of
// text is then read across the whole table, so that every cell is read with
// its neighbours as context (case, x-height, the shapes of letters); a cell
// whose ink that reading passed over is read on its own.
class TableStructureRecognizer
{
public:
    struct Result {
        // At most one table: the one the image shows.
        QList<RecognizedTable> tables;
        std::optional<ScrivoError> error;
    };

    // Runs on the thread that owns the engine. Past the deadline the engine
    // stops and the result is its requestCancelled error.
    static Result recognize(const QImage &image, TextRecognizer &engine,
                            std::optional<TextRecognizer::Deadline> deadline = std::nullopt);

    // Whether the ink of the image may be text at all (not noise, a texture
    // or a photograph); cheap, without the engine.
    static bool mayHoldText(const QImage &image);

    // The most common grey level: the page behind the text.
    static int backgroundLevel(const QImage &grey);
};
