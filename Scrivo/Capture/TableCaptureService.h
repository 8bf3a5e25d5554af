#pragma once

#include "Capture/ScrivoError.h"
#include "Capture/ScrivoTable.h"
#include "Capture/TableCaptureError.h"
#include "Platform/Vision/RecognizedTable.h"
#include "Platform/Vision/RecognizedTextObservation.h"

#include <QImage>
#include <QList>

#include <variant>

// Turns the image of a screen region into a table: first the structure
// recogniser (rules, whitespace columns, merged cells), and when that finds
// nothing or fails, a grid built from the lines of text that fast
// recognition finds. Holds the recognition engine for the whole operation.
class TableCaptureService
{
public:
    using CaptureError = TableCaptureError;
    // What a stage gives: a table, one of our errors, or the engine's own error.
    using StageOutcome = std::variant<ScrivoTable, CaptureError, ScrivoError>;

    static constexpr qint64 maximumPixelCount = 16000000;
    static constexpr int maximumDimension = 6000;

    // The image itself when it is within both limits, else a copy scaled
    // down once to fit them; the image itself when scaling fails.
    static QImage scaledImage(const QImage &image);
    static QSize scaledSize(const QSize &size);

    // Rows of text runs: grouped by their vertical centres, top row first,
    // each row left to right; rows of a single run are dropped. Throws
    // nothing: noTableDetected when fewer than two rows remain.
    static StageOutcome tableFromTextObservations(const QList<RecognizedTextObservation> &observations);

    // The first table's rows as cells with their spans; noTableDetected when
    // there is no table or it has no rows.
    static StageOutcome tableFromDocument(const QList<RecognizedTable> &tables);
};
