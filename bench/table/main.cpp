// Runs the table recognition of Capture Table (everything after the
// screenshot) on every PNG file of a folder and prints one JSON line per
// image: {"file": NAME, "rows": [[CELL TEXT, ...], ...], "ms": MILLISECONDS},
// with "rows": null and an "error" text when no table comes out. Where a
// NAME.expected.json holds {"rows": [[...]]}, a summary on stderr says how
// many tables came out with every cell right.
//
//   scrivo-table-bench FOLDER

#include "Capture/TableCaptureService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstdio>

namespace {
QJsonArray rowsOf(const ScrivoTable &table)
{
    QJsonArray rows;
    for (const QList<ScrivoTableCell> &row : table.rows) {
        QJsonArray cells;
        for (const ScrivoTableCell &cell : row)
            cells.append(cell.text);
        rows.append(cells);
    }
    return rows;
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: scrivo-table-bench FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList files = folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (!folder.exists() || files.isEmpty()) {
        std::fprintf(stderr, "scrivo-table-bench: no PNG files in %s\n", argv[1]);
        return 1;
    }

    TableCaptureService &service = TableCaptureService::shared();
    QList<qint64> times;
    int expectedCount = 0;
    int allRight = 0;
    for (const QString &file : files) {
        const QImage image(folder.filePath(file));
        QElapsedTimer timer;
        timer.start();
        TableCaptureService::Outcome outcome = TableCaptureService::CaptureError(TableCaptureService::CaptureError::invalidImage);
        QEventLoop loop;
        service.captureTable(image, [&](const TableCaptureService::Outcome &result) {
            outcome = result;
            loop.quit();
        });
        loop.exec();
        const qint64 ms = timer.elapsed();
        times.append(ms);

        // Keys in the documented order: file, rows, ms, then error.
        auto json = [](const QJsonValue &value) {
            return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        };
        QJsonArray rows;
        QByteArray line = "{\"file\":" + json(file) + ",\"rows\":";
        if (const auto *table = std::get_if<ScrivoTable>(&outcome)) {
            rows = rowsOf(*table);
            line += json(rows) + ",\"ms\":" + QByteArray::number(ms) + "}";
        } else {
            line += "null,\"ms\":" + QByteArray::number(ms) + ",\"error\":"
                + json(std::get<TableCaptureService::CaptureError>(outcome).message()) + "}";
        }
        std::printf("%s\n", line.constData());
        std::fflush(stdout);

        QFile expected(folder.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".expected.json")));
        if (expected.open(QIODevice::ReadOnly)) {
            ++expectedCount;
            const QJsonArray wanted = QJsonDocument::fromJson(expected.readAll()).object().value(QStringLiteral("rows")).toArray();
            allRight += !rows.isEmpty() && rows == wanted;
        }
    }
    std::sort(times.begin(), times.end());
    std::fprintf(stderr, "scrivo-table-bench: %lld images, median %lld ms", qint64(times.size()), times[times.size() / 2]);
    if (expectedCount > 0)
        std::fprintf(stderr, ", %d of %d tables with every cell right (%.0f%%)", allRight, expectedCount,
                     100.0 * allRight / expectedCount);
    std::fprintf(stderr, "\n");
    return 0;
}
