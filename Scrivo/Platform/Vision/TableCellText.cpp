#include "TableCellText.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {
bool isDigitLookalike(QChar c)
{
    return c == QLatin1Char('l') || c == QLatin1Char('I') || c == QLatin1Char('|') || c == QLatin1Char('O')
        || c == QLatin1Char('o');
}

QChar asDigit(QChar c)
{
    return (c == QLatin1Char('O') || c == QLatin1Char('o')) ? QLatin1Char('0') : QLatin1Char('1');
}

// A letter is its case, a run of digits one 9, anything else itself:
// "C19" is "A9", "Cl" is "Aa", "LH 1234" is "AA 9".
QString shapeOf(const QString &text)
{
    QString shape;
    for (QChar c : text) {
        if (c.isDigit()) {
            if (!shape.endsWith(QLatin1Char('9')))
                shape += QLatin1Char('9');
        } else if (c.isLetter()) {
            shape += c.isUpper() ? QLatin1Char('A') : QLatin1Char('a');
        } else {
            shape += c;
        }
    }
    return shape;
}

// The cell read as the column's shape, where it differs only by case or by
// the look-alikes of digits and capitals; empty when it differs otherwise.
QString inShape(const QString &text, const QString &shape)
{
    QString result;
    qsizetype i = 0;
    for (const QChar want : shape) {
        if (want == QLatin1Char('9')) {
            const qsizetype start = i;
            while (i < text.size() && (text[i].isDigit() || isDigitLookalike(text[i])))
                ++i;
            if (i == start)
                return {};
            for (qsizetype k = start; k < i; ++k)
                result += text[k].isDigit() ? text[k] : asDigit(text[k]);
        } else if (want == QLatin1Char('A') || want == QLatin1Char('a')) {
            if (i >= text.size())
                return {};
            QChar c = text[i++];
            if (c == QLatin1Char('0'))
                c = QLatin1Char('O');
            else if (c == QLatin1Char('1'))
                c = QLatin1Char('I');
            if (!c.isLetter())
                return {};
            result += want == QLatin1Char('A') ? c.toUpper() : c.toLower();
        } else {
            if (i >= text.size() || text[i] != want)
                return {};
            result += text[i++];
        }
    }
    return i == text.size() ? result : QString();
}
}

namespace {
// Letters whose capital is the small letter drawn larger.
bool sameShapeInBothCases(const QString &symbol)
{
    if (symbol.size() != 1 && symbol.normalized(QString::NormalizationForm_C).size() != 1)
        return false;
    const QString base = symbol.normalized(QString::NormalizationForm_D).left(1).toLower();
    return base.size() == 1 && QStringLiteral("cosuvwxz").contains(base[0]);
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each character's glyph: the glyphs and the characters, both left to
// right, matched in order so that their centres lie as near as they can.
// The engine places characters only roughly, so a glyph may lie nearer the
// box of a neighbour. A glyph may be left over (a dot, an accent, a part of
// a broken glyph: the smaller, the cheaper) and so may a character (one the
// engine read twice, or whose glyph touches its neighbour's).
QList<int> mainGlyphs(const TableCellText::Line &line)
{
    const int n = int(line.symbols.size());
    const int m = int(line.glyphs.size());
    QList<int> main(n, -1);
    if (n == 0 || m == 0)
        return main;
    int tallest = 1;
    double widths = 0;
    for (const TableCellText::Glyph &glyph : line.glyphs) {
        tallest = std::max(tallest, glyph.box.height());
        widths += glyph.box.width();
    }
    const double skip = std::max(2.0, widths / m);
    const auto centre = [](const QRect &box) { return box.left() + box.width() / 2.0; };
    // cost[i][j]: the best match of the first i characters with the first j glyphs.
    std::vector<std::vector<double>> cost(n + 1, std::vector<double>(m + 1, 0));
    std::vector<std::vector<char>> step(n + 1, std::vector<char>(m + 1, 0));
    const auto glyphSkip = [&](int j) { return skip * line.glyphs[j].box.height() / tallest; };
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= m; ++j) {
            if (i == 0 && j == 0)
                continue;
            double best = std::numeric_limits<double>::max();
            char how = 0;
            if (i > 0 && j > 0) {
                const double c = cost[i - 1][j - 1]
                    + std::abs(centre(line.symbols[i - 1].box) - centre(line.glyphs[j - 1].box));
                if (c < best) {
                    best = c;
                    how = 'm';
                }
            }
            if (i > 0 && cost[i - 1][j] + skip < best) {
                best = cost[i - 1][j] + skip;
                how = 's';
            }
            if (j > 0 && cost[i][j - 1] + glyphSkip(j - 1) < best) {
                best = cost[i][j - 1] + glyphSkip(j - 1);
                how = 'g';
            }
            cost[i][j] = best;
            step[i][j] = how;
        }
    }
    for (int i = n, j = m; i > 0 || j > 0;) {
        switch (step[i][j]) {
        case 'm':
            main[--i] = --j;
            break;
        case 's':
            --i;
            break;
        default:
            --j;
            break;
        }
    }
    return main;
}

// Where the line's letters stand: the bottom of most glyphs that do not descend.
double baselineOf(const TableCellText::Line &line, const QList<int> &main)
{
    QList<double> bottoms;
    for (int s = 0; s < line.symbols.size(); ++s) {
        const QString &text = line.symbols[s].text;
        if (main[s] < 0 || text.isEmpty() || !text[0].isLetterOrNumber()
            || QStringLiteral("gjpqyQ\u00b5\u00e7\u00c7\u0105\u0119").contains(text[0]))
            continue;
        bottoms.append(line.glyphs[main[s]].box.bottom());
    }
    return median(bottoms);
}

// The characters' positions along the line: their glyphs where the ink shows them.
QList<double> positions(const TableCellText::Line &line, const QList<int> &main)
{
    QList<double> result;
    for (int s = 0; s < line.symbols.size(); ++s) {
        const QRect &box = main[s] >= 0 ? line.glyphs[main[s]].box : line.symbols[s].box;
        result.append(box.left() + box.width() / 2.0);
    }
    return result;
}

struct Blank {
    int width;
    double centre;
};

QList<Blank> blanks(const QList<QRect> &inkWords)
{
    QList<QRect> runs = inkWords;
    std::sort(runs.begin(), runs.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    QList<Blank> result;
    int right = INT_MIN;
    for (const QRect &run : runs) {
        if (right != INT_MIN && run.left() > right + 1)
            result.append({run.left() - right - 1, (right + run.left()) / 2.0});
        right = std::max(right, run.right());
    }
    return result;
}

// Whether the engine took the character for the other one too, with some confidence.
bool weighed(const TableCellText::Symbol &symbol, const QString &other, float confidence = 5)
{
    return std::any_of(symbol.alternatives.begin(), symbol.alternatives.end(),
                       [&](const QPair<QString, float> &alternative) {
                           return alternative.first == other && alternative.second >= confidence;
                       });
}

// A glyph the engine read as two look-alike characters ("G65" for "G5",
// "CMakelLists"): the two stand on one glyph and each is what the engine
// also took the other for. The likelier one stays.
void dropDoubled(TableCellText::Line &line)
{
    for (int s = 0; s + 1 < line.symbols.size();) {
        const QList<int> main = mainGlyphs(line);
        const TableCellText::Symbol &a = line.symbols[s];
        const TableCellText::Symbol &b = line.symbols[s + 1];
        const auto weighs = [](const TableCellText::Symbol &symbol, const QString &other) {
            return weighed(symbol, other, 10);
        };
        const bool oneGlyph = (main[s] < 0) != (main[s + 1] < 0);
        if (oneGlyph && weighs(a, b.text) && weighs(b, a.text) && a.word == b.word) {
            line.symbols.removeAt(a.confidence >= b.confidence ? s + 1 : s);
            continue;
        }
        ++s;
    }
}
}

TableCellText::Heights TableCellText::heights(const QList<Line> &lines)
{
    QList<double> small, capitals, ones, figures;
    for (const Line &line : lines) {
        const QList<int> main = mainGlyphs(line);
        const double baseline = baselineOf(line, main);
        for (int s = 0; s < line.symbols.size(); ++s) {
            const QString &text = line.symbols[s].text;
            if (main[s] < 0 || text.size() != 1)
                continue;
            const double height = baseline - line.glyphs[main[s]].box.top();
            if (text[0].isDigit())
                (text[0] == QLatin1Char('1') ? ones : figures).append(line.glyphs[main[s]].box.width());
            if (QStringLiteral("aemnr").contains(text[0]))
                small.append(height);
            else if (QStringLiteral("ABDEFHLMNPRTU0123456789").contains(text[0]))
                capitals.append(height);
        }
    }
    const double room = ones.isEmpty() || figures.isEmpty() ? 0 : std::max(0.0, (median(figures) - median(ones)) / 2);
    return {median(small), median(capitals), room};
}

int TableCellText::wordSpace(const QList<Line> &lines, const Heights &heights)
{
    // Steps from one glyph's centre to the next within words.
    QList<double> steps;
    for (const Line &line : lines) {
        const QList<int> main = mainGlyphs(line);
        for (int s = 1; s < line.symbols.size(); ++s) {
            if (main[s] < 0 || main[s - 1] < 0 || line.symbols[s].word != line.symbols[s - 1].word)
                continue;
            const QRect &a = line.glyphs[main[s - 1]].box;
            const QRect &b = line.glyphs[main[s]].box;
            steps.append((b.left() + b.right() - a.left() - a.right()) / 2.0);
        }
    }
    // In a monospaced font nearly every step is the pitch, to the pixel; in
    // a proportional one, at most four in five are near the commonest.
    const double pitch = median(steps);
    const auto onPitch = std::count_if(steps.begin(), steps.end(), [&](double step) { return std::abs(step - pitch) <= 1.0; });
    const bool monospaced = steps.size() >= 8 && onPitch >= steps.size() * 0.9;
    // Capitals stand about 0.72 of the font size high.
    const double em = heights.capitalHeight > 0 ? heights.capitalHeight / 0.72 : 12;
    return std::max(2, int(std::ceil(em * (monospaced ? 0.52 : 0.28))));
}

QString TableCellText::text(Line line, const Heights &heights, int spaceGap)
{
    dropDoubled(line);
    const QList<int> main = mainGlyphs(line);
    const double baseline = baselineOf(line, main);
    // The case of a letter drawn alike in both from its height, when the
    // heights of the two differ clearly and the glyph is clearly one of them.
    const double rise = heights.capitalHeight - heights.xHeight;
    const auto caseOf = [&](double height) -> int {
        if (heights.xHeight <= 0 || rise < 1.5)
            return 0;
        const double middle = (heights.xHeight + heights.capitalHeight) / 2;
        if (height < middle - rise * 0.2)
            return -1;
        if (height > middle + rise * 0.2)
            return 1;
        return 0;
    };
    QStringList symbols;
    for (int s = 0; s < line.symbols.size(); ++s) {
        QString symbol = line.symbols[s].text;
        if (main[s] >= 0) {
            const Glyph &glyph = line.glyphs[main[s]];
            // One glyph, not two touching ones: no wider than such a letter
            // is, and no neighbour left without a glyph of its own.
            const bool single = glyph.box.width() <= heights.xHeight * 1.6 && (s == 0 || main[s - 1] >= 0)
                && (s + 1 == main.size() || main[s + 1] >= 0);
            int shape = 0;
            if (single && sameShapeInBothCases(symbol))
                shape = caseOf(baseline - glyph.box.top());
            else if (single && (symbol == QLatin1String("k") || symbol == QLatin1String("K")))
                shape = caseOf(baseline - glyph.rightTop);
            const QString other = shape > 0 ? symbol.toUpper() : shape < 0 ? symbol.toLower() : symbol;
            // Only where the engine itself weighed the other case: the height
            // of a glyph at a few pixels settles a doubt, it makes none.
            if (other != symbol && weighed(line.symbols[s], other))
                symbol = other;
        }
        symbols.append(symbol);
    }

    const QList<double> at = positions(line, main);
    const QList<Blank> spaces = blanks(line.inkWords);
    // Narrow glyphs stand in the middle of their room, a figure one and
    // punctuation: the blank beside them is wider by that much.
    const double em = heights.capitalHeight > 0 ? heights.capitalHeight / 0.72 : 12;
    const auto room = [&](const QString &symbol, const QString &beside) {
        // Beside a letter, a one's room is the letter's too: type kerns them.
        if (symbol == QLatin1String("1"))
            return beside.isEmpty() || beside[0].isLetter() ? 0.0 : heights.roomOfOne;
        if (symbol.size() == 1 && QStringLiteral(".,:;").contains(symbol[0]))
            return em * 0.08;
        return 0.0;
    };
    QString text;
    for (int s = 0; s < symbols.size(); ++s) {
        if (s > 0) {
            const double wide = spaceGap + room(symbols[s - 1], symbols[s]) + room(symbols[s], symbols[s - 1]);
            const bool blank = std::any_of(spaces.begin(), spaces.end(), [&](const Blank &b) {
                return b.width >= wide && b.centre > at[s - 1] && b.centre <= at[s];
            });
            if (blank)
                text += QLatin1Char(' ');
        }
        text += symbols[s];
    }
    return text;
}

QString TableCellText::withNumbers(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d[\d.,:]*(e[+-]?\d+)?%?$)"));
    QStringList tokens = text.split(QLatin1Char(' '));
    for (QString &token : tokens) {
        if (!std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        QString digits = token;
        for (QChar &c : digits) {
            if (isDigitLookalike(c))
                c = asDigit(c);
        }
        if (digits != token && number.match(digits).hasMatch())
            token = digits;
    }
    return tokens.join(QLatin1Char(' '));
}

void TableCellText::harmonizeColumns(QList<QStringList> &columns)
{
    for (QStringList &column : columns) {
        // The top cell is most often a header of another shape.
        QMap<QString, int> shapes;
        for (qsizetype r = 1; r < column.size(); ++r) {
            if (!column[r].isEmpty())
                ++shapes[shapeOf(column[r])];
        }
        QString dominant;
        for (auto it = shapes.begin(); it != shapes.end(); ++it) {
            if (dominant.isEmpty() || it.value() > shapes[dominant])
                dominant = it.key();
        }
        // Only a clear majority of codes says what a cell should look like.
        const bool code = dominant.contains(QLatin1Char('A')) || dominant.contains(QLatin1Char('9'));
        // Words (capitalised or lower case) vary too much for a shape to say anything.
        if (dominant.count(QLatin1Char('a')) > 2)
            continue;
        if (dominant.isEmpty() || !code || shapes[dominant] < 3 || shapes[dominant] * 5 < int(column.size() - 1) * 3)
            continue;
        for (QString &text : column) {
            if (text.isEmpty() || shapeOf(text) == dominant)
                continue;
            const QString fitted = inShape(text, dominant);
            if (!fitted.isEmpty())
                text = fitted;
        }
    }
}
