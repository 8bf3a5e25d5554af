// The reading order of text lines, on layouts described line by line.

#include "TestEnvironment.h"

#include "Platform/Vision/TextReadingOrder.h"

namespace {

// One line of a layout: its name, its box on a grid of 10 px per column
// unit and 20 px per row, and the block the layout pass put it in.
struct Drawn {
    QString name;
    double left;
    double row;
    double width;
    int block;
};

QList<TextReadingOrder::Line> linesOf(const QList<Drawn> &layout)
{
    QList<TextReadingOrder::Line> lines;
    for (const Drawn &d : layout)
        lines.append({QRectF(d.left * 10, d.row * 20, d.width * 10, 16), d.block});
    return lines;
}

}

Q_DECLARE_METATYPE(QList<Drawn>)

class TestTextReadingOrder : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<QList<Drawn>>("layout");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one column")
            << QList<Drawn>{{"c", 0, 2, 40, 0}, {"a", 0, 0, 40, 0}, {"d", 0, 3, 22, 0}, {"b", 0, 1, 38, 0}}
            << QStringList{"a", "b", "c", "d"};

        // The layout pass found a short line of the paragraph apart, in a block of its own.
        QTest::newRow("a line set apart inside a paragraph")
            << QList<Drawn>{{"p1", 0, 0, 40, 0}, {"p2", 0, 1, 40, 0}, {"p4", 0, 3, 40, 0}, {"p3", 4, 2, 12, 1}}
            << QStringList{"p1", "p2", "p3", "p4"};

        QTest::newRow("heading, two columns, footer")
            << QList<Drawn>{{"r1", 25, 2, 20, 2}, {"r2", 25, 3, 20, 2}, {"r3", 25, 4, 14, 2},
                            {"l1", 0, 2, 20, 1}, {"l2", 0, 3, 20, 1}, {"l3", 0, 4, 20, 1}, {"l4", 0, 5, 9, 1},
                            {"title", 0, 0, 30, 0}, {"footer", 0, 7, 45, 3}}
            << QStringList{"title", "l1", "l2", "l3", "l4", "r1", "r2", "r3", "footer"};

        // Each column in paragraphs; the left column runs on below the end of the right one.
        QTest::newRow("columns in paragraphs of their own")
            << QList<Drawn>{{"l1", 0, 0, 20, 0}, {"l2", 0, 1, 20, 0}, {"l3", 0, 3, 20, 1}, {"l4", 0, 4, 20, 1},
                            {"l5", 0, 6, 20, 2}, {"l6", 0, 7, 20, 2},
                            {"r1", 25, 0, 20, 3}, {"r2", 25, 1, 20, 3}, {"r3", 25, 3, 20, 4}}
            << QStringList{"l1", "l2", "l3", "l4", "l5", "l6", "r1", "r2", "r3"};

        QTest::newRow("two bands of columns with a paragraph across between them")
            << QList<Drawn>{{"a1", 0, 0, 20, 0}, {"a2", 0, 1, 20, 0}, {"b1", 25, 0, 20, 1}, {"b2", 25, 1, 20, 1},
                            {"wide", 0, 3, 45, 2},
                            {"c1", 0, 5, 20, 3}, {"c2", 0, 6, 20, 3}, {"d1", 25, 5, 20, 4}, {"d2", 25, 6, 20, 4}}
            << QStringList{"a1", "a2", "b1", "b2", "wide", "c1", "c2", "d1", "d2"};

        // Indented code in blocks of its own: a short line further left
        // below a deeper one is not a column of its own.
        QTest::newRow("indented code")
            << QList<Drawn>{{"def", 0, 0, 30, 0}, {"if", 4, 1, 20, 1}, {"body", 8, 2, 30, 2},
                            {"else", 4, 3, 5, 3}, {"other", 8, 4, 25, 4}, {"return", 4, 5, 12, 5}}
            << QStringList{"def", "if", "body", "else", "other", "return"};

        QTest::newRow("pieces of one row in one block")
            << QList<Drawn>{{"total", 0, 1, 8, 0}, {"amount", 30, 1, 6, 0}, {"name", 0, 0, 8, 0}, {"value", 30, 0, 10, 0}}
            << QStringList{"name", "value", "total", "amount"};

        QTest::newRow("three columns")
            << QList<Drawn>{{"c1", 50, 0, 20, 2}, {"b1", 25, 0, 20, 1}, {"a1", 0, 0, 20, 0},
                            {"c2", 50, 1, 20, 2}, {"b2", 25, 1, 20, 1}, {"a2", 0, 1, 20, 0}}
            << QStringList{"a1", "a2", "b1", "b2", "c1", "c2"};

        QTest::newRow("nothing") << QList<Drawn>{} << QStringList{};
    }
    void order()
    {
        QFETCH(QList<Drawn>, layout);
        QFETCH(QStringList, expected);
        QStringList names;
        for (int i : TextReadingOrder::order(linesOf(layout)))
            names.append(layout.at(i).name);
        QCOMPARE(names, expected);

        // The order is the image's, not the order the lines came in.
        QList<Drawn> reversed(layout.rbegin(), layout.rend());
        names.clear();
        for (int i : TextReadingOrder::order(linesOf(reversed)))
            names.append(reversed.at(i).name);
        QCOMPARE(names, expected);
    }
};

SCRIVO_TEST_MAIN(TestTextReadingOrder)
#include "tst_TextReadingOrder.moc"
