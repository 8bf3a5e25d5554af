/*
 * Checks how tableFromTextObservations turns loose pieces of text with boxes into rows of cells,
 * using positions written by hand, so no image has to be recognised. Each data row pairs a list of
 * observations with the texts expected back, and an empty expectation stands for the
 * noTableDetected error. Two runs share a row when their vertical centres are within 0.65 times
 * the median height, or 0.008 if that is larger, so changing a height in a case can change its
 * rows.
 */
#include "Capture/TableCaptureService.h"

#include "TestEnvironment.h"

#include <QtTest>

using Observations = QList<RecognizedTextObservation>;
using Rows = QList<QStringList>;
Q_DECLARE_METATYPE(Observations)
Q_DECLARE_METATYPE(Rows)

namespace {
// x and y give the lower left corner, since y grows upwards here, and the vertical centre is y +
// height / 2. Boxes of one height can be compared by y alone; the median case mixes heights, so it
// subtracts half of each: 0.8 - 0.005 with height 0.01 puts the centre at 0.8.
RecognizedTextObservation run(const QString &text, double x, double y, double height = 0.03, double width = 0.2)
{
    return {text, QRectF(x, y, width, height)};
}
RecognizedTextObservation noCandidate(double x, double y)
{
    return {std::nullopt, QRectF(x, y, 0.2, 0.03)};
}
// A grid of runs: row r, column c at x = 0.1 + 0.3 c, rows going down from y.
Observations grid(int rows, int columns, double top = 0.7)
{
    Observations result;
    // Rows are 0.1 apart and 0.03 high, well past the tolerance of 0.65 x 0.03 = 0.0195, so they
    // stay separate. Three columns fit the unit square; a fourth would start at 1.0.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            result.append(run(QStringLiteral("r%1c%2").arg(r).arg(c), 0.1 + 0.3 * c, top - 0.1 * r));
    }
    return result;
}
// Builds its texts with the same pattern as grid(); change both together or the comparison fails.
Rows gridRows(int rows, int columns)
{
    Rows result;
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(QStringLiteral("r%1c%2").arg(r).arg(c));
        result.append(row);
    }
    return result;
}
}

// The grid that the fast-text fallback builds from text runs in normalised
// coordinates (origin bottom-left).
class TableFromTextLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<Observations>("observations");
        QTest::addColumn<Rows>("expected");   // empty: no table detected

        QTest::newRow("no observations") << Observations{} << Rows{};
        QTest::newRow("one line of several words") << Observations{run("Name Port Protocol", 0.1, 0.5, 0.03, 0.8)}
                                                   << Rows{};
        // The four boxes lie two by two, so their layout alone would pass for a table; the missing
        // text is what rules it out.
        QTest::newRow("only blank text and no candidates")
            << Observations{run("   ", 0.1, 0.5), run("\n\t", 0.5, 0.5), noCandidate(0.1, 0.2), noCandidate(0.5, 0.2)}
            << Rows{};
        // The input runs from bottom right to top left, so keeping its order would fail: larger y
        // comes first, then smaller x.
        QTest::newRow("two lines of two, top first, left to right")
            << Observations{run("d", 0.6, 0.2), run("c", 0.1, 0.2), run("b", 0.6, 0.6), run("a", 0.1, 0.6)}
            << Rows{{"a", "b"}, {"c", "d"}};
        {
            Observations o{run("Services", 0.1, 0.85, 0.03, 0.6)};
            o.append(grid(3, 3));
            QTest::newRow("title line above a 3x3 grid is dropped") << o << gridRows(3, 3);
        }
        QTest::newRow("a single row of cells is no table") << grid(1, 3) << Rows{};
        QTest::newRow("ragged rows keep their lengths")
            << Observations{run("a", 0.1, 0.6), run("b", 0.4, 0.6), run("c", 0.7, 0.6), run("d", 0.1, 0.3),
                            run("e", 0.4, 0.3)}
            << Rows{{"a", "b", "c"}, {"d", "e"}};
        QTest::newRow("blank runs skipped, spaces around text kept")
            << Observations{run(" lead", 0.1, 0.6), run("  ", 0.3, 0.6), run("tail ", 0.6, 0.6), run("x", 0.1, 0.3),
                            noCandidate(0.3, 0.3), run("y", 0.6, 0.3)}
            << Rows{{" lead", "tail "}, {"x", "y"}};

        // Heights 0.01: 0.65 x 0.01 = 0.0065 is below the floor, so the
        // tolerance is 0.008 and centres 0.0075 apart share a row.
        QTest::newRow("tolerance floor of 0.008")
            << Observations{run("a", 0.1, 0.6, 0.01), run("b", 0.5, 0.6 - 0.0075, 0.01), run("c", 0.1, 0.3, 0.01),
                            run("d", 0.5, 0.3, 0.01)}
            << Rows{{"a", "b"}, {"c", "d"}};
        // Heights 0.05: tolerance 0.0325.
        QTest::newRow("centres exactly the tolerance apart share a row")
            << Observations{run("a1", 0.1, 0.5, 0.05), run("a2", 0.5, 0.5, 0.05), run("b1", 0.3, 0.5 - 0.65 * 0.05, 0.05),
                            run("b2", 0.7, 0.5 - 0.65 * 0.05, 0.05), run("c1", 0.1, 0.2, 0.05), run("c2", 0.5, 0.2, 0.05)}
            << Rows{{"a1", "b1", "a2", "b2"}, {"c1", "c2"}};
        // The gap is 0.0335 against a tolerance of 0.0325. The b runs lie between the a runs in x,
        // so a wrong merge would show up as a1, b1, a2, b2.
        QTest::newRow("centres slightly more apart make two rows")
            << Observations{run("a1", 0.1, 0.5, 0.05), run("a2", 0.5, 0.5, 0.05),
                            run("b1", 0.3, 0.5 - 0.65 * 0.05 - 0.001, 0.05),
                            run("b2", 0.7, 0.5 - 0.65 * 0.05 - 0.001, 0.05), run("c1", 0.1, 0.2, 0.05),
                            run("c2", 0.5, 0.2, 0.05)}
            << Rows{{"a1", "a2"}, {"b1", "b2"}, {"c1", "c2"}};
        // Heights 0.01, 0.02, 0.03, 0.04: the median is the upper middle,
        // 0.03, so the tolerance is 0.0195 (0.013 with the lower middle).
        QTest::newRow("median of an even count is the upper middle")
            << Observations{run("a", 0.1, 0.8 - 0.005, 0.01), run("b", 0.5, 0.781 - 0.01, 0.02),
                            run("c", 0.1, 0.4 - 0.015, 0.03), run("d", 0.5, 0.4 - 0.02, 0.04)}
            << Rows{{"a", "b"}, {"c", "d"}};
    }

    void rows()
    {
        QFETCH(Observations, observations);
        QFETCH(Rows, expected);

        const TableCaptureService::StageOutcome outcome = TableCaptureService::tableFromTextObservations(observations);
        // Return here, because std::get for a table would throw on an outcome that holds an error.
        if (expected.isEmpty()) {
            QVERIFY(std::holds_alternative<TableCaptureError>(outcome));
            QCOMPARE(std::get<TableCaptureError>(outcome).errorCase(), TableCaptureError::noTableDetected);
            return;
        }
        QVERIFY(std::holds_alternative<ScrivoTable>(outcome));
        Rows got;
        for (const QList<ScrivoTableCell> &row : std::get<ScrivoTable>(outcome).rows) {
            QStringList texts;
            for (const ScrivoTableCell &cell : row) {
                // Spans are checked cell by cell because the comparison at the end sees only the
                // texts.
                QCOMPARE(cell.rowSpan, 1);
                QCOMPARE(cell.columnSpan, 1);
                texts.append(cell.text);
            }
            got.append(texts);
        }
        QCOMPARE(got, expected);
    }
};

SCRIVO_TEST_MAIN(TableFromTextLinesTest)
#include "tst_tablefromtextlines.moc"
