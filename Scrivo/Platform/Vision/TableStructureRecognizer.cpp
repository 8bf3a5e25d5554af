#include "TableStructureRecognizer.h"

#include "Platform/Vision/RulingLineDetector.h"
#include "Platform/Vision/TableCellText.h"
#include "Platform/Vision/TableGridBuilder.h"
#include "Platform/Vision/TableInkLayout.h"
#include "Platform/Vision/TextImagePreparer.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <numeric>

namespace {
// A table shows text in most of its cells; a grid laid over a picture or a
// pattern leaves most of them empty or fills them with stray marks.
constexpr double kMinimumCellsWithText = 0.6;
// The engine's mean confidence in what it read: text it knows is far above
// this, the shapes of a texture far below.
constexpr double kMinimumMeanConfidence = 55.0;
// A cell with a word the engine was unsure of is read again on its own, with
// its text smaller and larger than the first reading had it: the engine's
// slips change with the scale, so where the two new readings agree with each
// other against the first, they are taken. Sure words (most of a table) are
// not read again, which keeps the second look to a small part of the time.
constexpr float kSecondLookConfidence = 80;
constexpr std::array<double, 2> kSecondLookTextHeights{17.0, 23.0};

// The engine's deadline, and the characters it reports, hold for one table only.
struct EngineScope {
    EngineScope(TextRecognizer &engine, std::optional<TextRecognizer::Deadline> deadline)
        : engine(engine)
    {
        engine.setDeadline(deadline);
        engine.setReportsSymbols(true);
    }
    ~EngineScope()
    {
        engine.setDeadline(std::nullopt);
        engine.setReportsSymbols(false);
    }
    TextRecognizer &engine;
};

struct ReadWord {
    QString text;
    QRect box;
    float confidence;
    QList<TextRecognizer::Symbol> symbols;
};

qsizetype lettersAndDigits(const QString &text)
{
    return std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Levels stretched so that the page is white and the ink black: the engine
// then sees dark and light themes, shaded rows and thin grey fonts alike.
void stretchLevels(QImage &grey, int ink, int background)
{
    if (background <= ink)
        return;
    std::array<uchar, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[v] = uchar(std::clamp((v - ink) * 255 / (background - ink), 0, 255));
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            row[x] = map[row[x]];
    }
}
}

int TableStructureRecognizer::backgroundLevel(const QImage &grey)
{
    const std::array<qint64, 256> histogram = TableInkLayout::histogram(grey);
    return int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

bool TableStructureRecognizer::mayHoldText(const QImage &image)
{
    QImage grey = TextImagePreparer::greyImage(image);
    if (grey.isNull())
        return false;
    int background = backgroundLevel(grey);
    if (background < 128) {
        grey.invertPixels();
        background = 255 - background;
    }
    return TableInkLayout(grey, background).looksLikeText();
}

TableStructureRecognizer::Result TableStructureRecognizer::recognize(const QImage &image, TextRecognizer &engine,
                                                                     std::optional<TextRecognizer::Deadline> deadline)
{
    Result result;
    QImage grey = TextImagePreparer::greyImage(image);
    if (grey.isNull()) {
        result.error = TextRecognizer::makeError(TextRecognizer::invalidImage,
                                                 QStringLiteral("The selected image could not be processed."));
        return result;
    }
    int background = backgroundLevel(grey);
    if (background < 128) {
        grey.invertPixels();
        background = 255 - background;
    }

    const RulingLineDetector detector(grey, background);
    RulingLineDetector::Lines lines = detector.detect();

    // Rules read as "|", "_" or worse, and glue cells into one line.
    QImage erased = grey;
    {
        QPainter painter(&erased);
        const QColor paper(background, background, background);
        for (const RulingLine &h : lines.horizontal) {
            for (const auto &span : h.spans)
                painter.fillRect(QRect(span.first - 1, h.position - h.thickness / 2 - 2, span.second - span.first + 2,
                                       h.thickness + 4),
                                 paper);
        }
        for (const RulingLine &v : lines.vertical) {
            for (const auto &span : v.spans)
                painter.fillRect(QRect(v.position - v.thickness / 2 - 2, span.first - 1, v.thickness + 4,
                                       span.second - span.first + 2),
                                 paper);
        }
    }

    const TableInkLayout layout(erased, background);
    if (!layout.looksLikeText())
        return result;
    const QList<QRect> &ink = layout.words();
    const std::optional<TableGridBuilder::Grid> found =
        TableGridBuilder(std::move(lines), ink, detector.textHeight(), layout.em()).build();
    if (!found || found->rowCount < 2 || found->columnCount < 2)
        return result;
    const TableGridBuilder::Grid &grid = *found;
    int cellsWithInk = 0;
    QList<int> inTable;
    for (const TableGridBuilder::Cell &cell : grid.cells) {
        cellsWithInk += !cell.words.isEmpty();
        inTable.append(cell.words);
    }
    if (cellsWithInk < kMinimumCellsWithText * grid.cells.size())
        return result;

    QList<TableCellText::Glyph> glyphs;
    for (const QRect &box : layout.glyphs()) {
        // The top of the ink in the right two fifths of the glyph.
        int rightTop = box.bottom();
        for (int y = box.top(); y <= box.bottom() && rightTop == box.bottom(); ++y) {
            const uchar *row = erased.constScanLine(y);
            for (int x = box.right() - box.width() * 2 / 5; x <= box.right(); ++x) {
                if (row[x] < layout.inkThreshold()) {
                    rightTop = y;
                    break;
                }
            }
        }
        glyphs.append({box, rightTop});
    }
    stretchLevels(erased, layout.inkLevel(), background);
    const EngineScope scope(engine, deadline);
    auto read = [&](const QRect &area, QList<ReadWord> &words,
                    double textHeight = TextImagePreparer::targetTextHeight) -> bool {
        const TextRecognizer::Result line = engine.recognize(erased.copy(area), TextRecognizer::Level::accurate,
                                                             TextRecognizer::Segmentation::singleLine, textHeight);
        if (line.error) {
            result.error = line.error;
            return false;
        }
        for (const TextRecognizer::Line &l : line.lines) {
            for (const TextRecognizer::Word &w : l.words) {
                QList<TextRecognizer::Symbol> symbols = w.symbols;
                for (TextRecognizer::Symbol &sym : symbols)
                    sym.box.translate(area.topLeft());
                words.append({w.text, w.box.toAlignedRect().translated(area.topLeft()), w.confidence, symbols});
            }
        }
        return true;
    };

    // Each line of text across the whole table, with a margin that stops
    // short of the lines above and below.
    const QList<QList<int>> textLines = TableGridBuilder::groupIntoLines(ink, inTable);
    QList<QRect> lineBoxes;
    for (const QList<int> &line : textLines) {
        QRect box;
        for (int w : line)
            box = box.united(ink[w]);
        lineBoxes.append(box);
    }
    const int margin = layout.capitalHeight();
    QList<QRect> bands;
    QList<ReadWord> words;
    for (int i = 0; i < lineBoxes.size(); ++i) {
        const int top = i > 0 ? std::max(lineBoxes[i].top() - margin / 2, (lineBoxes[i - 1].bottom() + lineBoxes[i].top() + 1) / 2)
                              : lineBoxes[i].top() - margin / 2;
        const int bottom = i + 1 < lineBoxes.size()
            ? std::min(lineBoxes[i].bottom() + margin / 2, (lineBoxes[i].bottom() + lineBoxes[i + 1].top()) / 2)
            : lineBoxes[i].bottom() + margin / 2;
        const QRect band = QRect(QPoint(lineBoxes[i].left() - margin, top), QPoint(lineBoxes[i].right() + margin, bottom))
                               .intersected(erased.rect());
        bands.append(band);
        if (!read(band, words))
            return result;
    }

    // A word read where the cell has no ink is the engine's invention.
    const auto onInk = [&](const QRect &box, const TableGridBuilder::Cell &cell) {
        return std::any_of(cell.words.begin(), cell.words.end(), [&](int w) { return ink[w].intersects(box); });
    };
    QList<QList<int>> cellWords(grid.cells.size());
    for (int w = 0; w < words.size(); ++w) {
        if (words[w].text.trimmed().isEmpty())
            continue;
        const int cell = grid.cellAt(words[w].box.center());
        if (cell >= 0 && onInk(words[w].box, grid.cells[cell]))
            cellWords[cell].append(w);
    }
    // The cell's ink with its line's full height, within the cell: beyond
    // it lies the ink of its neighbours.
    const auto cellArea = [&](const TableGridBuilder::Cell &cell) {
        QRect inkBox;
        for (int w : cell.words)
            inkBox = inkBox.united(ink[w]);
        int top = inkBox.top(), bottom = inkBox.bottom();
        for (const QRect &band : bands) {
            if (band.intersects(inkBox)) {
                top = std::min(top, band.top());
                bottom = std::max(bottom, band.bottom());
            }
        }
        return QRect(QPoint(inkBox.left() - margin, top), QPoint(inkBox.right() + margin, bottom))
            .intersected(QRect(QPoint(cell.box.left(), top), QPoint(cell.box.right(), bottom)))
            .intersected(erased.rect());
    };
    // The words of a cell read on its own that lie on its ink.
    const auto onOwnInk = [&](const QList<ReadWord> &own, const TableGridBuilder::Cell &cell, int offset) {
        QList<int> members;
        for (int i = 0; i < own.size(); ++i) {
            if (!own[i].text.trimmed().isEmpty() && onInk(own[i].box, cell))
                members.append(offset + i);
        }
        return members;
    };
    // The cell's words as lines of characters, each with the ink it covers.
    const auto linesOf = [&](const TableGridBuilder::Cell &cell, const QList<ReadWord> &from, const QList<int> &members) {
        QList<QRect> boxes;
        for (int w : members)
            boxes.append(from[w].box);
        QList<int> order(members.size());
        std::iota(order.begin(), order.end(), 0);
        QList<TableCellText::Line> lines;
        for (const QList<int> &line : TableGridBuilder::groupIntoLines(boxes, order)) {
            TableCellText::Line cellLine;
            cellLine.ink = erased;
            QRect extent;
            int wordIndex = 0;
            for (int i : line) {
                const ReadWord &word = from[members[i]];
                extent = extent.united(word.box);
                if (word.symbols.isEmpty())
                    cellLine.symbols.append({word.text.trimmed(), word.box, wordIndex, word.confidence, {}});
                for (const TextRecognizer::Symbol &symbol : word.symbols)
                    cellLine.symbols.append({symbol.text, symbol.box.toAlignedRect(), wordIndex, symbol.confidence,
                                             symbol.alternatives});
                ++wordIndex;
            }
            const auto sameLine = [&](const QRect &box) {
                const int overlap = std::min(box.bottom(), extent.bottom()) - std::max(box.top(), extent.top()) + 1;
                return overlap * 2 >= std::min(box.height(), extent.height());
            };
            for (int w : cell.words) {
                if (sameLine(ink[w]))
                    cellLine.inkWords.append(ink[w]);
            }
            for (const TableCellText::Glyph &glyph : glyphs) {
                if (cell.box.contains(glyph.box.center()) && sameLine(glyph.box))
                    cellLine.glyphs.append(glyph);
            }
            std::sort(cellLine.glyphs.begin(), cellLine.glyphs.end(),
                      [](const TableCellText::Glyph &a, const TableCellText::Glyph &b) {
                          return a.box.left() + a.box.right() < b.box.left() + b.box.right();
                      });
            lines.append(cellLine);
        }
        return lines;
    };

    QList<QString> texts(grid.cells.size());
    double confidence = 0;
    int confidenceCount = 0;
    QList<TableCellText::Line> cellLines;
    QList<int> lineCells;
    QList<float> leastConfidence(grid.cells.size(), 100.0f);
    for (int c = 0; c < grid.cells.size(); ++c) {
        const TableGridBuilder::Cell &cell = grid.cells[c];
        // Ink of the cell that no word read from its line covers: the line's
        // reading passed over it, so the cell is read on its own.
        bool covered = true;
        for (int w : cell.words) {
            int overlap = 0;
            for (int r : cellWords[c])
                overlap += std::max(0, std::min(ink[w].right(), words[r].box.right())
                                           - std::max(ink[w].left(), words[r].box.left()) + 1);
            covered &= overlap * 2 >= ink[w].width();
        }
        QList<int> members = cellWords[c];
        if (!covered) {
            QList<ReadWord> own;
            if (!read(cellArea(cell), own))
                return result;
            members = onOwnInk(own, cell, int(words.size()));
            words.append(own);
        }
        for (int w : members) {
            confidence += words[w].confidence;
            ++confidenceCount;
            leastConfidence[c] = std::min(leastConfidence[c], words[w].confidence);
        }
        for (const TableCellText::Line &line : linesOf(cell, words, members)) {
            cellLines.append(line);
            lineCells.append(c);
        }
    }
    const TableCellText::Heights heights = TableCellText::heights(cellLines);
    const int wordSpace = TableCellText::wordSpace(cellLines, heights);
    // Each row's own heights: a table may set its header apart, bold or larger.
    QList<QList<TableCellText::Line>> rowLines(grid.rowCount);
    for (int l = 0; l < cellLines.size(); ++l)
        rowLines[grid.cells[lineCells[l]].firstRow].append(cellLines[l]);
    QList<TableCellText::Heights> rowHeights;
    for (const QList<TableCellText::Line> &lines : rowLines)
        rowHeights.append(TableCellText::heights(lines, heights));
    QList<TableCellText::Reading> readings(grid.cells.size());
    for (int l = 0; l < cellLines.size(); ++l) {
        const int c = lineCells[l];
        readings[c].append(TableCellText::reading(cellLines[l], rowHeights[grid.cells[c].firstRow], wordSpace),
                           QLatin1Char(' '));
    }
    for (int c = 0; c < grid.cells.size(); ++c) {
        const TableGridBuilder::Cell &cell = grid.cells[c];
        if (cell.words.isEmpty() || leastConfidence[c] >= kSecondLookConfidence)
            continue;
        const QRect area = cellArea(cell);
        QStringList again;
        QList<TableCellText::Reading> againReadings;
        for (double textHeight : kSecondLookTextHeights) {
            QList<ReadWord> own;
            if (!read(area, own, textHeight))
                break;
            TableCellText::Reading reading;
            for (const TableCellText::Line &line : linesOf(cell, own, onOwnInk(own, cell, 0)))
                reading.append(TableCellText::reading(line, rowHeights[cell.firstRow], wordSpace), QLatin1Char(' '));
            again.append(reading.text);
            againReadings.append(reading);
        }
        if (result.error) {
            // Out of time or a failed second look: the first readings stand.
            result.error.reset();
            break;
        }
        // Read alone, a short cell may lose its first letter in both
        // readings; a second look never takes characters away.
        if (again.size() == 2 && again[0] == again[1] && again[0] != readings[c].text
            && lettersAndDigits(again[0]) >= lettersAndDigits(readings[c].text))
            readings[c] = againReadings[0];
    }
    for (TableCellText::Reading &reading : readings)
        TableCellText::withNumbers(reading);
    {
        QList<QList<TableCellText::Reading>> columns(grid.columnCount);
        QList<QList<int>> members(grid.columnCount);
        for (int c = 0; c < grid.cells.size(); ++c) {
            const TableGridBuilder::Cell &cell = grid.cells[c];
            if (cell.firstColumn == cell.lastColumn) {
                columns[cell.firstColumn].append(readings[c]);
                members[cell.firstColumn].append(c);
            }
        }
        TableCellText::harmonizeColumns(columns);
        for (int column = 0; column < grid.columnCount; ++column) {
            for (int k = 0; k < members[column].size(); ++k)
                readings[members[column][k]] = columns[column][k];
        }
    }
    for (int c = 0; c < grid.cells.size(); ++c)
        texts[c] = readings[c].text;

    // Text in most cells, and text the engine knows.
    int withText = 0;
    for (const QString &text : texts)
        withText += lettersAndDigits(text) > 0;
    if (withText < kMinimumCellsWithText * grid.cells.size() || confidenceCount == 0
        || confidence / confidenceCount < kMinimumMeanConfidence)
        return result;

    RecognizedTable table;
    table.columnCount = grid.columnCount;
    table.rows.resize(grid.rowCount);
    for (int c = 0; c < grid.cells.size(); ++c) {
        const TableGridBuilder::Cell &cell = grid.cells[c];
        table.rows[cell.firstRow].append(
            {texts[c], cell.firstRow, cell.lastRow, cell.firstColumn, cell.lastColumn});
    }
    result.tables.append(table);
    return result;
}
