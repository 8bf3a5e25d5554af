#include "TableCaptureService.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>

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
