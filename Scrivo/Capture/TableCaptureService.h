#pragma once

#include "Capture/ScrivoError.h"
#include "Capture/ScrivoTable.h"
#include "Capture/TableCaptureError.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Vision/RecognizedTable.h"
#include "Platform/Vision/RecognizedTextObservation.h"
#include "Platform/Vision/TableStructureRecognizer.h"
#include "Platform/Vision/TextRecognizer.h"

#include <QImage>
#include <QList>

#include <functional>
#include <memory>
#include <variant>

class VisionWorkLease;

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
    // What a capture gives: a table or one error.
    using Outcome = std::variant<ScrivoTable, CaptureError>;
    using Completion = std::function<void(const Outcome &)>;

    // The recognition engine as the service uses it. Both recognisers run
    // on fastQueue, one request at a time.
    struct Engine {
        // The engine starts with its language data.
        std::function<bool()> isAvailable;
        std::function<TableStructureRecognizer::Result(const QImage &)> recognizeDocument;
        std::function<TextRecognizer::Result(const QImage &)> recognizeFastText;
    };

    static constexpr qint64 maximumPixelCount = 16000000;
    static constexpr int maximumDimension = 6000;

    static TableCaptureService &shared();
    // The real engine: one warm instance, owned by fastQueue.
    static Engine defaultEngine();

    explicit TableCaptureService(Engine engine);
    TableCaptureService(const TableCaptureService &) = delete;
    TableCaptureService &operator=(const TableCaptureService &) = delete;

    // Returns at once; the completion runs exactly once, on the main queue.
    void captureTable(const QImage &image, Completion completion);

    // On fastQueue: the structure recogniser's first table.
    StageOutcome recognizeStructuredTable(const QImage &image, VisionWorkLease &lease);
    // Queues the fallback on fastQueue; the continuation runs there, once.
    void recognizeTableUsingFastText(const QImage &image, const std::shared_ptr<VisionWorkLease> &lease,
                                     std::function<void(StageOutcome)> continuation);
    // On fastQueue: fast recognition, then the grid of its text runs.
    StageOutcome tableFromTextLines(const QImage &image);

    // The image itself when it is within both limits, else a copy scaled
    // down once to fit them; the image itself when scaling fails.
    static QImage scaledImage(const QImage &image);
    static QSize scaledSize(const QSize &size);

    // Rows of text runs: grouped by their vertical centres, top row first,
    // each row left to right; rows of a single run are dropped;
    // noTableDetected when fewer than two rows remain.
    static StageOutcome tableFromTextObservations(const QList<RecognizedTextObservation> &observations);

    // The first table's rows as cells with their spans; noTableDetected when
    // there is no table or it has no rows.
    static StageOutcome tableFromDocument(const QList<RecognizedTable> &tables);

private:
    void run(const QImage &image, const std::shared_ptr<VisionWorkLease> &lease, const Completion &completion);
    static void complete(const Completion &completion, Outcome outcome);

    Engine m_engine;
    SerialQueue m_fastQueue;
};
