#include "Capture/TableCaptureService.h"
#include "Capture/VisionWorkCoordinator.h"
#include "Capture/VisionWorkLease.h"

#include "LogRecorder.h"
#include "TestEnvironment.h"
#include "VisionEngine.h"

#include <QtTest>

#include <QPainter>

Q_DECLARE_METATYPE(ScrivoTable)

namespace {
struct Merge {
    int row, column, rowSpan, columnSpan;
};
struct Style {
    bool rules = true;
    bool dark = false;
    QString family = QStringLiteral("DejaVu Sans");
    // Without a grid: a rule under the header only, rules between all rows, or shaded rows.
    bool headerRule = false;
    bool rowRules = false;
    bool zebra = false;
    int pixelSize = 14;
};

// How a table is ruled, for the styles built by styled().
enum class Rules { grid, betweenRows, underHeader, zebra };

Style styled(const QString &family, int pixelSize, bool dark, Rules rules)
{
    Style style{rules == Rules::grid, dark};
    style.family = family;
    style.pixelSize = pixelSize;
    style.rowRules = rules == Rules::betweenRows;
    style.headerRule = rules == Rules::underHeader;
    style.zebra = rules == Rules::zebra;
    return style;
}

// A table as a web page or spreadsheet would show it: DejaVu Sans 14 px by default,
// cells padded, rules one pixel wide; a merged cell has no border inside.
QImage drawTable(const QList<QStringList> &rows, Style style, const QList<Merge> &merges = {})
{
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    const QFontMetrics metrics(font);
    auto mergeAt = [&](int r, int c) -> std::optional<Merge> {
        for (const Merge &m : merges) {
            if (r >= m.row && r < m.row + m.rowSpan && c >= m.column && c < m.column + m.columnSpan)
                return m;
        }
        return std::nullopt;
    };
    const int columns = int(rows.first().size());
    const int padding = style.rules ? 8 : 14;
    QList<int> widths(columns, 0);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            if (const auto m = mergeAt(r, c); !m || m->columnSpan == 1)
                widths[c] = std::max(widths[c], metrics.horizontalAdvance(rows[r][c]));
        }
    }
    // A merged cell's text fits in the columns it spans.
    for (const Merge &m : merges) {
        int spanned = (m.columnSpan - 1) * 2 * padding;
        for (int c = m.column; c < m.column + m.columnSpan; ++c)
            spanned += widths[c];
        widths[m.column + m.columnSpan - 1] += std::max(0, metrics.horizontalAdvance(rows[m.row][m.column]) - spanned);
    }
    const int rowHeight = metrics.height() + 12;
    QList<int> xs{20};
    for (int w : widths)
        xs.append(xs.last() + w + 2 * padding);
    QList<int> ys{20};
    for (int r = 0; r < rows.size(); ++r)
        ys.append(ys.last() + rowHeight);

    QImage image(xs.last() + 20, ys.last() + 20, QImage::Format_RGB32);
    image.fill(style.dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
    QPainter painter(&image);
    painter.setFont(font);
    const QColor rule = style.dark ? QColor(0x60, 0x60, 0x60) : QColor(0xb0, 0xb0, 0xb0);
    for (int r = 0; r < rows.size(); ++r) {
        if (style.zebra && r % 2 == 1)
            painter.fillRect(QRect(xs.first(), ys[r], xs.last() - xs.first(), rowHeight),
                             style.dark ? QColor(0x2c, 0x2c, 0x33) : QColor(0xee, 0xf1, 0xf5));
        if ((style.headerRule && r == 1) || (style.rowRules && r > 0)) {
            painter.setPen(rule);
            painter.drawLine(xs.first(), ys[r], xs.last(), ys[r]);
        }
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const Merge m = mergeAt(r, c).value_or(Merge{r, c, 1, 1});
            if (m.row != r || m.column != c)
                continue;
            const QRect cell(QPoint(xs[c], ys[r]), QPoint(xs[c + m.columnSpan], ys[r + m.rowSpan]));
            painter.setPen(style.dark ? QColor(0xdd, 0xdd, 0xdd) : QColor(0x20, 0x20, 0x20));
            painter.drawText(cell.adjusted(padding, 0, -padding, 0), Qt::AlignVCenter | Qt::AlignLeft, rows[r][c]);
            if (style.rules) {
                painter.setPen(rule);
                painter.drawRect(cell);
            }
        }
    }
    return image;
}

const QList<QStringList> kCities = {
    {"City", "Country", "Code"},
    {"Paris", "France", "33"},
    {"Berlin", "Germany", "49"},
    {"Madrid", "Spain", "34"},
};

ScrivoTable plainCells(const QList<QStringList> &rows)
{
    ScrivoTable table;
    for (const QStringList &row : rows) {
        QList<ScrivoTableCell> cells;
        for (const QString &text : row)
            cells.append({text, 1, 1});
        table.rows.append(cells);
    }
    return table;
}
}

// The real engine on tables drawn the way screens show them.
class TableRecognitionTest : public QObject
{
    Q_OBJECT

private slots:
    void recognisesDrawnTables_data()
    {
        // One drawn table in several styles, a row for each.
        const auto inStyles = [](const char *fault, const QList<QStringList> &table,
                                 const QList<std::pair<const char *, Style>> &styles) {
            for (const auto &[name, style] : styles)
                QTest::newRow(qPrintable(QString::fromUtf8(fault) + QStringLiteral(": ") + QString::fromUtf8(name)))
                    << drawTable(table, style) << plainCells(table);
        };
        QTest::addColumn<QImage>("image");
        QTest::addColumn<ScrivoTable>("expected");   // empty: no table detected

        QTest::newRow("ruled 4x3") << drawTable(kCities, {}) << plainCells(kCities);
        {
            QList<QStringList> rows = kCities;
            rows[2] = QStringList{"Berlin", "Germany and more", ""};
            ScrivoTable expected = plainCells(kCities);
            expected.rows[2] = {{"Berlin", 1, 1}, {"Germany and more", 1, 2}};
            QTest::newRow("ruled, a cell across two columns") << drawTable(rows, {}, {{2, 1, 1, 2}}) << expected;
        }
        {
            QList<QStringList> rows = kCities;
            rows[1][0] = QStringLiteral("Europe");
            ScrivoTable expected = plainCells(rows);
            expected.rows[1][0].rowSpan = 3;
            expected.rows[2].removeFirst();
            expected.rows[3].removeFirst();
            QTest::newRow("ruled, a cell down three rows") << drawTable(rows, {}, {{1, 0, 3, 1}}) << expected;
        }
        QTest::newRow("unruled, aligned columns") << drawTable(kCities, {false, false}) << plainCells(kCities);
        QTest::newRow("dark theme") << drawTable(kCities, {true, true}) << plainCells(kCities);

        // Faults each of these once showed: short codes read alone lost their
        // case or became digits, a first letter its shape, a name its accent;
        // a dark grid lost a column of numbers; monospaced and zebra tables
        // gained an empty column; a table ruled under its header lost rows.
        const QList<QStringList> codes{{"Name", "Code", "Symbol", "Tool"},
                                       {"Cocos Islands", "CC", "Sm", "rspf"},
                                       {"Somalia", "SO", "Co", "ttyd"},
                                       {"Chagos", "IO", "Cs", "mdns"},
                                       {"Curaçao", "CW", "Zn", "sshd"},
                                       {"Oman", "OM", "Mg", "bash"},
                                       {"Iraq", "IQ", "Fe", "cron"}};
        QTest::newRow("short codes keep case, shape and accents") << drawTable(codes, {}) << plainCells(codes);
        const QList<QStringList> counts{{"Port", "Service", "Count"},
                                        {"21", "ftp", "111"},
                                        {"22", "ssh", "342"},
                                        {"80", "http", "7"},
                                        {"443", "https", "1024"}};
        QTest::newRow("dark grid keeps its numbers") << drawTable(counts, {true, true}) << plainCells(counts);
        Style mono{false, false};
        mono.family = QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("monospaced, no extra column") << drawTable(kCities, mono) << plainCells(kCities);
        Style zebra{false, false};
        zebra.zebra = true;
        QTest::newRow("zebra rows, no extra column") << drawTable(kCities, zebra) << plainCells(kCities);
        Style header{false, false};
        header.headerRule = true;
        QTest::newRow("rule under the header only, every row") << drawTable(counts, header) << plainCells(counts);
        Style rowRules{false, true};
        rowRules.rowRules = true;
        QTest::newRow("rules between rows only, dark") << drawTable(codes, rowRules) << plainCells(codes);
        // A serif font's narrow word spaces were dropped between a number
        // and its unit, and a code of capitals shaped alike in both cases
        // came out in lower case.
        const QList<QStringList> files{{"Name", "Size", "Kind"},
                                       {"LICENSE", "35 KB", "Plain text"},
                                       {"styles.css", "11 KB", "CSS"},
                                       {"notes.txt", "2 KB", "Plain text"},
                                       {"data.csv", "740 KB", "Archive"}};
        Style serif{false, false};
        serif.family = QStringLiteral("Liberation Serif");
        serif.rowRules = true;
        QTest::newRow("serif: spaces before units, codes in capitals") << drawTable(files, serif) << plainCells(files);
        // A figure one's flag leaves its room on its right: the blank after
        // it, before a letter, was taken for a word space.
        const QList<QStringList> factors{{"Unit", "Symbol", "Factor"},
                                         {"megapascal", "MPa", "1e6"},
                                         {"kilopascal", "kPa", "1e3"},
                                         {"millivolt", "mV", "1e-3"},
                                         {"nanosecond", "ns", "1e-9"},
                                         {"flight", "AY 1421", "10"}};
        Style sans{false, true};
        sans.family = QStringLiteral("Nimbus Sans");
        sans.zebra = true;
        sans.pixelSize = 15;
        QTest::newRow("a one before a letter, no space") << drawTable(factors, sans) << plainCells(factors);
        // Small monospaced type: curved capitals a pixel short of the flat
        // ones were read as small letters.
        const QList<QStringList> gates{{"Flight", "Gate", "Status"},
                                       {"LO 3961", "C8", "Boarding"},
                                       {"W6 1745", "D22", "On time"},
                                       {"SK 2034", "C3", "Delayed"},
                                       {"OS 243", "B16", "On time"}};
        Style smallMono{true, false};
        smallMono.family = QStringLiteral("Nimbus Mono PS");
        smallMono.pixelSize = 12;
        QTest::newRow("small curved capitals keep their case") << drawTable(gates, smallMono) << plainCells(gates);
        // A word space narrowed by a letter reaching under its neighbour (a
        // serif J) was dropped, though the engine saw two words.
        const QList<QStringList> capitals{{"Country", "Capital", "Code"},
                                          {"Costa Rica", "San José", "CR"},
                                          {"Jordan", "Amman", "JO"},
                                          {"Spain", "Palma de Mallorca", "ES"},
                                          {"Jamaica", "Kingston", "JM"}};
        Style serif16{true, false};
        serif16.family = QStringLiteral("DejaVu Serif");
        serif16.pixelSize = 16;
        QTest::newRow("a narrow word space the engine saw") << drawTable(capitals, serif16) << plainCells(capitals);
        // A micro sign, which the engine's script model barely knows, came
        // out as a u.
        const QList<QStringList> times{{"Unit", "Symbol", "Quantity"},
                                       {"microsecond", "\u00b5s", "time"},
                                       {"millisecond", "ms", "time"},
                                       {"kilohertz", "kHz", "frequency"}};
        Style mono14{true, false};
        mono14.family = QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("micro signs") << drawTable(times, mono14) << plainCells(times);
        // ... or as a p, whose bowl closes its top where a micro sign is open.
        const QList<QStringList> small{{"Unit", "Symbol", "Factor"},   {"picofarad", "pF", "1e-12"},
                                       {"microsecond", "\u00b5s", "1e-6"}, {"kilojoule", "kJ", "1e3"},
                                       {"megawatt", "MW", "1e6"},       {"micrometre", "\u00b5m", "1e-6"}};
        const QList<std::pair<const char *, Style>> microStyles{
            {"dark serif, 16 px", styled(QStringLiteral("Liberation Serif"), 16, true, Rules::betweenRows)},
            {"dark serif zebra, 13 px", styled(QStringLiteral("Liberation Serif"), 13, true, Rules::zebra)},
        };
        inStyles("micro signs read as a p", small, microStyles);
        // The engine passed over a decimal point.
        const QList<QStringList> sizes{{"Name", "Size", "Modified"},
                                       {"holiday.png", "2.7 MB", "2023-07-30"},
                                       {"notes.txt", "1.5 KB", "2024-01-09"},
                                       {"disk.img", "3.2 GB", "2022-11-02"},
                                       {"song.flac", "27.4 MB", "2021-05-17"}};
        Style serifHeader{false, false};
        serifHeader.family = QStringLiteral("Liberation Serif");
        serifHeader.headerRule = true;
        QTest::newRow("decimal points kept") << drawTable(sizes, serifHeader) << plainCells(sizes);
        // The engine passed over underscores.
        const QList<QStringList> names{{"Name", "Size", "Modified"},
                                       {"invoice_0042.pdf", "211 KB", "2023-03-14"},
                                       {"id_ed25519.pub", "1 KB", "2022-06-04"},
                                       {"setup_notes.txt", "4 KB", "2024-01-09"},
                                       {"backup_2024.tar", "96 MB", "2024-02-29"}};
        Style mono12{true, false};
        mono12.family = QStringLiteral("DejaVu Sans Mono");
        mono12.pixelSize = 12;
        QTest::newRow("underscores kept") << drawTable(names, mono12) << plainCells(names);
        // Real double letters, apart or touching, and f touching its
        // neighbours: each double letter reads twice.
        const QList<QStringList> doubles{{"Name", "Modified", "Owner"},
                                         {"Dockerfile", "2023-10-22", "Dockerfile"},
                                         {"surfing.txt", "2024-02-18", "committee"},
                                         {"wharf.csv", "2024-02-29", "Tallinn"},
                                         {"font.woff2", "2023-05-17", "bookkeeper"}};
        Style sans13{true, false};
        sans13.family = QStringLiteral("Nimbus Sans");
        sans13.pixelSize = 13;
        QTest::newRow("double letters kept") << drawTable(doubles, sans13) << plainCells(doubles);
        // Without column rules, the boundary was put in the middle of the
        // gap left by the short cells, through a long cell's last word.
        const QList<QStringList> territories{{"Country", "Alpha-2", "Capital"},
                                             {"Spain", "ES", "Madrid"},
                                             {"Togo", "TG", "Lomé"},
                                             {"Cocos Islands", "CC", "West Island"},
                                             {"British Indian Ocean Territory", "IO", "Diego Garcia"},
                                             {"Sweden", "SE", "Stockholm"},
                                             {"Chile", "CL", "Santiago"},
                                             {"Peru", "PE", "Lima"},
                                             {"Kenya", "KE", "Nairobi"}};
        Style rules16{false, false};
        rules16.rowRules = true;
        rules16.pixelSize = 16;
        QTest::newRow("a long cell keeps its last word") << drawTable(territories, rules16) << plainCells(territories);
        // Cells the engine was unsure of, which a second look at other sizes
        // reads right: the times of a dark monospaced zebra board (read as
        // "amaS"), a gate "A7" (read as "AT").
        const QList<QStringList> board{{"Flight", "Destination", "Gate", "Time", "Status"},
                                       {"LO 3915", "Gdańsk", "A9", "12:55", "On time"},
                                       {"LO 3961", "Poznań", "C8", "13:10", "Boarding"},
                                       {"W6 1745", "Wrocław", "D22", "13:35", "On time"},
                                       {"SK 1323", "Ålesund", "B3", "14:00", "Delayed"},
                                       {"DY 4461", "Jönköping", "A15", "14:25", "On time"},
                                       {"SK 2034", "Luleå", "E11", "14:50", "On time"},
                                       {"TP 1351", "Brasília", "G5", "15:15", "Gate closed"}};
        Style darkMonoZebra{false, true};
        darkMonoZebra.family = QStringLiteral("DejaVu Sans Mono");
        darkMonoZebra.zebra = true;
        QTest::newRow("doubted cells: times on a dark zebra board") << drawTable(board, darkMonoZebra) << plainCells(board);
        const QList<QStringList> departures{{"Flight", "Gate", "Time", "Status"},
                                            {"LX 1322", "G8", "08:10", "Cancelled"},
                                            {"FR 8265", "B5", "08:25", "Gate closed"},
                                            {"U2 4413", "A11", "08:50", "On time"},
                                            {"W6 2291", "C2", "09:15", "Boarding"},
                                            {"TP 1027", "D17", "09:30", "On time"},
                                            {"AY 1421", "E6", "09:55", "Delayed"},
                                            {"OS 243", "A7", "10:35", "On time"},
                                            {"LO 282", "C14", "11:00", "Boarding"}};
        Style darkHeader{false, true};
        darkHeader.family = QStringLiteral("Liberation Sans");
        darkHeader.headerRule = true;
        QTest::newRow("doubted cells: a gate's letter and digit") << drawTable(departures, darkHeader) << plainCells(departures);
        // The accents the ink shows: a ring joined to its A (read as "A"),
        // and the small body of an î (read as "Î").
        const QList<QStringList> nordic{{"City", "Country", "Code"},
                                        {"Århus", "Denmark", "AAR"},
                                        {"Luleå", "Sweden", "LLA"},
                                        {"Nîmes", "France", "FNI"},
                                        {"Umeå", "Sweden", "UME"},
                                        {"Ålesund", "Norway", "AES"},
                                        {"Brasília", "Brazil", "BSB"}};
        const QList<std::pair<const char *, Style>> accentStyles{
            {"a ring joined to its A, dark serif", styled(QStringLiteral("Liberation Serif"), 13, true, Rules::underHeader)},
            {"a small \u00ee, monospaced", styled(QStringLiteral("DejaVu Sans Mono"), 14, false, Rules::grid)},
            {"a small \u00ee, dark monospaced zebra", styled(QStringLiteral("DejaVu Sans Mono"), 14, true, Rules::zebra)},
            {"a small \u00ee, ruled", styled(QStringLiteral("DejaVu Sans"), 14, false, Rules::grid)},
        };
        inStyles("accents in the ink", nordic, accentStyles);
        // Small type draws an acute and a dot, a circumflex and a bar, a
        // pixel or two apart: the lean and the opening of the ink tell them.
        const QList<QStringList> marked{{"City", "Country"},   {"Reykjavík", "Iceland"}, {"Poznań", "Poland"},
                                        {"Nîmes", "France"}, {"Brasília", "Brazil"},   {"Bogotá", "Colombia"},
                                        {"Córdoba", "Spain"}};
        const QList<std::pair<const char *, Style>> markStyles{
            {"monospaced, 12 px", styled(QStringLiteral("Liberation Mono"), 12, false, Rules::betweenRows)},
            {"dark monospaced, 13 px", styled(QStringLiteral("Liberation Mono"), 13, true, Rules::underHeader)},
            {"sans-serif, 12 px", styled(QStringLiteral("Nimbus Sans"), 12, false, Rules::underHeader)},
            {"monospaced zebra, 13 px", styled(QStringLiteral("Nimbus Mono PS"), 13, false, Rules::zebra)},
        };
        inStyles("the shape of an accent", marked, markStyles);
        // Many fonts draw a small l higher than capitals and figures: the
        // height of a stroke tells "lm" and "lx" from "Im" and "1x".
        const QList<QStringList> units{{"Unit", "Symbol", "Quantity", "Factor"},
                                       {"lumen", "lm", "luminous flux", "1"},
                                       {"lux", "lx", "illuminance", "1"},
                                       {"kilojoule", "kJ", "energy", "1e3"},
                                       {"becquerel", "Bq", "activity", "1"},
                                       {"millivolt", "mV", "voltage", "1e-3"},
                                       {"candela", "cd", "luminous intensity", "1"}};
        const QList<std::pair<const char *, Style>> unitStyles{
            {"dark, rule under the header", styled(QStringLiteral("DejaVu Sans"), 13, true, Rules::underHeader)},
            {"dark zebra", styled(QStringLiteral("DejaVu Sans"), 14, true, Rules::zebra)},
            {"monospaced", styled(QStringLiteral("DejaVu Sans Mono"), 14, false, Rules::grid)},
            {"monospaced, 13 px", styled(QStringLiteral("DejaVu Sans Mono"), 13, false, Rules::underHeader)},
        };
        inStyles("a stroke's height", units, unitStyles);
        // An F whose foot has a serif, read as an E.
        const QList<QStringList> farads{{"Unit", "Symbol", "Factor"},   {"picofarad", "pF", "1e-12"},
                                        {"kilojoule", "kJ", "1e3"},     {"becquerel", "Bq", "1"},
                                        {"megawatt", "MW", "1e6"},      {"millivolt", "mV", "1e-3"}};
        const QList<std::pair<const char *, Style>> faradStyles{
            {"monospaced 16 px, rules between rows", styled(QStringLiteral("Nimbus Mono PS"), 16, false, Rules::betweenRows)},
            {"monospaced 16 px, a rule under the header", styled(QStringLiteral("Nimbus Mono PS"), 16, false, Rules::underHeader)},
            {"monospaced 16 px, dark zebra", styled(QStringLiteral("Nimbus Mono PS"), 16, true, Rules::zebra)},
        };
        inStyles("an F read as an E", farads, faradStyles);
        // A capital I is one upright stroke in sans-serif fonts, as a small
        // l is: at the start of a name or symbol, among names and symbols
        // that begin with capitals, it was read as an l.
        const QList<QStringList> elements{{"No.", "Symbol", "Name"}, {"47", "Ag", "Silver"},  {"52", "Te", "Tellurium"},
                                          {"53", "I", "Iodine"},      {"54", "Xe", "Xenon"},   {"55", "Cs", "Caesium"},
                                          {"79", "Au", "Gold"}};
        const QList<std::pair<const char *, Style>> strokeStyles{
            {"rules between rows", styled(QStringLiteral("DejaVu Sans"), 14, false, Rules::betweenRows)},
            {"dark zebra, 12 px", styled(QStringLiteral("DejaVu Sans"), 12, true, Rules::zebra)},
            {"rules between rows, 15 px", styled(QStringLiteral("Liberation Sans"), 15, false, Rules::betweenRows)},
        };
        inStyles("an I is a stroke", elements, strokeStyles);
        {
            QImage prose(520, 110, QImage::Format_RGB32);
            prose.fill(Qt::white);
            QPainter painter(&prose);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(14);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRect(10, 10, 500, 90), Qt::TextWordWrap,
                             QStringLiteral("The quick brown fox jumps over the lazy dog. It was a bright cold day "
                                            "in April, and the clocks were striking thirteen."));
            painter.end();
            QTest::newRow("prose is no table") << prose << ScrivoTable{};
        }
        {
            QImage blank(300, 200, QImage::Format_RGB32);
            blank.fill(Qt::white);
            QTest::newRow("blank") << blank << ScrivoTable{};
        }
    }

    // Noise across a whole screen is refused, and the engine is free again.
    void noiseIsRefused()
    {
        QImage noise(1920, 1080, QImage::Format_RGB32);
        quint32 state = 12345;
        for (int y = 0; y < noise.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = qRgb(state >> 24, (state >> 16) & 0xff, (state >> 8) & 0xff);
            }
        }
        std::optional<TableCaptureService::Outcome> outcome;
        TableCaptureService::shared().captureTable(noise, [&](const TableCaptureService::Outcome &o) { outcome = o; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);
        QVERIFY(std::holds_alternative<TableCaptureError>(*outcome));
        QCOMPARE(std::get<TableCaptureError>(*outcome).errorCase(), TableCaptureError::noTableDetected);
        QVERIFY(VisionEngine::isFree());
    }

    // Out of time, the real engine reads no further: no table, no fallback,
    // and the engine is free again. A budget of nothing runs out before the
    // first word on any machine.
    void outOfTimeReadsNoFurther()
    {
        const LogRecorder log({QStringLiteral("com.halvern.scrivo.TableRecognition")});
        TableCaptureService service(TableCaptureService::defaultEngine(), std::chrono::milliseconds(0));
        std::optional<TableCaptureService::Outcome> outcome;
        service.captureTable(drawTable(kCities, {}), [&](const TableCaptureService::Outcome &o) { outcome = o; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);
        QVERIFY(std::holds_alternative<TableCaptureError>(*outcome));
        QCOMPARE(std::get<TableCaptureError>(*outcome).errorCase(), TableCaptureError::noTableDetected);
        QVERIFY(!log.messages().contains(QStringLiteral("Starting fast table text fallback")));
        QVERIFY(VisionEngine::isFree());
    }

    void recognisesDrawnTables()
    {
        QFETCH(QImage, image);
        QFETCH(ScrivoTable, expected);

        std::optional<TableCaptureService::Outcome> outcome;
        TableCaptureService::shared().captureTable(image, [&](const TableCaptureService::Outcome &o) { outcome = o; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);
        if (expected.rows.isEmpty()) {
            QVERIFY(std::holds_alternative<TableCaptureError>(*outcome));
            QCOMPARE(std::get<TableCaptureError>(*outcome).errorCase(), TableCaptureError::noTableDetected);
            return;
        }
        if (const auto *error = std::get_if<TableCaptureError>(&*outcome))
            QFAIL(qPrintable(error->message()));
        const ScrivoTable &table = std::get<ScrivoTable>(*outcome);
        if (!(table == expected)) {
            qWarning().noquote() << "got" << QString::fromUtf8(table.encode());
            qWarning().noquote() << "expected" << QString::fromUtf8(expected.encode());
        }
        QCOMPARE(table, expected);
    }
};

SCRIVO_TEST_MAIN(TableRecognitionTest)
#include "tst_tablerecognition.moc"
