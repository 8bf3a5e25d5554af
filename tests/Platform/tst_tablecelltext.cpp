#include "Platform/Vision/TableCellText.h"

#include "TestEnvironment.h"

#include <QtTest>

using Words = QList<TableCellText::Word>;
using Boxes = QList<QRect>;
using Columns = QList<QStringList>;
Q_DECLARE_METATYPE(Words)
Q_DECLARE_METATYPE(Boxes)
Q_DECLARE_METATYPE(Columns)

// How the words read in a cell are put together.
class TableCellTextTest : public QObject
{
    Q_OBJECT

private slots:
    void joined_data()
    {
        QTest::addColumn<Words>("words");
        QTest::addColumn<Boxes>("ink");
        QTest::addColumn<QString>("text");
        // Capitals 10 px high: a word space is 6 px or more.
        QTest::newRow("a space the engine dropped, where the ink has a gap")
            << Words{{"35KB", QRect(0, 0, 40, 10)}} << Boxes{QRect(0, 0, 14, 10), QRect(22, 0, 18, 10)} << "35 KB";
        QTest::newRow("no space inside a run of ink with narrow gaps")
            << Words{{"time", QRect(0, 0, 30, 10)}} << Boxes{QRect(0, 0, 6, 10), QRect(10, 0, 20, 10)} << "time";
        QTest::newRow("a space the engine added after punctuation")
            << Words{{"photo.", QRect(0, 0, 30, 10)}, {"jpeg", QRect(32, 0, 20, 10)}}
            << Boxes{QRect(0, 0, 52, 10)} << "photo.jpeg";
        QTest::newRow("two words over two runs of ink")
            << Words{{"On", QRect(0, 0, 14, 10)}, {"time", QRect(22, 0, 20, 10)}}
            << Boxes{QRect(0, 0, 14, 10), QRect(22, 0, 20, 10)} << "On time";
    }

    void joined()
    {
        QFETCH(Words, words);
        QFETCH(Boxes, ink);
        QFETCH(QString, text);
        QCOMPARE(TableCellText::joined(words, ink, 6), text);
    }

    void withNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exponent") << "le-3" << "1e-3";
        QTest::newRow("zero") << "4O96" << "4096";
        QTest::newRow("a code without digits stays") << "IO" << "IO";
        QTest::newRow("a word with a digit stays") << "Ill2x" << "Ill2x";
        QTest::newRow("tokens one by one") << "lO5 KB" << "105 KB";
    }

    void withNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TableCellText::withNumbers(text), expected);
    }

    void harmonizeColumns_data()
    {
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<Columns>("expected");
        QTest::newRow("capital codes") << Columns{{"Code", "CC", "SO", "10", "Cw", "OM"}}
                                       << Columns{{"Code", "CC", "SO", "IO", "CW", "OM"}};
        QTest::newRow("gates: a letter and digits") << Columns{{"Gate", "B12", "c8", "Ell", "A3", "D4"}}
                                                    << Columns{{"Gate", "B12", "C8", "E11", "A3", "D4"}};
        QTest::newRow("symbols keep their own lengths") << Columns{{"Symbol", "H", "B", "C", "He", "N"}}
                                                        << Columns{{"Symbol", "H", "B", "C", "He", "N"}};
        QTest::newRow("no clear majority, nothing changes") << Columns{{"Kind", "CSS", "css", "JSON", "Markdown"}}
                                                            << Columns{{"Kind", "CSS", "css", "JSON", "Markdown"}};
        QTest::newRow("words are left alone") << Columns{{"City", "Paris", "Oslo", "lima", "Rome"}}
                                              << Columns{{"City", "Paris", "Oslo", "lima", "Rome"}};
    }

    void harmonizeColumns()
    {
        QFETCH(Columns, columns);
        QFETCH(Columns, expected);
        TableCellText::harmonizeColumns(columns);
        QCOMPARE(columns, expected);
    }
};

SCRIVO_TEST_MAIN(TableCellTextTest)
#include "tst_tablecelltext.moc"
