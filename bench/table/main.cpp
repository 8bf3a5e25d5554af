// Runs the table recognition of Capture Table (everything after the
// screenshot) on every PNG file of a folder and prints one JSON line per
// image: {"file": NAME, "rows": [[CELL TEXT, ...], ...], "ms": MILLISECONDS},
// with "rows": null and an "error" text when no table comes out. The engine
// is started before anything is timed, as Capture Table starts it while the
// user picks the region.
//
// Where NAME.expected.json lies beside an image (as scrivo-table-corpus
// writes it), a summary on stderr says how many tables came out with every
// cell right, by style, theme, font and size, how many regions without a
// table were refused, by kind, and the worst time; each miss is listed.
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
#include <QMap>

#include <algorithm>
#include <cstdio>

namespace {
// Cell text is brought to Unicode form NFC, as normalized() does for the expected rows, so that
// main() can compare the two with ==. Otherwise an "e" followed by U+0301 would count as a miss
// against the single character U+00E9. Only the text is taken; row and column spans do not reach
// the JSON.
QJsonArray rowsOf(const ScrivoTable &table)
{
    QJsonArray rows;
    for (const QList<ScrivoTableCell> &row : table.rows) {
        QJsonArray cells;
        for (const ScrivoTableCell &cell : row)
            cells.append(cell.text.normalized(QString::NormalizationForm_C));
        rows.append(cells);
    }
    return rows;
}

// A row that is not an array becomes an empty row and a cell that is not a string becomes empty
// text, since toArray() and toString() fall back to empty values. An expected cell written as the
// number 5 is therefore compared as "".
QJsonArray normalized(const QJsonArray &rows)
{
    QJsonArray result;
    for (const QJsonValue &row : rows) {
        QJsonArray cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString().normalized(QString::NormalizationForm_C));
        result.append(cells);
    }
    return result;
}

struct Tally {
    int right = 0;
    int total = 0;
    QString text() const { return QStringLiteral("%1/%2").arg(right).arg(total); }
};

// QMap iterates in key order, so groups come out sorted as text: "11px" stands before "9px". A
// result reads like "dark 3/4, light 4/4".
QString tallies(const QMap<QString, Tally> &map)
{
    QStringList parts;
    for (auto it = map.begin(); it != map.end(); ++it)
        parts.append(it.key() + QLatin1Char(' ') + it.value().text());
    return parts.join(QStringLiteral(", "));
}

// QJsonDocument takes only an array or object at the top, so the value is wrapped in an array of
// one and the brackets are cut off again: the text a becomes ["a"] and then "a", quoted and
// escaped.
QByteArray json(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// Turns the callback interface into a blocking call by running a local event loop until the answer
// comes. The callback writes to locals by reference, so it must not be called after this returns,
// and it must arrive while exec() runs, because quit() has no effect on a loop that has not
// started.
TableCaptureService::Outcome capture(const QImage &image)
{
    TableCaptureService::Outcome outcome = TableCaptureService::CaptureError(TableCaptureService::CaptureError::invalidImage);
    QEventLoop loop;
    TableCaptureService::shared().captureTable(image, [&](const TableCaptureService::Outcome &result) {
        outcome = result;
        loop.quit();
    });
    loop.exec();
    return outcome;
}
}

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QGuiApplication is constructed, so this has to come
    // first. It lets the program run without a display.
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

    {
        // Untimed: starts the engine with its language data, as Capture Table
        // does while the user picks the region.
        TableCaptureService::shared().prepareEngine();
        QImage warm(64, 32, QImage::Format_RGB32);
        warm.fill(Qt::white);
        // The answer is dropped, but waiting for it means one request has been served before the
        // first file is timed.
        capture(warm);
    }

    QList<qint64> times;
    // Below any possible time, so that even a first image taking 0 ms sets worstFile.
    qint64 worst = -1;
    QString worstFile;
    int overBound = 0;
    Tally tables, refused, cells;
    QMap<QString, Tally> byStyle, byTheme, byFont, bySize, byKind;
    QStringList misses;
    for (const QString &file : files) {
        // The PNG is decoded here, before the timer starts, so the time covers recognition alone.
        const QImage image(folder.filePath(file));
        QElapsedTimer timer;
        timer.start();
        const TableCaptureService::Outcome outcome = capture(image);
        const qint64 ms = timer.elapsed();
        times.append(ms);
        if (ms > worst) {
            worst = ms;
            worstFile = file;
        }
        // The comparison adds 0 or 1; exactly 2000 ms is not counted.
        overBound += ms > 2000;

        QJsonArray rows;
        // Put together by hand to keep the order file, rows, ms, because QJsonObject sorts its
        // keys. Names and texts go through json() to be escaped.
        QByteArray line = "{\"file\":" + json(file) + ",\"rows\":";
        const auto *table = std::get_if<ScrivoTable>(&outcome);
        if (table) {
            rows = rowsOf(*table);
            line += json(rows) + ",\"ms\":" + QByteArray::number(ms) + "}";
        } else {
            line += "null,\"ms\":" + QByteArray::number(ms) + ",\"error\":"
                + json(std::get<TableCaptureService::CaptureError>(outcome).message()) + "}";
        }
        std::printf("%s\n", line.constData());
        // Flushed after each image, so a reader on a pipe sees results as they come and a later
        // crash does not lose them.
        std::fflush(stdout);

        QFile expectedFile(folder.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".expected.json")));
        // An image without expectations is still timed and printed, but enters none of the
        // tallies.
        if (!expectedFile.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();
        const QString kind = expected.value(QStringLiteral("kind")).toString(QStringLiteral("table"));
        if (kind != QLatin1String("table")) {
            const auto *error = std::get_if<TableCaptureService::CaptureError>(&outcome);
            // Only noTableDetected counts as a refusal; any other error is a miss, just as a table
            // would be.
            const bool ok = error && error->errorCase() == TableCaptureService::CaptureError::noTableDetected;
            refused.right += ok;
            ++refused.total;
            byKind[kind].right += ok;
            ++byKind[kind].total;
            if (!ok)
                misses.append(file + QStringLiteral(": not refused: ") + QString::fromUtf8(line));
            continue;
        }
        const QJsonArray wanted = normalized(expected.value(QStringLiteral("rows")).toArray());
        // Compares row count, row lengths and texts at once, so one surplus cell fails the table
        // even when each wanted cell was found.
        const bool ok = table && rows == wanted;
        QStringList wrongCells;
        for (int r = 0; r < wanted.size(); ++r) {
            const QJsonArray want = wanted[r].toArray();
            // at() past the end gives an undefined value and toArray() turns that into an empty
            // array, so missing rows and cells need no bounds check.
            const QJsonArray got = rows.at(r).toArray();
            for (int c = 0; c < want.size(); ++c) {
                // With a different number of rows they can no longer be paired, so no cell scores,
                // yet each wanted cell still adds to the total.
                const bool cellOk = table && rows.size() == wanted.size() && got.at(c) == want[c];
                cells.right += cellOk;
                ++cells.total;
                if (!cellOk && table && rows.size() == wanted.size())
                    wrongCells.append(QStringLiteral("\"%1\" -> \"%2\"").arg(want[c].toString(), got.at(c).toString()));
            }
        }
        auto count = [ok](Tally &tally) {
            tally.right += ok;
            ++tally.total;
        };
        count(tables);
        count(byStyle[expected.value(QStringLiteral("style")).toString()]);
        count(byTheme[expected.value(QStringLiteral("theme")).toString()]);
        count(byFont[expected.value(QStringLiteral("font")).toString()]);
        count(bySize[QString::number(expected.value(QStringLiteral("px")).toInt()) + QStringLiteral("px")]);
        if (!ok) {
            if (!table)
                misses.append(file + QStringLiteral(": no table: ") + QString::fromUtf8(line));
            else if (rows.size() != wanted.size() || wrongCells.isEmpty())
                misses.append(file + QStringLiteral(": structure: ") + QString::fromUtf8(json(rows)));
            else
                misses.append(file + QStringLiteral(": ") + wrongCells.join(QStringLiteral(", ")));
        }
    }

    for (const QString &miss : misses)
        std::fprintf(stderr, "miss %s\n", qPrintable(miss));
    // Sorted for the median, the element at index size / 2: of four times that is the third. The
    // list cannot be empty, since a folder without images has already ended the program.
    std::sort(times.begin(), times.end());
    std::fprintf(stderr, "scrivo-table-bench: %lld images, median %lld ms, worst %lld ms (%s), %d over 2000 ms\n",
                 qint64(times.size()), times[times.size() / 2], worst, qPrintable(worstFile), overBound);
    if (tables.total > 0) {
        std::fprintf(stderr, "tables with every cell right: %d of %d (%.0f%%), cells right: %.1f%%\n", tables.right,
                     tables.total, 100.0 * tables.right / tables.total, 100.0 * cells.right / std::max(1, cells.total));
        std::fprintf(stderr, "  by style: %s\n", qPrintable(tallies(byStyle)));
        std::fprintf(stderr, "  by theme: %s\n", qPrintable(tallies(byTheme)));
        std::fprintf(stderr, "  by font: %s\n", qPrintable(tallies(byFont)));
        std::fprintf(stderr, "  by size: %s\n", qPrintable(tallies(bySize)));
    }
    if (refused.total > 0)
        std::fprintf(stderr, "regions without a table refused: %d of %d: %s\n", refused.right, refused.total,
                     qPrintable(tallies(byKind)));
    // Misses do not change the exit status: 2 means wrong arguments, 1 a folder without PNG files,
    // and 0 that all images were run.
    return 0;
}
