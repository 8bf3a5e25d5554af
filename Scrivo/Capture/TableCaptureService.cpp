#include "TableCaptureService.h"

#include "Capture/VisionWorkCoordinator.h"
#include "Capture/VisionWorkLease.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Vision/TextLineSplitter.h"

#include <QColorSpace>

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
}

TableCaptureService &TableCaptureService::shared()
{
    // Created once and never destroyed: recognition may still be running at exit.
    static TableCaptureService *instance = new TableCaptureService(defaultEngine());
    return *instance;
}

TableCaptureService::Engine TableCaptureService::defaultEngine()
{
    // Used only on fastQueue, one request at a time, so one instance serves both stages.
    auto engine = std::make_shared<TextRecognizer>();
    return Engine{
        [] { return Capabilities::current().tableCapture; },
        [engine](const QImage &image) { return TableStructureRecognizer::recognize(image, *engine); },
        [engine](const QImage &image) { return engine->recognize(image, TextRecognizer::Level::fast); },
    };
}

TableCaptureService::TableCaptureService(Engine engine)
    : m_engine(std::move(engine))
    , m_fastQueue(QStringLiteral("com.halvern.scrivo.table-recognition.fast"))
{
}

void TableCaptureService::captureTable(const QImage &image, Completion completion)
{
    // Probing the engine can take a moment, so even the checks run off the caller's thread.
    m_fastQueue.async([this, image, completion = std::move(completion)] {
        if (!m_engine.isAvailable()) {
            complete(completion, CaptureError(CaptureError::unsupportedOperatingSystem));
            return;
        }
        if (image.isNull() || image.width() < 1 || image.height() < 1) {
            complete(completion, CaptureError(CaptureError::invalidImage));
            return;
        }
        VisionWorkCoordinator::shared().acquire(VisionWorkCoordinator::WorkKind::table,
                                                [this, image, completion](std::shared_ptr<VisionWorkLease> lease) {
                                                    m_fastQueue.async([this, image, lease, completion] {
                                                        run(image, lease, completion);
                                                    });
                                                });
    });
}

void TableCaptureService::complete(const Completion &completion, Outcome outcome)
{
    MainQueue::async([completion, outcome = std::move(outcome)] { completion(outcome); });
}

void TableCaptureService::run(const QImage &original, const std::shared_ptr<VisionWorkLease> &lease,
                              const Completion &completion)
{
    // One scaling step, before both stages; an image within the limits is used as it is.
    const bool within = original.width() <= maximumDimension && original.height() <= maximumDimension
        && qint64(original.width()) * original.height() <= maximumPixelCount;
    const QImage image = within ? original : scaledImage(original);

    const StageOutcome structured = recognizeStructuredTable(image, *lease);
    if (const auto *table = std::get_if<ScrivoTable>(&structured)) {
        lease->markOperationReturned();
        complete(completion, *table);
        return;
    }
    if (std::holds_alternative<CaptureError>(structured))
        qCInfo(lcTableRecognition, "Structured table recognition did not produce a table; using text fallback");

    recognizeTableUsingFastText(image, lease, [lease, completion, structured](StageOutcome fast) {
        if (const auto *table = std::get_if<ScrivoTable>(&fast)) {
            lease->markOperationReturned();
            complete(completion, *table);
            return;
        }
        const auto asError = [](const StageOutcome &outcome) {
            if (const auto *e = std::get_if<CaptureError>(&outcome))
                return e->asError();
            return std::get<ScrivoError>(outcome);
        };
        const auto *fastCase = std::get_if<CaptureError>(&fast);
        const CaptureError error = fastCase && fastCase->errorCase() == CaptureError::noTableDetected
            ? CaptureError(CaptureError::noTableDetected)
            : CaptureError::makeRecognitionFailed(asError(structured), asError(fast));
        lease->markOperationReturned();
        complete(completion, error);
    });
}

TableCaptureService::StageOutcome TableCaptureService::recognizeStructuredTable(const QImage &image,
                                                                                VisionWorkLease &lease)
{
    lease.beginAttempt();
    qCInfo(lcTableRecognition, "Starting structured table recognition");
    TableStructureRecognizer::Result result;
    try {
        result = m_engine.recognizeDocument(image);
    } catch (const std::exception &e) {
        result.error = engineFailure(e.what());
    } catch (...) {
        result.error = engineFailure(nullptr);
    }
    if (result.error) {
        lease.attemptDidFinish();
        return *result.error;
    }
    qCInfo(lcTableRecognition, "Finished structured table recognition");
    const StageOutcome outcome = tableFromDocument(result.tables);
    lease.attemptDidFinish();
    return outcome;
}

void TableCaptureService::recognizeTableUsingFastText(const QImage &image, const std::shared_ptr<VisionWorkLease> &lease,
                                                      std::function<void(StageOutcome)> continuation)
{
    lease->beginAttempt();
    qCInfo(lcTableRecognition, "Starting fast table text fallback");
    auto resumed = std::make_shared<std::atomic_bool>(false);
    m_fastQueue.async([this, image, lease, continuation = std::move(continuation), resumed] {
        StageOutcome outcome = tableFromTextLines(image);
        qCInfo(lcTableRecognition, "Finished fast table text fallback");
        lease->attemptDidFinish();
        const bool once = !resumed->exchange(true);
        Q_ASSERT(once);
        continuation(std::move(outcome));
    });
}

TableCaptureService::StageOutcome TableCaptureService::tableFromTextLines(const QImage &image)
{
    TextRecognizer::Result result;
    try {
        result = m_engine.recognizeFastText(image);
    } catch (const std::exception &e) {
        result.error = engineFailure(e.what());
    } catch (...) {
        result.error = engineFailure(nullptr);
    }
    if (result.error)
        return *result.error;
    return tableFromTextObservations(TextLineSplitter::observations(result.lines, result.imageSize));
}
QSize TableCaptureService::scaledSize(const QSize &size)
{
    const double w = size.width();
    const double h = size.height();
    const double s = std::min({1.0, double(maximumDimension) / std::max(w, h),
                               std::sqrt(double(maximumPixelCount) / (w * h))});
    if (!(s < 1.0))
        return size;
    return QSize(std::max(1, int(w * s)), std::max(1, int(h * s)));
}

QImage TableCaptureService::scaledImage(const QImage &image)
{
    if (image.isNull())
        return image;
    const QSize target = scaledSize(image.size());
    if (target == image.size())
        return image;
    QColorSpace space = image.colorSpace();
    if (!space.isValid())
        space = QColorSpace(QColorSpace::SRgb);
    QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (scaled.isNull() || scaled.size() != target)
        return image;
    scaled.setColorSpace(space);
    return scaled;
}

TableCaptureService::StageOutcome
TableCaptureService::tableFromTextObservations(const QList<RecognizedTextObservation> &observations)
{
    struct TextEntry {
        QString text;
        QRectF boundingBox;
        double centre() const { return boundingBox.y() + boundingBox.height() / 2; }
    };
    QList<TextEntry> entries;
    for (const RecognizedTextObservation &observation : observations) {
        if (!observation.topCandidate)
            continue;
        const QString &text = *observation.topCandidate;
        if (text.trimmed().isEmpty())
            continue;
        entries.append({text, observation.boundingBox});
    }
    if (entries.isEmpty())
        return CaptureError(CaptureError::noTableDetected);

    QList<double> heights;
    for (const TextEntry &entry : entries)
        heights.append(entry.boundingBox.height());
    std::sort(heights.begin(), heights.end());
    const double median = heights[heights.size() / 2];
    const double tolerance = std::max(0.008, 0.65 * median);

    // The origin is at the bottom, so the top of the image comes first with
    // the largest centres.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TextEntry &a, const TextEntry &b) { return a.centre() > b.centre(); });
    QList<QList<TextEntry>> rows;
    for (const TextEntry &entry : entries) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const QList<TextEntry> &r) {
            return std::abs(r.first().centre() - entry.centre()) <= tolerance;
        });
        if (row != rows.end())
            row->append(entry);
        else
            rows.append({entry});
    }

    ScrivoTable table;
    for (QList<TextEntry> &row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const TextEntry &a, const TextEntry &b) {
            return a.boundingBox.x() < b.boundingBox.x();
        });
        if (row.size() < 2)
            continue;
        QList<ScrivoTableCell> cells;
        for (const TextEntry &entry : row)
            cells.append(ScrivoTableCell{entry.text, 1, 1});
        table.rows.append(cells);
    }
    if (table.rows.size() < 2)
        return CaptureError(CaptureError::noTableDetected);
    return table;
}

TableCaptureService::StageOutcome TableCaptureService::tableFromDocument(const QList<RecognizedTable> &tables)
{
    if (tables.isEmpty())
        return CaptureError(CaptureError::noTableDetected);
    ScrivoTable table;
    for (const QList<RecognizedTableCell> &row : tables.first().rows) {
        QList<ScrivoTableCell> cells;
        for (const RecognizedTableCell &cell : row) {
            cells.append(ScrivoTableCell{cell.transcript, qint64(cell.lastRow) - cell.firstRow + 1,
                                         qint64(cell.lastColumn) - cell.firstColumn + 1});
        }
        table.rows.append(cells);
    }
    if (table.rows.isEmpty())
        return CaptureError(CaptureError::noTableDetected);
    return table;
}
