/*
 * Reads a table from an image in two stages: first a recogniser of table structure, then, if that
 * gives no table and time is left, plain text lines grouped into rows by position. captureTable()
 * checks the engine and the image, obtains a lease and hands over to run(), which drives both
 * stages against one deadline. The recognition work runs on the serial m_fastQueue, which is what
 * lets the stages share one engine. Each stage returns a StageOutcome holding a table, a
 * CaptureError or an engine error, and Answer passes the final outcome to the main queue once.
 */
#include "TableCaptureService.h"

#include "Capture/VisionWorkCoordinator.h"
#include "Capture/VisionWorkLease.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Vision/TextLineSplitter.h"
#include "Platform/Vision/TextRecognitionLanguages.h"

#include <QColorSpace>
#include <QMap>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
// A recogniser that throws must still end the capture and give the engine back.
ScrivoError engineFailure(const char *what)
{
    return TextRecognizer::makeError(TextRecognizer::internalError,
                                     what ? QStringLiteral("The text recognition engine failed: %1").arg(QString::fromLocal8Bit(what))
                                          : QStringLiteral("The text recognition engine failed."));
}

// Turns an exception into an ordinary engine error in the outcome, so a throwing stage is handled
// on the same path as one that reports its error.
template<typename Work>
TableCaptureService::StageOutcome guarded(Work &&work)
{
    try {
        return work();
    } catch (const std::exception &e) {
        return engineFailure(e.what());
    } catch (...) {
        return engineFailure(nullptr);
    }
}

// The limit itself counts as past, so a budget of zero is used up at the first check.
bool pastDeadline(TableCaptureService::Deadline deadline)
{
    return std::chrono::steady_clock::now() >= deadline;
}

// One engine request counted on the lease for as long as it runs, also when it throws.
struct Attempt {
    // Holds a reference only, so the lease has to outlive the attempt.
    explicit Attempt(VisionWorkLease &lease)
        : lease(lease)
    {
        lease.beginAttempt();
    }
    ~Attempt() { lease.attemptDidFinish(); }
    VisionWorkLease &lease;
};
}

// The capture's completion, called once whatever path ends it.
class TableCaptureService::Answer
{
public:
    explicit Answer(Completion completion)
        : m_completion(std::move(completion))
    {
    }
    void give(Outcome outcome)
    {
        // The exchange lets just the first caller through, even when two threads arrive together;
        // later outcomes are dropped.
        if (m_given.exchange(true))
            return;
        complete(m_completion, std::move(outcome));
    }

private:
    Completion m_completion;
    std::atomic_bool m_given = false;
};

TableCaptureService &TableCaptureService::shared()
{
    // Created once and never destroyed: recognition may still be running at exit.
    static TableCaptureService *instance = new TableCaptureService(defaultEngine());
    return *instance;
}

// The closures share ownership of the recogniser, so it lives as long as any copy of them does.
TableCaptureService::Engine TableCaptureService::defaultEngine()
{
    // Used only on fastQueue, one request at a time, so one instance serves both stages.
    auto engine = std::make_shared<TextRecognizer>(TextRecognitionLanguages::forTables());
    return Engine{
        [] { return Capabilities::current().tableCapture; },
        [engine](const QImage &image, Deadline deadline) {
            return TableStructureRecognizer::recognize(image, *engine, deadline);
        },
        [engine](const QImage &image, Deadline deadline) {
            // Reading noise or a picture takes long and yields nothing.
            if (!TableStructureRecognizer::mayHoldText(image)) {
                // A result with the image size and no lines takes the normal path through
                // tableFromTextLines() and ends there as no table.
                TextRecognizer::Result nothing;
                nothing.imageSize = image.size();
                return nothing;
            }
            // The deadline is a setting on the shared engine, not an argument of the read, so it
            // is set anew before each fast read and cleared when the read returns.
            engine->setDeadline(deadline);
            TextRecognizer::Result result = engine->recognize(image, TextRecognizer::Level::fast);
            engine->setDeadline(std::nullopt);
            return result;
        },
        [engine] { engine->start(); },
    };
}

std::chrono::milliseconds TableCaptureService::engineBudget()
{
    // The variable is read once, at the first call, so later changes to the environment have no
    // effect. "250" gives 250 ms and "0" is accepted, while text, negative numbers or an unset
    // variable give the default.
    static const std::chrono::milliseconds budget = [] {
        bool ok = false;
        const qint64 ms = qEnvironmentVariable("SCRIVO_TABLE_ENGINE_BUDGET_MS").toLongLong(&ok);
        return ok && ms >= 0 ? std::chrono::milliseconds(ms) : defaultEngineBudget;
    }();
    return budget;
}

TableCaptureService::TableCaptureService(Engine engine, std::chrono::milliseconds budget)
    : m_engine(std::move(engine))
    , m_budget(budget)
    , m_fastQueue(QStringLiteral("com.halvern.scrivo.table-recognition.fast"))
{
}

void TableCaptureService::prepareEngine()
{
    if (!m_engine.prepare)
        return;
    // The preparation waits its turn on the same queue as the captures, so it never touches the
    // engine while a stage is using it, and a capture queued later finds it done.
    m_fastQueue.async([this] {
        try {
            m_engine.prepare();
        } catch (...) {
            // The capture itself reports what is wrong with the engine.
        }
    });
}

void TableCaptureService::captureTable(const QImage &image, Completion completion)
{
    auto answer = std::make_shared<Answer>(std::move(completion));
    // Probing the engine can take a moment, so even the checks run off the caller's thread.
    m_fastQueue.async([this, image, answer] {
        try {
            // The engine is checked before the image, so without an engine even a null image
            // reports unsupportedOperatingSystem. Both checks come before the lease is requested,
            // so these early answers have none to give back.
            if (!m_engine.isAvailable()) {
                answer->give(CaptureError(CaptureError::unsupportedOperatingSystem));
                return;
            }
        } catch (const std::exception &e) {
            // No stage has run yet. The same error fills both places because the message shown is
            // taken from the fast one.
            answer->give(CaptureError::makeRecognitionFailed(engineFailure(e.what()), engineFailure(e.what())));
            return;
        } catch (...) {
            answer->give(CaptureError::makeRecognitionFailed(engineFailure(nullptr), engineFailure(nullptr)));
            return;
        }
        if (image.isNull() || image.width() < 1 || image.height() < 1) {
            answer->give(CaptureError(CaptureError::invalidImage));
            return;
        }
        VisionWorkCoordinator::shared().acquire(VisionWorkCoordinator::WorkKind::table,
                                                [this, image, answer](std::shared_ptr<VisionWorkLease> lease) {
                                                    // The lease may arrive on another thread, so the
                                                    // work goes back to the queue that owns the engine.
                                                    m_fastQueue.async([this, image, lease, answer] {
                                                        run(image, lease, answer);
                                                    });
                                                });
    });
}

void TableCaptureService::complete(const Completion &completion, Outcome outcome)
{
    // give() can be called from the recognition queue, so the completion is always posted, never
    // called directly.
    MainQueue::async([completion, outcome = std::move(outcome)] { completion(outcome); });
}

void TableCaptureService::run(const QImage &original, const std::shared_ptr<VisionWorkLease> &lease,
                              const std::shared_ptr<Answer> &answer)
{
    // The clock starts once the lease is held, so time spent waiting for other work does not use
    // up the budget. Both stages share this one deadline.
    const Deadline deadline = std::chrono::steady_clock::now() + m_budget;
    // Every way out of run() and of the fallback goes through here: the lease is told first, then
    // the caller. The copies of both pointers keep them alive until the fallback's continuation
    // has run.
    const auto finish = [lease, answer](Outcome outcome) {
        lease->markOperationReturned();
        answer->give(std::move(outcome));
    };
    const auto failed = [](const ScrivoError &accurate, const ScrivoError &fast) {
        return CaptureError::makeRecognitionFailed(accurate, fast);
    };
    // Whatever throws, the capture ends with one answer and the engine goes back.
    try {
        // One scaling step, before both stages; an image within the limits is used as it is.
        const bool within = original.width() <= maximumDimension && original.height() <= maximumDimension
            && qint64(original.width()) * original.height() <= maximumPixelCount;
        const QImage image = within ? original : scaledImage(original);

        const StageOutcome structured = recognizeStructuredTable(image, *lease, deadline);
        if (const auto *table = std::get_if<ScrivoTable>(&structured)) {
            finish(*table);
            return;
        }
        // With no time left the fallback is skipped, and the capture ends as no table even if the
        // first stage failed with an engine error.
        if (pastDeadline(deadline)) {
            finish(CaptureError(CaptureError::noTableDetected));
            return;
        }
        // An engine error also goes on to the fallback; this line logs only the case where the
        // engine worked but found no table.
        if (std::holds_alternative<CaptureError>(structured))
            qCInfo(lcTableRecognition, "Structured table recognition did not produce a table; using text fallback");

        // This runs on the queue that the fallback is posted to, so the fallback starts only after
        // run() has returned. The first outcome is therefore copied into the continuation.
        recognizeTableUsingFastText(image, lease, deadline, [finish, failed, structured](StageOutcome fast) {
            try {
                if (const auto *table = std::get_if<ScrivoTable>(&fast)) {
                    finish(*table);
                    return;
                }
                // Neither outcome is a table by now, so one that is not a CaptureError must hold a
                // ScrivoError and std::get cannot throw.
                const auto asError = [](const StageOutcome &outcome) {
                    if (const auto *e = std::get_if<CaptureError>(&outcome))
                        return e->asError();
                    return std::get<ScrivoError>(outcome);
                };
                // The fast stage decides. If it finds no table, the answer is noTableDetected even
                // when the accurate stage failed. If it fails, the answer is recognitionFailed
                // with both errors: an accurate stage without a table is then stored as code 3
                // next to the engine's error.
                const auto *fastCase = std::get_if<CaptureError>(&fast);
                finish(fastCase && fastCase->errorCase() == CaptureError::noTableDetected
                           ? CaptureError(CaptureError::noTableDetected)
                           : failed(asError(structured), asError(fast)));
            } catch (const std::exception &e) {
                finish(failed(engineFailure(e.what()), engineFailure(e.what())));
            } catch (...) {
                finish(failed(engineFailure(nullptr), engineFailure(nullptr)));
            }
        });
    } catch (const std::exception &e) {
        finish(failed(engineFailure(e.what()), engineFailure(e.what())));
    } catch (...) {
        finish(failed(engineFailure(nullptr), engineFailure(nullptr)));
    }
}

TableCaptureService::StageOutcome TableCaptureService::recognizeStructuredTable(const QImage &image,
                                                                                VisionWorkLease &lease,
                                                                                Deadline deadline)
{
    // Declared before the guarded call, so the lease counts the attempt until the outcome is
    // ready.
    const Attempt attempt(lease);
    qCInfo(lcTableRecognition, "Starting structured table recognition");
    return guarded([&]() -> StageOutcome {
        const TableStructureRecognizer::Result result = m_engine.recognizeDocument(image, deadline);
        if (result.error)
            return *result.error;
        qCInfo(lcTableRecognition, "Finished structured table recognition");
        return tableFromDocument(result.tables);
    });
}

void TableCaptureService::recognizeTableUsingFastText(const QImage &image, const std::shared_ptr<VisionWorkLease> &lease,
                                                      Deadline deadline, std::function<void(StageOutcome)> continuation)
{
    // Counted before the work is queued, so the lease also shows an attempt while the block waits
    // its turn. The start and the end lie in different calls, so Attempt cannot be used here.
    lease->beginAttempt();
    qCInfo(lcTableRecognition, "Starting fast table text fallback");
    auto resumed = std::make_shared<std::atomic_bool>(false);
    m_fastQueue.async([this, image, lease, deadline, continuation = std::move(continuation), resumed] {
        StageOutcome outcome = guarded([&] { return tableFromTextLines(image, deadline); });
        qCInfo(lcTableRecognition, "Finished fast table text fallback");
        // The attempt is closed before the continuation, which marks the whole operation as
        // returned.
        lease->attemptDidFinish();
        // The exchange stands outside the assertion, so it also runs in builds where Q_ASSERT is
        // compiled out.
        const bool once = !resumed->exchange(true);
        Q_ASSERT(once);
        continuation(std::move(outcome));
    });
}

TableCaptureService::StageOutcome TableCaptureService::tableFromTextLines(const QImage &image, Deadline deadline)
{
    // The fallback may have waited in the queue, so the time is checked again before the engine
    // starts.
    if (pastDeadline(deadline))
        return CaptureError(CaptureError::noTableDetected);
    const TextRecognizer::Result result = m_engine.recognizeFastText(image, deadline);
    if (result.error) {
        // Out of time: what could not be read in time is no table.
        if (pastDeadline(deadline))
            return CaptureError(CaptureError::noTableDetected);
        return *result.error;
    }
    const QList<RecognizedTextObservation> observations = TextLineSplitter::observations(result.lines, result.imageSize);
    // Grouping alone would accept ordinary text that happens to share lines, so a table built this
    // way must also show clear columns. A table from the structured stage does not pass through
    // this test.
    StageOutcome table = tableFromTextObservations(observations);
    if (std::holds_alternative<ScrivoTable>(table) && !textRunsLineUp(observations))
        return CaptureError(CaptureError::noTableDetected);
    return table;
}

QSize TableCaptureService::scaledSize(const QSize &size)
{
    const double w = size.width();
    const double h = size.height();
    // The smallest factor wins, so both limits hold, and 1.0 prevents enlarging. The pixel limit
    // needs a square root because the factor applies to both sides: an image with four times the
    // allowed pixels gets 0.5.
    const double s = std::min({1.0, double(maximumDimension) / std::max(w, h),
                               std::sqrt(double(maximumPixelCount) / (w * h))});
    if (!(s < 1.0))
        return size;
    // Rounding down keeps the result within the limits, and the minimum of 1 keeps a very thin
    // image from losing a side.
    return QSize(std::max(1, int(w * s)), std::max(1, int(h * s)));
}

QImage TableCaptureService::scaledImage(const QImage &image)
{
    if (image.isNull())
        return image;
    const QSize target = scaledSize(image.size());
    if (target == image.size())
        return image;
    // Read before scaling and put back on the result below; an image without a valid colour space
    // is taken as sRGB.
    QColorSpace space = image.colorSpace();
    if (!space.isValid())
        space = QColorSpace(QColorSpace::SRgb);
    // scaledSize() has already kept the proportions, so the ratio is ignored here to get exactly
    // the target size, which the check below relies on.
    QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // If scaling fails, the stages work on the full image instead of ending the capture.
    if (scaled.isNull() || scaled.size() != target)
        return image;
    scaled.setColorSpace(space);
    return scaled;
}

// Groups text runs into rows from top to bottom, each sorted from left to right, and keeps only
// rows with at least two runs. Both the table and the column test are built from this, so they see
// the same rows.
QList<QList<TableCaptureService::TextEntry>>
TableCaptureService::textRows(const QList<RecognizedTextObservation> &observations)
{
    QList<TextEntry> entries;
    for (const RecognizedTextObservation &observation : observations) {
        if (!observation.topCandidate)
            continue;
        const QString &text = *observation.topCandidate;
        if (text.trimmed().isEmpty())
            continue;
        entries.append({text, observation.boundingBox});
    }
    // The median below needs at least one entry.
    if (entries.isEmpty())
        return {};

    QList<double> heights;
    for (const TextEntry &entry : entries)
        heights.append(entry.boundingBox.height());
    std::sort(heights.begin(), heights.end());
    // Heights of 0.02, 0.03 and 0.05 give a median of 0.03 and a tolerance of 0.0195. With a
    // median of 0.01 the product is only 0.0065, so the floor of 0.008 applies. For an even count
    // this takes the upper of the two middle values.
    const double median = heights[heights.size() / 2];
    const double tolerance = std::max(0.008, 0.65 * median);

    // The origin is at the bottom, so the top of the image comes first with
    // the largest centres.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TextEntry &a, const TextEntry &b) { return a.centre() > b.centre(); });
    QList<QList<TextEntry>> rows;
    for (const TextEntry &entry : entries) {
        // Entries are measured against the first run of a row, not the latest, so a row cannot
        // drift down the page. With a tolerance of 0.02 and a first centre at 0.90, a run at 0.89
        // joins, but one at 0.87 starts a new row although it is close to the run at 0.89.
        auto row = std::find_if(rows.begin(), rows.end(), [&](const QList<TextEntry> &r) {
            return std::abs(r.first().centre() - entry.centre()) <= tolerance;
        });
        if (row != rows.end())
            row->append(entry);
        else
            rows.append({entry});
    }
    QList<QList<TextEntry>> kept;
    for (QList<TextEntry> &row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const TextEntry &a, const TextEntry &b) {
            return a.boundingBox.x() < b.boundingBox.x();
        });
        // A line with a single run, such as a heading, says nothing about columns.
        if (row.size() >= 2)
            kept.append(row);
    }
    return kept;
}

TableCaptureService::StageOutcome
TableCaptureService::tableFromTextObservations(const QList<RecognizedTextObservation> &observations)
{
    ScrivoTable table;
    for (const QList<TextEntry> &row : textRows(observations)) {
        QList<ScrivoTableCell> cells;
        // Text positions do not show merged cells, so every span is 1.
        for (const TextEntry &entry : row)
            cells.append(ScrivoTableCell{entry.text, 1, 1});
        table.rows.append(cells);
    }
    // A single row of separate runs is not enough to call a table.
    if (table.rows.size() < 2)
        return CaptureError(CaptureError::noTableDetected);
    return table;
}

// Tells a table from scattered text: most rows must have the same number of runs, and an empty
// vertical strip must separate each pair of neighbouring columns in those rows.
bool TableCaptureService::textRunsLineUp(const QList<RecognizedTextObservation> &observations)
{
    const QList<QList<TextEntry>> rows = textRows(observations);
    QMap<qsizetype, int> lengths;
    for (const QList<TextEntry> &row : rows)
        ++lengths[row.size()];
    qsizetype columns = 0;
    for (auto it = lengths.begin(); it != lengths.end(); ++it) {
        // The map runs from short rows to long ones and only a greater count replaces the choice,
        // so a tie goes to the smaller length. Testing for 0 first keeps lengths[columns] from
        // inserting a key 0 during the walk.
        if (columns == 0 || it.value() > lengths[columns])
            columns = it.key();
    }
    // At least two thirds of the rows must have the common length, worked out in whole numbers.
    // Four of five rows pass, as 12 is not below 10; three of five fail, as 9 is. With no rows,
    // columns is still 0 and the first test ends it.
    if (columns < 2 || lengths[columns] < 2 || lengths[columns] * 3 < rows.size() * 2)
        return false;
    for (qsizetype c = 0; c + 1 < columns; ++c) {
        double right = 0, left = 1;
        for (const QList<TextEntry> &row : rows) {
            if (row.size() != columns)
                continue;
            right = std::max(right, row[c].boundingBox.right());
            left = std::min(left, row[c + 1].boundingBox.left());
        }
        // The rightmost end in one column must lie left of the leftmost start in the next. Ends at
        // 0.30 and 0.35 with starts at 0.40 and 0.33 fail, because 0.35 reaches past 0.33; edges
        // that just touch fail too.
        if (!(right < left))
            return false;
    }
    return true;
}

TableCaptureService::StageOutcome TableCaptureService::tableFromDocument(const QList<RecognizedTable> &tables)
{
    if (tables.isEmpty())
        return CaptureError(CaptureError::noTableDetected);
    ScrivoTable table;
    // Only the first table is used when the document holds several.
    for (const QList<RecognizedTableCell> &row : tables.first().rows) {
        QList<ScrivoTableCell> cells;
        for (const RecognizedTableCell &cell : row) {
            // First and last are both inclusive, so a cell from row 1 to row 2 spans 2 - 1 + 1 =
            // 2. Widening before the subtraction keeps the arithmetic in 64 bits.
            cells.append(ScrivoTableCell{cell.transcript, qint64(cell.lastRow) - cell.firstRow + 1,
                                         qint64(cell.lastColumn) - cell.firstColumn + 1});
        }
        table.rows.append(cells);
    }
    if (table.rows.isEmpty())
        return CaptureError(CaptureError::noTableDetected);
    return table;
}
