// Mending the columns of a layout pass, on layouts described piece by piece.

#include "TestEnvironment.h"

#include "Platform/Vision/TextColumnFinder.h"

namespace {

// One line: its row (20 px apart, 16 px high) and its pieces as spans of
// 10 px columns, [from, to).
struct Row {
    double row;
    QList<QPair<int, int>> pieces;
    int block = 0;
};

QList<TextRecognizer::LayoutLine> linesOf(const QList<Row> &rows)
{
    QList<TextRecognizer::LayoutLine> lines;
    for (const Row &r : rows) {
        TextRecognizer::LayoutLine line;
        const int top = int(r.row * 20);
        for (const auto &[from, to] : r.pieces) {
            const QRect piece(QPoint(from * 10, top), QPoint(to * 10 - 1, top + 15));
            line.pieces.append(piece);
            line.box = line.box.isNull() ? piece : line.box.united(piece);
        }
        line.block = r.block;
        lines.append(line);
    }
    return lines;
}

// Each line as "row:from-to+from-to", the lines of one block together, blocks
// in the order of their first line.
QStringList described(const QList<TextRecognizer::LayoutLine> &lines)
{
    QList<int> blocks;
    for (const auto &line : lines) {
        if (!blocks.contains(line.block))
            blocks.append(line.block);
    }
    QStringList result;
    for (int block : blocks) {
        QStringList members;
        for (const auto &line : lines) {
            if (line.block != block)
                continue;
            QStringList pieces;
            for (const QRect &piece : line.pieces)
                pieces.append(QStringLiteral("%1-%2").arg(piece.left() / 10).arg((piece.right() + 1) / 10));
            members.append(QStringLiteral("%1:%2").arg(line.box.top() / 20.0).arg(pieces.join(QLatin1Char('+'))));
        }
        members.sort();
        result.append(members.join(QLatin1Char(' ')));
    }
    return result;
}

}

Q_DECLARE_METATYPE(QList<Row>)

class TestTextColumnFinder : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QList<Row>>("layout");
        QTest::addColumn<QStringList>("blocks");

        // Rows read across a gutter four columns wide: cut into two columns.
        QTest::newRow("two columns of prose read as rows")
            << QList<Row>{{0, {{0, 30}}}, {2, {{0, 26}, {30, 56}}}, {3, {{0, 25}, {30, 55}}}, {4, {{0, 26}, {30, 54}}},
                          {5, {{0, 24}, {30, 56}}}, {6, {{0, 12}, {30, 48}}}}
            << QStringList{"0:0-30", "2:0-26 3:0-25 4:0-26 5:0-24 6:0-12", "2:30-56 3:30-55 4:30-54 5:30-56 6:30-48"};

        // The right column's rows sit half a row lower than the left's.
        QTest::newRow("columns whose rows do not line up")
            << QList<Row>{{0, {{0, 26}}}, {0.5, {{30, 56}}}, {1, {{0, 25}}}, {1.5, {{30, 55}}}, {2, {{0, 26}}},
                          {2.5, {{30, 54}}}, {3, {{0, 20}}}, {3.5, {{30, 50}}}}
            << QStringList{"0:0-26 1:0-25 2:0-26 3:0-20", "0.5:30-56 1.5:30-55 2.5:30-54 3.5:30-50"};

        // Comments aligned right of code of every length: rows stay rows.
        QTest::newRow("code with aligned comments")
            << QList<Row>{{0, {{0, 8}, {30, 45}}}, {1, {{4, 22}, {30, 40}}}, {2, {{4, 12}, {30, 48}}},
                          {3, {{0, 26}, {30, 42}}}}
            << QStringList{"0:0-8+30-45 1:4-22+30-40 2:4-12+30-48 3:0-26+30-42"};

        QTest::newRow("a table of short values")
            << QList<Row>{{0, {{0, 4}, {20, 26}, {40, 43}}}, {1, {{0, 9}, {20, 24}, {40, 44}}},
                          {2, {{0, 6}, {20, 27}, {40, 42}}}}
            << QStringList{"0:0-4+20-26+40-43 1:0-9+20-24+40-44 2:0-6+20-27+40-42"};

        // Two rows side by side are not yet columns.
        QTest::newRow("too few rows")
            << QList<Row>{{0, {{0, 26}, {30, 56}}}, {1, {{0, 25}, {30, 55}}}}
            << QStringList{"0:0-26+30-56 1:0-25+30-55"};

        // The layout pass set the numbers of a list apart, a word space from their text.
        QTest::newRow("numbers of a list set apart")
            << QList<Row>{{0, {{0, 2}}, 1}, {1, {{0, 2}}, 1}, {2, {{0, 2}}, 1},
                          {0, {{3, 40}}, 2}, {1, {{3, 36}}, 2}, {2, {{3, 38}}, 2}}
            << QStringList{"0:0-40 1:0-36 2:0-38"};

        QTest::newRow("nothing") << QList<Row>{} << QStringList{};
    }
    void split()
    {
        QFETCH(QList<Row>, layout);
        QFETCH(QStringList, blocks);
        QCOMPARE(described(TextColumnFinder::split(linesOf(layout))), blocks);
    }
};

SCRIVO_TEST_MAIN(TestTextColumnFinder)
#include "tst_TextColumnFinder.moc"
