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

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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

    using Deadline = TextRecognizer::Deadline;

    // The recognition engine as the service uses it. Both recognisers run
    // on fastQueue, one request at a time, and stop at the deadline.
    struct Engine {
        // The engine starts with its language data.
        std::function<bool()> isAvailable;
        std::function<TableStructureRecognizer::Result(const QImage &, Deadline)> recognizeDocument;
        std::function<TextRecognizer::Result(const QImage &, Deadline)> recognizeFastText;
        // Loads the language data ahead of the first capture; may be empty.
        std::function<void()> prepare;
    };

    static constexpr qint64 maximumPixelCount = 16000000;
    static constexpr int maximumDimension = 6000;

    // How long one table capture may hold the engine. Every text capture
    // waits behind it, and a user who asked for a table expects it within a
    // moment or two. A screen table of a few dozen rows is read in well under
    // a second, so a region that takes longer is no table anyone reads off a
    // screen (noise, a picture, a whole page of text). The budget leaves a
    // quarter of the 2 s for what the engine cannot stop: finding the lines
    // of a whole screen before the fast fallback reads them, and the word it
    // is reading when time runs out, both slower on a busy machine. A capture
    // out of time finds no table.
    static constexpr std::chrono::milliseconds defaultEngineBudget{1500};
    // The budget of a service given none: defaultEngineBudget, unless
    // $SCRIVO_TABLE_ENGINE_BUDGET_MS (read once, at first use) gives another
    // whole number of milliseconds. The test suite raises it, so that what
    // its tests read does not depend on how busy the machine is.
    static std::chrono::milliseconds engineBudget();

    static TableCaptureService &shared();
    // The real engine: one warm instance, owned by fastQueue.
    static Engine defaultEngine();

    // Each capture may hold the engine for budget from the moment it is granted.
    explicit TableCaptureService(Engine engine, std::chrono::milliseconds budget = engineBudget());
    TableCaptureService(const TableCaptureService &) = delete;
    TableCaptureService &operator=(const TableCaptureService &) = delete;

    // Loads the engine's language data now (while the user picks a region),
    // so that a capture does not spend its time on the engine on that.
    void prepareEngine();

    // Returns at once; the completion runs exactly once, on the main queue.
    void captureTable(const QImage &image, Completion completion);

    // On fastQueue: the structure recogniser's first table.
    StageOutcome recognizeStructuredTable(const QImage &image, VisionWorkLease &lease, Deadline deadline);
    // Queues the fallback on fastQueue; the continuation runs there, once.
    void recognizeTableUsingFastText(const QImage &image, const std::shared_ptr<VisionWorkLease> &lease,
                                     Deadline deadline, std::function<void(StageOutcome)> continuation);
    // On fastQueue: fast recognition, then the grid of its text runs, kept
    // only when its columns line up.
    StageOutcome tableFromTextLines(const QImage &image, Deadline deadline);

    // The image itself when it is within both limits, else a copy scaled
    // down once to fit them; the image itself when scaling fails.
    static QImage scaledImage(const QImage &image);
    static QSize scaledSize(const QSize &size);

    // Rows of text runs: grouped by their vertical centres, top row first,
    // each row left to right; rows of a single run are dropped;
    // noTableDetected when fewer than two rows remain.
    static StageOutcome tableFromTextObservations(const QList<RecognizedTextObservation> &observations);
    // Whether the rows that tableFromTextObservations keeps show columns:
    // most rows have the same number of runs, and a blank strip separates
    // each column of runs from the next all the way down.
    static bool textRunsLineUp(const QList<RecognizedTextObservation> &observations);

    // The first table's rows as cells with their spans; noTableDetected when
    // there is no table or it has no rows.
    static StageOutcome tableFromDocument(const QList<RecognizedTable> &tables);

private:
    struct TextEntry {
        QString text;
        QRectF boundingBox;
        double centre() const { return boundingBox.y() + boundingBox.height() / 2; }
    };
    // The rows of two runs or more, top first, each left to right.
    static QList<QList<TextEntry>> textRows(const QList<RecognizedTextObservation> &observations);

    class Answer;
    void run(const QImage &image, const std::shared_ptr<VisionWorkLease> &lease, const std::shared_ptr<Answer> &answer);
    static void complete(const Completion &completion, Outcome outcome);

    Engine m_engine;
    std::chrono::milliseconds m_budget;
    SerialQueue m_fastQueue;
};
