#include "Platform/Vision/TableCellText.h"

#include "TestEnvironment.h"

#include <QtTest>

using Line = TableCellText::Line;
using Columns = QList<QStringList>;
using Spans = QList<QPair<int, int>>;
Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(Columns)

namespace {
TableCellText::Symbol symbol(const QString &text, int left, int word, float confidence = 99,
                             QList<QPair<QString, float>> alternatives = {})
{
    return {text, QRect(left, 0, 6, 10), word, confidence, std::move(alternatives)};
}

// Moves a glyph's top, its ink the same height across it.
void setTop(TableCellText::Glyph &glyph, int top)
{
    glyph.box.setTop(top);
    glyph.rightTop = top;
}

// Characters with their engine words, the left edges of their glyphs (each
// 6 px wide, capitals and figures 10 px high, small letters 7, on one
// baseline), and the runs of ink, as left and right edges.
Line line(const QList<QPair<QString, int>> &characters, const QList<int> &lefts, const QList<QPair<int, int>> &runs)
{
    Line result;
    for (int i = 0; i < characters.size(); ++i) {
        const QString &text = characters[i].first;
        result.symbols.append(symbol(text, lefts[i], characters[i].second));
        const bool small = text[0].isLower() && !QStringLiteral("bdfhklt").contains(text[0]);
        const int top = text == QLatin1String(".") ? 8 : small ? 3 : 0;
        result.glyphs.append({QRect(QPoint(lefts[i], top), QPoint(lefts[i] + 5, 9)), top});
    }
    for (const auto &[left, right] : runs)
        result.inkWords.append(QRect(QPoint(left, 0), QPoint(right, 9)));
    return result;
}
}

// How the words read in a cell are put together.
class TableCellTextTest : public QObject
{
    Q_OBJECT

private slots:
    // Capitals stand 9 px above the baseline, small letters 6: a word space
    // in a proportional font is a blank of 4 px or more.
    void text_data()
    {
        QTest::addColumn<Line>("line");
        QTest::addColumn<QString>("text");

        QTest::newRow("a space the engine dropped, where the ink has a word space")
            << line({{"3", 0}, {"5", 0}, {"K", 0}, {"B", 0}}, {0, 8, 22, 30}, {{0, 13}, {22, 35}}) << "35 KB";
        QTest::newRow("no space inside a run of ink")
            << line({{"t", 0}, {"i", 0}, {"m", 0}, {"e", 0}}, {0, 8, 16, 24}, {{0, 29}}) << "time";
        QTest::newRow("a space the engine added after punctuation")
            << line({{"a", 0}, {".", 0}, {"c", 1}, {"s", 1}, {"v", 1}}, {0, 8, 16, 24, 32}, {{0, 37}}) << "a.csv";
        QTest::newRow("two words over two runs of ink")
            << line({{"O", 0}, {"n", 0}, {"t", 1}, {"o", 1}}, {0, 8, 22, 30}, {{0, 13}, {22, 35}}) << "On to";
        {
            // The engine read the G twice, as G and as 6, each the other's look-alike.
            Line doubled = line({{"G", 0}, {"5", 0}}, {0, 8}, {{0, 13}});
            doubled.symbols.insert(1, symbol("6", 2, 0, 96, {{"G", 78}}));
            doubled.symbols[0].confidence = 98;
            doubled.symbols[0].alternatives = {{"6", 75}};
            QTest::newRow("a glyph read twice is read once") << doubled << "G5";
        }
        {
            Line capital = line({{"c", 0}, {"1", 0}, {"9", 0}}, {0, 8, 16}, {{0, 21}});
            setTop(capital.glyphs[0], 0);
            capital.symbols[0].alternatives = {{"C", 59}};
            QTest::newRow("a capital the engine doubted, as tall as capitals") << capital << "C19";
            capital.symbols[0].alternatives.clear();
            QTest::newRow("an undoubted small letter exactly as tall as capitals") << capital << "C19";
            setTop(capital.glyphs[0], 1);
            QTest::newRow("an undoubted small letter a pixel short of capitals, two above small letters")
                << capital << "C19";
            capital.symbols[0].box.moveLeft(-6);
            QTest::newRow("the engine's own reading where the height is not clear for a glyph it placed elsewhere")
                << capital << "c19";
            Line undoubted = line({{"S", 0}, {"m", 0}}, {0, 8}, {{0, 13}});
            setTop(undoubted.glyphs[0], 3);
            QTest::newRow("an undoubted capital exactly as tall as small letters") << undoubted << "sm";
            Line wide = line({{"w", 0}}, {0}, {{0, 12}});
            wide.glyphs[0].box.setRight(12);
            setTop(wide.glyphs[0], 0);
            QTest::newRow("a capital W, wider than other letters, as tall as capitals") << wide << "W";
        }
        {
            // A figure one has a flag: a bare stroke is a letter.
            Line stroke = line({{"1", 0}, {"O", 0}}, {2, 8}, {{2, 13}});
            stroke.glyphs[0].box.setWidth(2);
            stroke.symbols[0].alternatives = {{"I", 40}};
            QTest::newRow("a one drawn as a bare stroke, the engine weighing I") << stroke << "IO";
            Line one = line({{"1", 0}, {"0", 0}}, {0, 8}, {{0, 13}});
            one.symbols[0].alternatives = {{"I", 40}};
            QTest::newRow("a one with its flag stays a one") << one << "10";
            Line small = line({{"C", 0}, {"m", 0}}, {0, 8}, {{0, 13}});
            setTop(small.glyphs[0], 3);
            small.symbols[0].alternatives = {{"c", 40}};
            QTest::newRow("a small letter the engine doubted, as tall as small letters") << small << "cm";
        }
        {
            // A small a has no ascender: as tall as the capitals, it is the d the engine listed.
            Line tall = line({{"C", 0}, {"a", 0}}, {0, 8}, {{0, 13}});
            setTop(tall.glyphs[1], 0);
            tall.symbols[1].alternatives = {{"d", 0}};
            QTest::newRow("a small a as tall as capitals, the engine listing d") << tall << "Cd";
            Line small = line({{"C", 0}, {"a", 0}}, {0, 8}, {{0, 13}});
            small.symbols[1].alternatives = {{"d", 0}};
            QTest::newRow("a small a as tall as small letters") << small << "Ca";
        }
        {
            // Figures stand on the line; a Q's tail reaches below it.
            Line tail = line({{"0", 0}, {"3", 0}, {"S", 1}, {"u", 1}, {"m", 1}}, {0, 8, 22, 30, 38}, {{0, 13}, {22, 43}});
            tail.glyphs[0].box.setBottom(12);
            tail.symbols[0].alternatives = {{"Q", 0}};
            QTest::newRow("a zero with a tail below the line is a Q") << tail << "Q3 Sum";
            Line zero = line({{"0", 0}, {"3", 0}, {"S", 1}, {"u", 1}, {"m", 1}}, {0, 8, 22, 30, 38}, {{0, 13}, {22, 43}});
            zero.symbols[0].alternatives = {{"Q", 0}};
            QTest::newRow("a zero on the line stays") << zero << "03 Sum";
        }
        {
            // A tall stroke joined on the left of a v ("lv" in one blob) raises the glyph's top, not its right part.
            Line joined = line({{"a", 0}, {"v", 0}}, {0, 8}, {{0, 13}});
            setTop(joined.glyphs[1], 0);
            QTest::newRow("a glyph as tall as capitals on both sides") << joined << "aV";
            joined.glyphs[1].rightTop = 3;
            QTest::newRow("a glyph as tall as capitals but for its right part") << joined << "av";
        }
        {
            // An i's dot stands apart over its stroke, as high as small letters.
            Line dotted = line({{"K", 0}, {"I", 0}, {"B", 0}}, {0, 8, 16}, {{0, 21}});
            dotted.glyphs[1].box = QRect(QPoint(9, 3), QPoint(10, 9));
            dotted.glyphs[1].rightTop = 3;
            dotted.glyphs.append({QRect(QPoint(9, 0), QPoint(10, 1)), 0});
            QTest::newRow("a dotted stroke read as I, the engine not weighing i") << dotted << "KIB";
            dotted.symbols[1].alternatives = {{"i", 75}};
            QTest::newRow("a dotted stroke read as I, the engine weighing i") << dotted << "KiB";
        }
        {
            // Some fonts draw a J reaching below the line, and a j has its dot.
            Line tail = line({{"k", 0}, {"J", 0}}, {0, 8}, {{0, 13}});
            tail.glyphs[0].rightTop = 3;
            tail.glyphs[1].box.setBottom(14);
            tail.symbols[0].alternatives = {{"K", 40}};
            QTest::newRow("a k beside a J reaching below the line") << tail << "kJ";
            Line dotless = line({{"k", 0}, {"j", 0}}, {0, 8}, {{0, 13}});
            dotless.glyphs[0].rightTop = 3;
            setTop(dotless.glyphs[1], 0);
            dotless.glyphs[1].box.setBottom(12);
            QTest::newRow("a j as high as capitals with no dot") << dotless << "kJ";
            Line dotted = line({{"k", 0}, {"j", 0}}, {0, 8}, {{0, 13}});
            dotted.glyphs[0].rightTop = 3;
            dotted.glyphs[1].box.setBottom(12);
            dotted.glyphs.append({QRect(QPoint(10, 0), QPoint(11, 1)), 0});
            QTest::newRow("a j with its dot") << dotted << "kj";
        }
        {
            // A micro sign read as a u reaches below the line; the letters beside it stand on the line.
            Line micro = line({{"u", 0}, {"s", 0}}, {0, 8}, {{0, 13}});
            micro.glyphs[0].box.setBottom(14);
            micro.symbols[1].alternatives = {{"S", 40}};
            QTest::newRow("a u reaching below the line beside a small s") << micro << "\u00b5s";
        }
    }

    void text()
    {
        QFETCH(Line, line);
        QFETCH(QString, text);
        const TableCellText::Heights heights{6, 9, 0};
        QCOMPARE(TableCellText::text(line, heights, TableCellText::wordSpace({line}, heights)), text);
    }

    // A glyph the engine read as two characters is read once; two glyphs stay two.
    void doubledCharacters_data()
    {
        QTest::addColumn<Line>("line");
        QTest::addColumn<QString>("text");
        {
            Line twice = line({{"2", 0}, {".", 0}, {"7", 0}}, {0, 8, 14}, {{0, 19}});
            twice.symbols.append(symbol("7", 18, 0));
            QTest::newRow("a figure read twice on one glyph") << twice << "2.7";
            Line two = line({{"2", 0}, {".", 0}, {"7", 0}, {"7", 0}}, {0, 8, 14, 22}, {{0, 27}});
            QTest::newRow("the same figure twice on two glyphs") << two << "2.77";
        }
        {
            Line ell = line({{"e", 0}, {"l", 0}, {"L", 0}, {"i", 0}}, {0, 8, 16, 24}, {{0, 29}});
            ell.symbols[1].alternatives = {{"L", 68}};
            QTest::newRow("an l and an L on glyphs wider than an l") << ell << "eLi";
            Line lloyd = line({{"L", 0}, {"l", 0}, {"o", 0}, {"y", 0}, {"d", 0}}, {0, 8, 12, 20, 28}, {{0, 33}});
            lloyd.glyphs[1].box.setWidth(2);
            lloyd.symbols[1].alternatives = {{"L", 68}};
            QTest::newRow("an L and an l, one drawn as narrow as an l") << lloyd << "Lloyd";
        }
    }

    void doubledCharacters()
    {
        QFETCH(Line, line);
        QFETCH(QString, text);
        TableCellText::Heights heights{6, 9, 0, {}};
        heights.widths[QStringLiteral("7")] = 6;
        QCOMPARE(TableCellText::text(line, heights, 4), text);
    }

    // Glyphs that touch their neighbour ("rf" in one blob) are most of an f's
    // samples in a table: a real double letter, its two glyphs also in one
    // blob, still reads twice.
    void touchingGlyphsKeepDoubleLetters()
    {
        QList<Line> lines;
        for (int i = 0; i < 3; ++i) {
            Line touching = line({{"e", 0}, {"f", 0}, {"n", 0}}, {0, 8, 16}, {{0, 21}});
            touching.glyphs[1].box.setRight(21);
            lines.append(touching);
        }
        lines.append(line({{"f", 0}, {"o", 0}, {"n", 0}, {"t", 0}}, {0, 8, 16, 24}, {{0, 29}}));
        Line woff = line({{"w", 0}, {"o", 0}, {"f", 0}, {"f", 0}, {"2", 0}}, {0, 8, 16, 20, 28}, {{0, 33}});
        woff.glyphs[2].box.setRight(25);
        woff.glyphs.removeAt(3);
        lines.append(woff);
        const TableCellText::Heights heights = TableCellText::heights(lines);
        QCOMPARE(heights.narrowWidths.value(QStringLiteral("f")), 6.0);
        QCOMPARE(TableCellText::text(woff, heights, 4), QStringLiteral("woff2"));
    }

    // A figure the table shows only once is measured by the other figures,
    // which are drawn as wide: read twice on its glyph, it is read once.
    void aFigureSeenOnceReadTwiceIsReadOnce()
    {
        Line price = line({{"2", 0}, {".", 0}, {"7", 0}, {"M", 1}, {"B", 1}}, {0, 8, 14, 28, 36}, {{0, 19}, {28, 41}});
        price.symbols.insert(3, symbol("7", 20, 0));
        const QList<Line> lines{price, line({{"7", 0}, {"4", 0}, {"0", 0}}, {0, 8, 16}, {{0, 21}}),
                                line({{"3", 0}, {"5", 0}, {"8", 0}}, {0, 8, 16}, {{0, 21}})};
        const TableCellText::Heights heights = TableCellText::heights(lines);
        QCOMPARE(TableCellText::text(price, heights, 4), QStringLiteral("2.7 MB"));
    }

    // The engine placed "On" a glyph too far left, and read the line as one
    // word: each glyph still holds one character, so the space goes where
    // the ink has it.
    void roughBoxesKeepTheSpaceInTheInk()
    {
        Line line;
        const QList<std::tuple<QString, int, int>> read{{"O", 280, 290}, {"n", 286, 293}, {"t", 290, 295},
                                                        {"i", 300, 305}, {"m", 306, 322}, {"e", 315, 322}};
        for (const auto &[text, left, right] : read)
            line.symbols.append({text, QRect(QPoint(left, 0), QPoint(right, 8)), 0, 98, {}});
        const QList<QRect> glyphs{{QPoint(281, 0), QPoint(289, 8)}, {QPoint(291, 2), QPoint(295, 8)},
                                  {QPoint(300, 0), QPoint(302, 8)}, {QPoint(304, 0), QPoint(305, 0)},
                                  {QPoint(304, 2), QPoint(305, 8)}, {QPoint(307, 2), QPoint(315, 8)},
                                  {QPoint(317, 2), QPoint(322, 8)}};
        for (const QRect &box : glyphs)
            line.glyphs.append({box, box.top()});
        line.inkWords = {QRect(QPoint(281, 0), QPoint(295, 8)), QRect(QPoint(300, 0), QPoint(322, 8))};
        QCOMPARE(TableCellText::text(line, TableCellText::Heights{6, 8, 0}, 4), QStringLiteral("On time"));
    }

    // A diaeresis is two dots: an "ä" under one round mark is an å, where
    // the engine took it for one at all; under two dots it stays.
    void ringsAndDots_data()
    {
        QTest::addColumn<QList<QRect>>("marks");
        QTest::addColumn<QString>("text");
        QTest::newRow("one round mark") << QList<QRect>{{QPoint(9, -5), QPoint(12, -3)}} << "Lulå";
        QTest::newRow("two dots") << QList<QRect>{{QPoint(9, -4), QPoint(9, -3)}, {QPoint(12, -4), QPoint(12, -3)}}
                                  << "Lulä";
        QTest::newRow("one flat mark, dots run together") << QList<QRect>{{QPoint(8, -4), QPoint(13, -3)}} << "Lulä";
    }

    void ringsAndDots()
    {
        QFETCH(QList<QRect>, marks);
        QFETCH(QString, text);
        Line word = line({{"L", 0}, {"u", 0}, {"l", 0}, {"a", 0}}, {-16, -8, 0, 8}, {{-16, 13}});
        word.symbols[3].text = QStringLiteral("\u00e4");
        word.symbols[3].alternatives = {{QStringLiteral("\u00eb"), 14}, {QStringLiteral("a\u030a"), 0}};
        for (const QRect &mark : marks)
            word.glyphs.append({mark, mark.top()});
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{6, 9, 0}, 4), text);
    }

    // The engine's characters and the glyphs of a line, as left and right
    // edges and tops; every glyph ends on the baseline, at 10, but dots.
    static Line measured(const QList<std::tuple<QString, int, int>> &read, const QList<QRect> &glyphs)
    {
        Line result;
        for (const auto &[text, left, right] : read)
            result.symbols.append({text, QRect(QPoint(left, 0), QPoint(right, 10)), 0, 99, {}});
        setGlyphs(result, glyphs);
        return result;
    }

    // The line's glyphs, each standing as high across it, in one run of ink.
    static void setGlyphs(Line &line, const QList<QRect> &glyphs)
    {
        line.glyphs.clear();
        QRect extent;
        for (const QRect &box : glyphs) {
            line.glyphs.append({box, box.top()});
            extent = extent.united(box);
        }
        line.inkWords = {extent};
    }

    // Draws rows of pixels into a line's grey image (48 x 16, white), the
    // first at the given point: "#" is full ink, a digit a grey from 1
    // (faint) to 9 (full ink), anything else page. Returns the box of what is
    // half dark or more, as the glyph found there.
    static QRect draw(Line &line, const QStringList &rows, QPoint at)
    {
        if (line.ink.isNull()) {
            line.ink = QImage(48, 16, QImage::Format_Grayscale8);
            line.ink.fill(255);
        }
        QRect dark;
        for (int row = 0; row < rows.size(); ++row) {
            for (int column = 0; column < rows[row].size(); ++column) {
                const QChar c = rows[row][column];
                const int level = c == QLatin1Char('#') ? 9 : c.isDigit() ? c.digitValue() : 0;
                if (level == 0)
                    continue;
                line.ink.scanLine(at.y() + row)[at.x() + column] = uchar(255 - level * 255 / 9);
                if (level >= 5)
                    dark = dark.united(QRect(at.x() + column, at.y() + row, 1, 1));
            }
        }
        return dark;
    }

    // Glyphs that touch ("lv", "vil" in one blob) beside an i whose dot
    // stands apart: the dot is no letter's glyph, the blob holds each of
    // its letters.
    void touchingLettersBesideADot_data()
    {
        QTest::addColumn<Line>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("a small v in one blob with an l keeps its case")
            << measured({{"S", 0, 7}, {"i", 8, 9}, {"l", 10, 14}, {"v", 10, 18}, {"e", 19, 25}, {"r", 26, 29}},
                        {QRect(QPoint(0, 2), QPoint(7, 10)), QRect(QPoint(9, 2), QPoint(9, 2)),
                         QRect(QPoint(9, 4), QPoint(9, 10)), QRect(QPoint(11, 2), QPoint(18, 10)),
                         QRect(QPoint(20, 4), QPoint(25, 10)), QRect(QPoint(27, 4), QPoint(29, 10))})
            << "Silver";
        // The i's dot joined its stem here.
        QTest::newRow("three letters in one blob, none dropped")
            << measured({{"S", 0, 7}, {"e", 8, 15}, {"v", 13, 20}, {"i", 16, 31}, {"l", 25, 32}, {"l", 32, 35}, {"a", 36, 43}},
                        {QRect(QPoint(1, 1), QPoint(7, 10)), QRect(QPoint(9, 4), QPoint(15, 10)),
                         QRect(QPoint(16, 1), QPoint(31, 10)), QRect(QPoint(33, 1), QPoint(35, 10)), QRect(QPoint(37, 4), QPoint(43, 10))})
            << "Sevilla";
    }

    void touchingLettersBesideADot()
    {
        QFETCH(Line, line);
        QFETCH(QString, text);
        TableCellText::Heights heights{6, 8, 0, {}};
        heights.widths[QStringLiteral("l")] = 3;
        heights.narrowWidths[QStringLiteral("l")] = 3;
        QCOMPARE(TableCellText::text(line, heights, 4), text);
    }

    // The engine tells accents a pixel or two apart by little more than the
    // word: the ink of the mark shows which it is. A mark is drawn in grey
    // levels from 1 (faint) to 9 (full ink), from column 8 down from row 1,
    // over a word of three letters on the baseline at 10; the mark's glyph is
    // what of it is half dark or more.
    void theShapeOfAMark_data()
    {
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("alternative");
        QTest::addColumn<QStringList>("mark");
        QTest::addColumn<double>("dotMass");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("strokeBeside");
        const QStringList pin{"P", "i", "n"};
        QTest::newRow("a dot over an i") << pin << QString() << QStringList{"..99", "..99"} << 0.0 << "Pin" << false;
        QTest::newRow("an acute over an i") << pin << QString() << QStringList{"...58", "..85."} << 0.0 << "P\u00edn" << false;
        QTest::newRow("an acute read as a dot above") << QStringList{"T", "\u0117", "n"} << QString()
                                                      << QStringList{"....58", "...85."} << 0.0 << "T\u00e9n" << false;
        QTest::newRow("a circumflex, heavier than the table's dots")
            << pin << QStringLiteral("\u00ee") << QStringList{"..89.", ".4..4"} << 1.4 << "P\u00een" << false;
        QTest::newRow("the same mark where the dots are as heavy")
            << pin << QStringLiteral("\u00ee") << QStringList{"..89.", ".4..4"} << 2.4 << "Pin" << false;
        QTest::newRow("a bar whose ends stand on two rows is a tilde")
            << QStringList{"S", "\u0101", "o"} << QStringLiteral("\u00e3") << QStringList{"..683.", "....75"} << 0.0
            << "S\u00e3o" << false;
        QTest::newRow("a level bar stays a bar")
            << QStringList{"S", "\u0101", "o"} << QStringLiteral("\u00e3") << QStringList{"", "..8888"} << 0.0
            << "S\u0101o" << false;
        // A stroke no character was read on stands just left of the dot,
        // with a faint grey fringe beside it a row lower than the dot.
        QTest::newRow("a dot beside the fringe of a stroke") << pin << QString() << QStringList{"..99", ".1"} << 0.0
                                                             << "Pin" << true;
    }

    void theShapeOfAMark()
    {
        QFETCH(QStringList, read);
        QFETCH(QString, alternative);
        QFETCH(QStringList, mark);
        QFETCH(double, dotMass);
        QFETCH(QString, text);
        QFETCH(bool, strokeBeside);
        // A capital, then the marked letter (an i a stroke, anything else
        // as wide as an e), then a small letter.
        const bool i = read[1] == QLatin1String("i");
        const QRect body = i ? QRect(QPoint(10, 4), QPoint(11, 10)) : QRect(QPoint(9, 4), QPoint(15, 10));
        Line word = measured({{read[0], 0, 7}, {read[1], body.left() - 1, body.right() + 1}, {read[2], 17, 23}},
                             {QRect(QPoint(0, 2), QPoint(7, 10)), body, QRect(QPoint(17, 4), QPoint(23, 10))});
        if (!alternative.isEmpty())
            word.symbols[1].alternatives = {{alternative, 0}};
        const QRect glyph = draw(word, mark, {8, 1});
        word.glyphs.append({glyph, glyph.top()});
        if (strokeBeside)
            word.glyphs.append({draw(word, QStringList(10, QStringLiteral("#")), {8, 1}), 1});
        std::sort(word.glyphs.begin(), word.glyphs.end(), [](const TableCellText::Glyph &a, const TableCellText::Glyph &b) {
            return a.box.left() + a.box.right() < b.box.left() + b.box.right();
        });
        TableCellText::Heights heights{6, 8, 0, {}};
        heights.dotMass = dotMass;
        QCOMPARE(TableCellText::text(word, heights, 4), text);
    }

    // Letters that touch ("rin" in one blob, small letters 6 px high): the
    // one mark over the blob is the i's, an acute where it leans.
    void aMarkOverLettersThatTouch_data()
    {
        QTest::addColumn<QStringList>("mark");
        QTest::addColumn<QString>("text");
        QTest::newRow("a dot") << QStringList{"99", "99"} << "Prin";
        QTest::newRow("an acute") << QStringList{".58", "85."} << "Pr\u00edn";
    }

    void aMarkOverLettersThatTouch()
    {
        QFETCH(QStringList, mark);
        QFETCH(QString, text);
        Line word = measured({{"P", 0, 7}, {"r", 9, 13}, {"i", 13, 16}, {"n", 16, 22}},
                             {QRect(QPoint(0, 2), QPoint(7, 10)), QRect(QPoint(9, 4), QPoint(22, 10))});
        word.symbols[2].alternatives = {{QStringLiteral("\u00ed"), 61}};
        const QRect dot = draw(word, mark, {14, 1});
        word.glyphs.insert(1, {dot, dot.top()});
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{6, 8, 0, {}}, 4), text);
    }

    // Letters in one blob of ink (capitals 8 px high, small letters 6, on
    // the baseline at row 10), the engine's box of one taking in another: the letter alike in both cases shows its height in the columns
    // only its own box covers, at its outer end or, for a round letter, in
    // their middle.
    void aLetterOnABlob_data()
    {
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QStringList>("ink");
        QTest::addColumn<Spans>("boxes");
        QTest::addColumn<QString>("text");
        const QStringList e{"#####", "#....", "#....", "#....", "####.", "#....", "#....", "#....", "#####"};
        const QStringList capitalW(7, QStringLiteral("#...#...#"));
        const QStringList smallW = QStringList{"", ""} + QStringList(5, QStringLiteral("#...#...#"));
        const auto besideE = [&](QStringList w) {
            w += QStringList(9 - w.size(), QStringLiteral(".#.#.#.#."));
            QStringList rows;
            for (int r = 0; r < 9; ++r)
                rows.append(e[r] + w[r]);
            return rows;
        };
        const Spans wide{{0, 6}, {0, 14}};
        QTest::newRow("a capital W read small") << QStringList{"E", "w"} << besideE(capitalW) << wide << "EW";
        QTest::newRow("a small w stays small") << QStringList{"E", "w"} << besideE(smallW) << wide << "Ew";
        const QStringList c{".####.", "#.....", "#.....", "#.....", "#.....", "#.....", "#.....", "#.....", ".####."};
        QStringList capitalC;
        for (int r = 0; r < 9; ++r)
            capitalC.append(c[r] + (r < 7 ? QStringLiteral("#...#...#") : QStringLiteral(".#.#.#.#.")));
        // The C's sides stand a pixel below its top.
        QTest::newRow("a round capital read small")
            << QStringList{"c", "W"} << capitalC << Spans{{0, 6}, {6, 15}} << "CW";
        // The C's box ends two columns short of its ink, which reaches into
        // the o's box at the C's top.
        QStringList capitalAndSmall;
        for (int r = 0; r < 9; ++r)
            capitalAndSmall.append(QStringLiteral("#######") + (r >= 2 ? QStringLiteral("#####") : QString()));
        QTest::newRow("a neighbour's ink in a round letter's box")
            << QStringList{"C", "o"} << capitalAndSmall << Spans{{0, 4}, {5, 12}} << "Co";
        // Four letters in one blob, the u's box taking in the capital: the u
        // stands between two letters on the blob, none of which has its own.
        QStringList fourLetters;
        for (int r = 0; r < 9; ++r)
            fourLetters.append(QStringLiteral("#########") + (r >= 2 ? QStringLiteral("###########################") : QString()));
        QTest::newRow("a letter between others on a blob keeps its case")
            << QStringList{"Q", "u", "a", "n"} << fourLetters << Spans{{0, 9}, {0, 18}, {17, 26}, {19, 36}} << "Quan";
    }

    void aLetterOnABlob()
    {
        QFETCH(QStringList, read);
        QFETCH(QStringList, ink);
        QFETCH(Spans, boxes);
        QFETCH(QString, text);
        QList<std::tuple<QString, int, int>> characters;
        for (int k = 0; k < read.size(); ++k)
            characters.append({read[k], boxes[k].first, boxes[k].second});
        Line word = measured(characters, {});
        const QRect blob = draw(word, ink, {0, 2});
        setGlyphs(word, {blob});
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{6, 8, 0, {}}, 4), text);
    }

    // A seven's stroke falls leftwards from its bar, a T's stem stands
    // upright: read after an A (or a kerned L whose foot reaches under the
    // bar) as a T, the engine also weighing a seven.
    void aSevenReadAsAT_data()
    {
        QTest::addColumn<QStringList>("glyph");
        QTest::addColumn<bool>("kerned");
        QTest::addColumn<QString>("text");
        const QStringList upright = QStringList{"######"} + QStringList(8, QStringLiteral("..##.."));
        QTest::newRow("a stroke falling from its bar")
            << QStringList{"######", ".....#", "....#.", "....#.", "...#..", "...#..", "..#...", "..#...", "..#..."} << false
            << "A7";
        QTest::newRow("an upright stem") << upright << false << "AT";
        QTest::newRow("an upright stem over a neighbour's foot") << upright << true << "LT";
    }

    void aSevenReadAsAT()
    {
        QFETCH(QStringList, glyph);
        QFETCH(bool, kerned);
        QFETCH(QString, text);
        Line word = measured({{kerned ? "L" : "A", 1, 7}, {"T", 9, 14}}, {});
        word.symbols[1].alternatives = {{QStringLiteral("7"), 0}};
        const QStringList first = kerned ? QStringList(8, QStringLiteral("#")) + QStringList{"##########"}
                                         : QStringList(9, QStringLiteral("#######"));
        const QRect before = draw(word, first, {1, 2});
        const QRect seven = draw(word, glyph, {9, 2});
        setGlyphs(word, {before, seven});
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{6, 8, 0, {}}, 4), text);
    }

    // A micro sign joined to the s after it ("µs" in one blob), read as a
    // p: a u with a tail, open at the top, where a p's bowl is closed.
    void aMicroSignOnABlob_data()
    {
        QTest::addColumn<QStringList>("sign");
        QTest::addColumn<QString>("text");
        QTest::newRow("open at the top") << QStringList{"#...#", "#...#", "#...#", "#...#", "#...#", "######", "#", "#"}
                                         << "\u00b5s";
        QTest::newRow("a closed bowl") << QStringList{"#####", "#...#", "#...#", "#...#", "#...#", "######", "#", "#"}
                                       << "ps";
    }

    void aMicroSignOnABlob()
    {
        QFETCH(QStringList, sign);
        QFETCH(QString, text);
        Line word = measured({{"p", 1, 6}, {"s", 6, 12}}, {});
        word.symbols[0].alternatives = {{QStringLiteral("u"), 60}};
        QStringList ink = sign;
        for (int row = 0; row < 6; ++row)
            ink[row] = ink[row].leftJustified(6, QLatin1Char('.')) + QStringLiteral("#####");
        setGlyphs(word, {draw(word, ink, {1, 2})});
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{6, 8, 0, {}}, 4), text);
    }

    // A figure zero is narrower than an O in most fonts, and dotted inside
    // in some: the zeros the engine was sure of show which. A glyph read as
    // a zero, the engine also weighing an O, stands before an n.
    void aZeroReadForAnO_data()
    {
        QTest::addColumn<QStringList>("zeros");
        QTest::addColumn<QStringList>("glyph");
        QTest::addColumn<QString>("text");
        const QStringList dotted{".###.", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", "#...#", "#...#", ".###."};
        const QStringList plain = QStringList{".###."} + QStringList(7, QStringLiteral("#...#")) + QStringList{".###."};
        const QStringList wide = QStringList{".#####."} + QStringList(7, QStringLiteral("#.....#")) + QStringList{".#####."};
        QTest::newRow("hollow where the zeros are dotted") << dotted << plain << "On";
        QTest::newRow("dotted as the zeros are") << dotted << dotted << "0n";
        QTest::newRow("two pixels wider than the zeros") << plain << wide << "On";
        QTest::newRow("as wide as the zeros") << plain << plain << "0n";
    }

    void aZeroReadForAnO()
    {
        QFETCH(QStringList, zeros);
        QFETCH(QStringList, glyph);
        QFETCH(QString, text);
        const int width = int(glyph[0].size());
        Line word = measured({{"0", 1, width}, {"n", width + 3, width + 8}}, {});
        word.symbols[0].alternatives = {{QStringLiteral("O"), 60}};
        const QRect round = draw(word, glyph, {1, 2});
        const QRect n = draw(word, QStringList(7, QStringLiteral("######")), {width + 3, 4});
        setGlyphs(word, {round, n});
        // The table's zeros as darkness, with a pixel of page about them.
        TableCellText::Heights heights{6, 8, 0, {}};
        QImage ink(int(zeros[0].size()) + 2, int(zeros.size()) + 2, QImage::Format_Grayscale8);
        ink.fill(0);
        for (int y = 0; y < zeros.size(); ++y) {
            for (int x = 0; x < zeros[y].size(); ++x) {
                if (zeros[y][x] == QLatin1Char('#'))
                    ink.scanLine(y + 1)[x + 1] = 255;
            }
        }
        const TableCellText::Shape zero{ink, -10, QRect(0, 0, int(zeros[0].size()), int(zeros.size()))};
        heights.shapes[QStringLiteral("0")] = {zero, zero};
        QCOMPARE(TableCellText::text(word, heights, 4), text);
    }

    // Where a table's ascenders stand a pixel above its capitals (10 px to
    // 9), a stroke's height tells a small l from a capital I or a one.
    void theHeightOfAStroke_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("top");
        QTest::addColumn<double>("ones");
        QTest::addColumn<QString>("text");
        QTest::newRow("an I as high as the ascenders") << "Im" << -1 << 9.0 << "lm";
        QTest::newRow("an I as high as the capitals") << "Im" << 0 << 9.0 << "Im";
        QTest::newRow("a one as high as the ascenders") << "1x" << -1 << 9.0 << "lx";
        QTest::newRow("a one where the table's ones stand as high") << "1x" << -1 << 10.0 << "1x";
        QTest::newRow("a one where the table shows none in its numbers") << "1x" << -1 << 0.0 << "1x";
        QTest::newRow("an l as high as the capitals, I weighed") << "lm" << 0 << 9.0 << "Im";
    }

    void theHeightOfAStroke()
    {
        QFETCH(QString, read);
        QFETCH(int, top);
        QFETCH(double, ones);
        QFETCH(QString, text);
        Line word = line({{read.left(1), 0}, {read.mid(1), 0}}, {0, 8}, {{0, 13}});
        setTop(word.glyphs[0], top);
        word.symbols[0].alternatives = {{QStringLiteral("I"), 0}};
        TableCellText::Heights heights{6, 9, 0, {}};
        heights.ascenderHeight = 10;
        heights.letterHeight = 9;
        heights.figureHeight = ones;
        QCOMPARE(TableCellText::text(word, heights, 4), text);
    }

    // A p's bowl closes its top; a micro sign is open there, as a u is. The
    // glyph read as a p stands 7 px above the baseline at 10 and reaches 3
    // below it, its stem 2 px wide at its left.
    void aMicroSignReadAsAp_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("a bowl") << QStringList{"#####.", "##...#", "##...#", "##...#", "##...#", "##...#", "######"}
                                << "ps";
        QTest::newRow("a u with a tail") << QStringList{"##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "######"}
                                         << "\u00b5s";
    }

    void aMicroSignReadAsAp()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, text);
        Line word = measured({{"p", 0, 5}, {"s", 8, 13}},
                             {QRect(QPoint(0, 4), QPoint(5, 13)), QRect(QPoint(8, 4), QPoint(13, 10))});
        // The rows above the line, then the stem's tail below it.
        draw(word, rows + QStringList(3, QStringLiteral("##")), {0, 4});
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{7, 10, 0, {}}, 4), text);
    }

    // An E has a bar along its foot; an F read as an E has at most a serif.
    void anEWithoutItsFoot_data()
    {
        QTest::addColumn<QString>("foot");
        QTest::addColumn<QString>("text");
        QTest::newRow("a bar along the foot") << "#######" << "pE";
        QTest::newRow("a serif") << "####..." << "pF";
    }

    void anEWithoutItsFoot()
    {
        QFETCH(QString, foot);
        QFETCH(QString, text);
        Line word = measured({{"p", 0, 6}, {"E", 8, 14}},
                             {QRect(QPoint(0, 4), QPoint(6, 13)), QRect(QPoint(8, 2), QPoint(14, 10))});
        word.symbols[1].alternatives = {{QStringLiteral("F"), 0}};
        draw(word, {"#######", "##.....", "##.....", "#####..", "##.....", "##.....", "##.....", "##.....", foot}, {8, 2});
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{7, 8, 0, {}}, 4), text);
    }

    // A serif font draws an l's top as a flag left of its stem and an I's
    // with serifs on both sides; a sans-serif font draws both as a bare
    // stroke. The cell "lm" in a column of symbols that mostly begin with
    // a capital: only a bare stroke is left to the column.
    void theTopOfAStroke_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("inColumn");
        QTest::newRow("an l with a flag, I weighed") << "l" << "5#9." << "lm" << "lm";
        QTest::newRow("an I with a flag, l weighed") << "I" << "5#9." << "lm" << "lm";
        QTest::newRow("an l with serifs on both sides, I weighed") << "l" << "5##5" << "Im" << "Im";
        QTest::newRow("a bare stroke") << "l" << ".##." << "lm" << "Im";
    }

    void theTopOfAStroke()
    {
        QFETCH(QString, read);
        QFETCH(QString, top);
        QFETCH(QString, cell);
        QFETCH(QString, inColumn);
        Line word = measured({{read, 0, 4}, {"m", 6, 13}}, {});
        const QRect stroke = draw(word, QStringList{top} + QStringList(9, QStringLiteral(".##.")), {1, 0});
        setGlyphs(word, {stroke, QRect(QPoint(6, 3), QPoint(13, 9))});
        word.symbols[0].alternatives = {{read == QLatin1String("l") ? QStringLiteral("I") : QStringLiteral("l"), 40}};
        const TableCellText::Reading reading = TableCellText::reading(word, TableCellText::Heights{6, 9, 0, {}}, 4);
        QCOMPARE(reading.text, cell);
        QList<QList<TableCellText::Reading>> columns{{{"Symbol", {"", "", "", "", "", ""}},
                                                     {"Bq", {"", ""}},
                                                     {"Gy", {"", ""}},
                                                     {"Sv", {"", ""}},
                                                     reading}};
        TableCellText::harmonizeColumns(columns);
        QCOMPARE(columns[0][4].text, inColumn);
    }

    // A t is crossed by a bar at the top of the small letters; an l is not,
    // whatever its top. A tall stroke read as a t beside "m" (small letters
    // 6 px high, the line at 10).
    void aTallStrokeReadAsAt_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<bool>("lWeighed");
        QTest::addColumn<QString>("text");
        QTest::newRow("crossed") << "####" << true << "tm";
        QTest::newRow("a faint short bar") << "5##5" << true << "tm";
        QTest::newRow("not crossed, l weighed") << ".##." << true << "lm";
        QTest::newRow("not crossed, l not weighed") << ".##." << false << "tm";
    }

    void aTallStrokeReadAsAt()
    {
        QFETCH(QString, bar);
        QFETCH(bool, lWeighed);
        QFETCH(QString, text);
        Line word = measured({{"t", 0, 4}, {"m", 6, 13}}, {});
        // A flag on its top row, as an l has in many fonts.
        const QRect stroke = draw(word, QStringList{"###."} + QStringList(3, QStringLiteral(".##.")) + QStringList{bar}
                                            + QStringList(5, QStringLiteral(".##.")),
                                  {1, 0});
        setGlyphs(word, {stroke, draw(word, QStringList(6, QStringLiteral("########")), {6, 4})});
        if (lWeighed)
            word.symbols[0].alternatives = {{QStringLiteral("l"), 15}};
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{6, 9, 0, {}}, 4), text);
    }

    // A small letter's accent stands apart above it; an at sign is one glyph
    // as high as the capitals (9 px, small letters 5, the line at 10) that
    // reaches a pixel below the line.
    void anAtSignReadAsAnAccentedLetter_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("markApart");
        QTest::addColumn<bool>("atWeighed");
        QTest::addColumn<QString>("text");
        QTest::newRow("one glyph read as a c with a circumflex") << "\u0109" << false << false << "@xx";
        QTest::newRow("a c with its circumflex apart") << "\u0109" << true << false << "\u0109xx";
        QTest::newRow("a g's own tail, no at sign weighed") << "\u011d" << false << false << "\u011dxx";
        QTest::newRow("a g, the at sign weighed") << "\u011d" << false << true << "@xx";
    }

    void anAtSignReadAsAnAccentedLetter()
    {
        QFETCH(QString, read);
        QFETCH(bool, markApart);
        QFETCH(bool, atWeighed);
        QFETCH(QString, text);
        QList<QRect> glyphs{markApart ? QRect(QPoint(0, 5), QPoint(6, 10)) : QRect(QPoint(0, 1), QPoint(6, 11)),
                            QRect(QPoint(8, 5), QPoint(13, 10)), QRect(QPoint(15, 5), QPoint(20, 10))};
        if (markApart)
            glyphs.append(QRect(QPoint(1, 2), QPoint(5, 3)));
        Line word = measured({{read, 0, 6}, {"x", 8, 13}, {"x", 15, 20}}, glyphs);
        if (atWeighed)
            word.symbols[0].alternatives = {{QStringLiteral("@"), 59}};
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{5, 9, 0, {}}, 4), text);
    }

    // A cedilla hangs from its s; a comma below stands a blank row apart.
    // An s read with a cedilla beside "x" (small letters 7 px, the line at 10).
    void aCommaBelowReadAsACedilla_data()
    {
        QTest::addColumn<QStringList>("below");
        QTest::addColumn<bool>("commaWeighed");
        QTest::addColumn<QString>("text");
        QTest::newRow("a comma apart") << QStringList{"......", "..##..", "...#..", "..#..."} << true << "\u0219x";
        QTest::newRow("a cedilla joined") << QStringList{"..##..", "...##.", "..##.."} << true << "\u015fx";
        QTest::newRow("a comma apart, not weighed") << QStringList{"......", "..##..", "...#..", "..#..."} << false
                                                    << "\u015fx";
    }

    void aCommaBelowReadAsACedilla()
    {
        QFETCH(QStringList, below);
        QFETCH(bool, commaWeighed);
        QFETCH(QString, text);
        Line word = measured({{"\u015f", 0, 5}, {"x", 8, 13}}, {});
        const QRect body = draw(word, QStringList(7, QStringLiteral("######")), {0, 4});
        draw(word, below, {0, 11});
        setGlyphs(word, {body, draw(word, QStringList(7, QStringLiteral("######")), {8, 4})});
        if (commaWeighed)
            word.symbols[0].alternatives = {{QStringLiteral("\u0219"), 22}};
        QCOMPARE(TableCellText::text(word, TableCellText::Heights{7, 9, 0, {}}, 4), text);
    }

    // A font draws a character alike wherever it stands: a glyph the engine
    // doubted, drawn as the table's G where its 6 is drawn otherwise, is a G.
    // The table's own glyphs the engine was sure of show how it draws them:
    // "G6" twice and "mm" (capitals 9 px high, small letters 6), and "ll".
    void aGlyphDrawnAsTheTableDrawsAnother_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("drawnAs");
        QTest::addColumn<QString>("text");
        QTest::newRow("a 6 drawn as the table's G") << "65" << "G" << "G5";
        QTest::newRow("a 6 drawn as the table's 6") << "65" << "6" << "65";
        QTest::newRow("drawn as the character read beside it: the boxes are off") << "6G" << "G" << "6G";
        QTest::newRow("an I drawn as the table's l, where it shows no I") << "Im" << "l" << "Im";
    }

    void aGlyphDrawnAsTheTableDrawsAnother()
    {
        QFETCH(QString, read);
        QFETCH(QString, drawnAs);
        QFETCH(QString, text);
        const QMap<QString, QStringList> glyphs{
            {"G", {".#####.", "##...##", "##.....", "##.....", "##.####", "##...##", "##...##", "##...##", ".#####."}},
            {"6", {"..####.", ".##....", "##.....", "##.....", "######.", "##...##", "##...##", "##...##", ".#####."}},
            {"5", {"#######", "##.....", "##.....", "######.", ".....##", ".....##", ".....##", "##...##", ".#####."}},
            {"m", QStringList(6, QStringLiteral("#######"))},
            {"l", QStringList(10, QStringLiteral("##"))},
        };
        // Each character's glyph at its left edge, standing on the line at row 10.
        const auto drawn = [&](const QList<std::pair<QString, int>> &characters) {
            Line result;
            QRect extent;
            for (const auto &[character, left] : characters) {
                const QStringList &rows = glyphs[character];
                const QRect box = draw(result, rows, {left, 11 - int(rows.size())});
                result.symbols.append({character, box, 0, 99, {}});
                result.glyphs.append({box, box.top()});
                extent = extent.united(box);
            }
            result.inkWords = {extent};
            return result;
        };
        Line word = drawn({{drawnAs == QLatin1String("l") ? QStringLiteral("l") : read.left(1), 1}, {read.mid(1), 10}});
        if (drawnAs != QLatin1String("l")) {
            // Redraw the first glyph as drawnAs.
            word.ink.fill(255);
            word.glyphs[0].box = draw(word, glyphs[drawnAs], {1, 2});
            word.glyphs[1].box = draw(word, glyphs[read.mid(1)], {10, 11 - int(glyphs[read.mid(1)].size())});
        }
        word.symbols[0].text = read.left(1);
        word.symbols[0].confidence = 90;
        word.symbols[0].alternatives = {{QStringLiteral("8"), 10}};
        const QList<Line> table{drawn({{"G", 1}, {"6", 10}}), drawn({{"G", 3}, {"6", 12}}), drawn({{"m", 1}, {"m", 10}}),
                                drawn({{"l", 1}, {"l", 5}}), word};
        const TableCellText::Heights heights = TableCellText::heights(table);
        QCOMPARE(TableCellText::text(word, heights, 4), text);
    }

    // A row's own heights come from its letters that stand alone: in "data"
    // the d and the a are one blob as high as the d, and a misread letter
    // disagrees with the rest; the table's heights stand in. Then "csv" as
    // high as capitals reads "CSV".
    void rowHeightsFromLettersThatStandAlone()
    {
        Line data = line({{"d", 0}, {"a", 0}, {"t", 0}, {"a", 0}}, {0, 8, 16, 24}, {{2, 29}});
        data.glyphs[0].box.setLeft(2);
        data.glyphs[0].box.setRight(13);
        data.glyphs.removeAt(1);
        Line codes = line({{"c", 0}, {"s", 0}, {"v", 0}}, {40, 48, 56}, {{40, 61}});
        for (TableCellText::Glyph &glyph : codes.glyphs)
            setTop(glyph, 0);
        const TableCellText::Heights table{6, 9, 0};
        const TableCellText::Heights row = TableCellText::heights({data, codes}, table);
        QCOMPARE(row.xHeight, 6.0);
        QCOMPARE(TableCellText::text(codes, row, 4), QStringLiteral("CSV"));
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

    // Each cell as its text and, for each character, the one other
    // character the engine weighed for it ('.' where it had no doubt).
    void harmonizeColumns_data()
    {
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<Columns>("doubts");
        QTest::addColumn<Columns>("expected");
        QTest::newRow("capital codes, where the engine doubted")
            << Columns{{"Code", "CC", "SO", "10", "Cw", "OM"}} << Columns{{"....", "..", "..", "IO", ".W", ".."}}
            << Columns{{"Code", "CC", "SO", "IO", "CW", "OM"}};
        QTest::newRow("gates: a letter and digits, where the engine doubted")
            << Columns{{"Gate", "B12", "c8", "Ell", "A3", "D4"}} << Columns{{"....", "...", "C.", ".11", "..", ".."}}
            << Columns{{"Gate", "B12", "C8", "E11", "A3", "D4"}};
        QTest::newRow("gates: a letter the engine also took for a digit")
            << Columns{{"Gate", "A9", "C8", "AT", "G2", "D14"}} << Columns{{"....", "..", "..", ".7", "..", "..."}}
            << Columns{{"Gate", "A9", "C8", "A7", "G2", "D14"}};
        QTest::newRow("numbers: a small letter is no figure, doubted or not")
            << Columns{{"Factor", "1000", "25", "1e3", "40", "12"}} << Columns{{"......", "....", "..", ".6.", "..", ".."}}
            << Columns{{"Factor", "1000", "25", "1e3", "40", "12"}};
        QTest::newRow("names and symbols begin with capitals: a stroke read as l is an I")
            << Columns{{"Name", "Tellurium", "lodine", "Xenon", "Caesium"}, {"Symbol", "Te", "l", "Xe", "Cs"}}
            << Columns{{"....", ".........", "I.....", ".....", "......."}, {"......", "..", "I", "..", ".."}}
            << Columns{{"Name", "Tellurium", "Iodine", "Xenon", "Caesium"}, {"Symbol", "Te", "I", "Xe", "Cs"}};
        QTest::newRow("a stroke in the other case is the stroke, not a dotted i")
            << Columns{{"Symbol", "Na", "Mg", "CI", "Ar", "K"}} << Columns{{"......", "..", "..", ".[il]", "..", "."}}
            << Columns{{"Symbol", "Na", "Mg", "Cl", "Ar", "K"}};
        QTest::newRow("an l drawn unlike an I, or among small letters, stays")
            << Columns{{"Name", "Tellurium", "lodine", "Xenon", "Caesium"}, {"Unit", "lumen", "lux", "candela", "Lux"}}
            << Columns{{"....", ".........", "......", ".....", "......."}, {"....", "I....", "I..", ".......", "..."}}
            << Columns{{"Name", "Tellurium", "lodine", "Xenon", "Caesium"}, {"Unit", "lumen", "lux", "candela", "Lux"}};
        QTest::newRow("numbers: a number stays whole among factors")
            << Columns{{"Factor", "1e3", "1e6", "1024", "1e9"}} << Columns{{"......", "...", "...", ".o..", "..."}}
            << Columns{{"Factor", "1e3", "1e6", "1024", "1e9"}};
        QTest::newRow("an undoubted minority stays as read")
            << Columns{{"Code", "CC", "SO", "10", "Cw", "OM"}} << Columns{{"....", "..", "..", "..", "..", ".."}}
            << Columns{{"Code", "CC", "SO", "10", "Cw", "OM"}};
        QTest::newRow("a symbol in another case, undoubted, stays")
            << Columns{{"Symbol", "SM", "GB", "Sm", "KB", "MB"}} << Columns{{"......", "..", "..", "..", "..", ".."}}
            << Columns{{"Symbol", "SM", "GB", "Sm", "KB", "MB"}};
        QTest::newRow("a cell changes only where every change is doubted")
            << Columns{{"Code", "CCC", "SOS", "cOs", "ABC", "OMG"}} << Columns{{"....", "...", "...", "C..", "...", "..."}}
            << Columns{{"Code", "CCC", "SOS", "cOs", "ABC", "OMG"}};
        QTest::newRow("symbols keep their own lengths")
            << Columns{{"Symbol", "H", "B", "C", "He", "N"}} << Columns{{"......", ".", ".", ".", "..", "."}}
            << Columns{{"Symbol", "H", "B", "C", "He", "N"}};
        QTest::newRow("no clear majority, nothing changes")
            << Columns{{"Kind", "CSS", "css", "JSON", "Markdown"}} << Columns{{"....", "...", "CSS", "....", "........"}}
            << Columns{{"Kind", "CSS", "css", "JSON", "Markdown"}};
        QTest::newRow("words are left alone")
            << Columns{{"City", "Paris", "Oslo", "lima", "Rome"}} << Columns{{"....", ".....", "....", "L...", "...."}}
            << Columns{{"City", "Paris", "Oslo", "lima", "Rome"}};
    }

    // The engine lists a figure's look-alike letter (or the reverse) among
    // its alternatives with next to no weight: that is doubt enough for the
    // column's shape, which other alternatives so weighed are not.
    void barelyWeighedLookAlikes()
    {
        const TableCellText::Heights heights{6, 9, 0, {}};
        const auto read = [&](const QList<QPair<QString, int>> &characters, QList<QPair<QString, float>> alternatives) {
            Line cell = line(characters, {0, 8, 16}, {{0, 21}});
            for (TableCellText::Symbol &symbol : cell.symbols)
                symbol.alternatives = alternatives;
            return TableCellText::reading(cell, heights, 4);
        };
        QList<QList<TableCellText::Reading>> columns{{read({{"G", 0}, {"a", 0}, {"t", 0}}, {}),
                                                      read({{"B", 0}, {"1", 0}, {"6", 0}}, {}),
                                                      read({{"E", 0}, {"l", 0}, {"l", 0}}, {{"1", 0}, {"i", 0}}),
                                                      read({{"D", 0}, {"2", 0}, {"2", 0}}, {}),
                                                      read({{"A", 0}, {"1", 0}, {"5", 0}}, {}),
                                                      read({{"E", 0}, {"l", 0}, {"i", 0}}, {{"I", 0}, {"1", 0}})}};
        TableCellText::harmonizeColumns(columns);
        QCOMPARE(columns[0][2].text, QStringLiteral("E11"));
        // An i is no figure's look-alike.
        QCOMPARE(columns[0][5].text, QStringLiteral("Eli"));
    }

    void harmonizeColumns()
    {
        QFETCH(Columns, columns);
        QFETCH(Columns, doubts);
        QFETCH(Columns, expected);
        QList<QList<TableCellText::Reading>> readings;
        for (int c = 0; c < columns.size(); ++c) {
            QList<TableCellText::Reading> column;
            for (int r = 0; r < columns[c].size(); ++r) {
                // One character's doubts, or several in brackets.
                TableCellText::Reading reading{columns[c][r], {}};
                const QString &marks = doubts[c][r];
                for (qsizetype k = 0; k < marks.size(); ++k) {
                    if (marks[k] == QLatin1Char('[')) {
                        const qsizetype end = marks.indexOf(QLatin1Char(']'), k);
                        reading.doubts.append(marks.mid(k + 1, end - k - 1));
                        k = end;
                    } else {
                        reading.doubts.append(marks[k] == QLatin1Char('.') ? QString() : QString(marks[k]));
                    }
                }
                column.append(reading);
            }
            readings.append(column);
        }
        TableCellText::harmonizeColumns(readings);
        Columns texts;
        for (const QList<TableCellText::Reading> &column : readings) {
            QStringList cells;
            for (const TableCellText::Reading &reading : column)
                cells.append(reading.text);
            texts.append(cells);
        }
        QCOMPARE(texts, expected);
    }
};

SCRIVO_TEST_MAIN(TableCellTextTest)
#include "tst_tablecelltext.moc"
