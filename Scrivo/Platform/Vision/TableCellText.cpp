#include "TableCellText.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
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
// the look-alikes of digits and capitals, each changed character one its
// reading doubted; empty when it differs otherwise. A letter the engine also
// took for a digit may be that digit ("AT" for "A7", "4i" for "41").
std::optional<QString> fitShape(const TableCellText::Reading &reading, const QString &shape, qsizetype i, qsizetype j)
{
    const QString &text = reading.text;
    if (j == shape.size())
        return i == text.size() ? std::optional<QString>(QString()) : std::nullopt;
    const auto allowed = [&](qsizetype k, QChar c) {
        return c == text[k] || (k < reading.doubts.size() && reading.doubts[k].contains(c));
    };
    const auto digitAt = [&](qsizetype k) -> std::optional<QChar> {
        if (text[k].isDigit())
            return text[k];
        if (isDigitLookalike(text[k]) && allowed(k, asDigit(text[k])))
            return asDigit(text[k]);
        // Figures stand as high as capitals: a small letter no higher than
        // an x is no figure misread.
        if (k < reading.doubts.size() && !QStringLiteral("acemnorsuvwxz").contains(text[k])) {
            for (const QChar c : reading.doubts[k]) {
                if (c.isDigit())
                    return c;
            }
        }
        return std::nullopt;
    };
    const QChar want = shape[j];
    if (want == QLatin1Char('9')) {
        // The longest run of digits that lets the rest fit; figures read
        // as figures all stay in it ("1024" is no "1o24").
        QString digits;
        qsizetype figures = 0;
        for (qsizetype k = i; k < text.size(); ++k) {
            const std::optional<QChar> digit = digitAt(k);
            if (!digit)
                break;
            if (figures == digits.size() && text[k].isDigit())
                ++figures;
            digits += *digit;
        }
        for (qsizetype n = digits.size(); n > std::max<qsizetype>(0, figures - 1); --n) {
            if (const std::optional<QString> rest = fitShape(reading, shape, i + n, j + 1))
                return digits.left(n) + *rest;
        }
        return std::nullopt;
    }
    if (i >= text.size())
        return std::nullopt;
    if (want == QLatin1Char('A') || want == QLatin1Char('a')) {
        // A letter in the other case, or the letter its look-alike stands for.
        const QChar c = text[i];
        const bool capital = want == QLatin1Char('A');
        QList<QChar> candidates{capital ? c.toUpper() : c.toLower()};
        if (c == QLatin1Char('0'))
            candidates.append(capital ? QLatin1Char('O') : QLatin1Char('o'));
        // An upright stroke in the other case is the stroke (I and l), before
        // the letter with a dot or a foot ("Cl" for "CI", not "Ci").
        if (QStringLiteral("1lI|").contains(c))
            candidates.prepend(capital ? QLatin1Char('I') : QLatin1Char('l'));
        const auto fits = [&](QChar candidate) {
            return candidate.isLetter() && (capital ? candidate.isUpper() : candidate.isLower()) && allowed(i, candidate);
        };
        const auto found = std::find_if(candidates.begin(), candidates.end(), fits);
        if (found == candidates.end())
            return std::nullopt;
        const std::optional<QString> rest = fitShape(reading, shape, i + 1, j + 1);
        return rest ? std::optional<QString>(*found + *rest) : std::nullopt;
    }
    if (text[i] != want)
        return std::nullopt;
    const std::optional<QString> rest = fitShape(reading, shape, i + 1, j + 1);
    return rest ? std::optional<QString>(text[i] + *rest) : std::nullopt;
}

QString inShape(const TableCellText::Reading &reading, const QString &shape)
{
    return fitShape(reading, shape, 0, 0).value_or(QString());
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

double lowerQuartile(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 4];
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
    // A glyph as tall as a letter left without a character costs twice as
    // much: the engine rarely passes over a letter, but it places its
    // characters roughly, at times a glyph off, and a dot or an accent
    // belongs to a letter beside it.
    const auto glyphSkip = [&](int j) {
        const int height = line.glyphs[j].box.height();
        return skip * height / tallest * (height * 2 >= tallest ? 2 : 1);
    };
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= m; ++j) {
            if (i == 0 && j == 0)
                continue;
            double best = std::numeric_limits<double>::max();
            char how = 0;
            if (i > 0 && j > 0) {
                // A letter or a figure is never as small as a dot or an accent.
                const QString &text = line.symbols[i - 1].text;
                const bool mark = !text.isEmpty() && text[0].isLetterOrNumber()
                    && line.glyphs[j - 1].box.height() * 3 < tallest;
                const double c = cost[i - 1][j - 1]
                    + std::abs(centre(line.symbols[i - 1].box) - centre(line.glyphs[j - 1].box)) + (mark ? 2 * skip : 0);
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

// Letters whose ink reaches below the line: descenders, tails, a cedilla
// or an ogonek.
bool reachesBelowLine(QChar c)
{
    return QStringLiteral("gjpqyQ\u00b5\u00e7\u00c7\u0105\u0119").contains(c);
}

// Where the line's letters stand: the bottom of most glyphs that do not
// descend. A u may be a micro sign the engine barely knows, and some fonts
// draw a J reaching below the line: they count only where no other letter
// stands on the line.
double baselineOf(const TableCellText::Line &line, const QList<int> &main)
{
    QList<double> bottoms, mayDescend;
    for (int s = 0; s < line.symbols.size(); ++s) {
        const QString &text = line.symbols[s].text;
        if (main[s] < 0 || text.isEmpty() || !text[0].isLetterOrNumber() || reachesBelowLine(text[0]))
            continue;
        (QStringLiteral("uUJ").contains(text[0]) ? mayDescend : bottoms).append(line.glyphs[main[s]].box.bottom());
    }
    return median(bottoms.isEmpty() ? mayDescend : bottoms);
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

// The page about a glyph, with its fringe (a zebra row is shaded), or 0
// where the glyph's ink is not at hand or the page is dark.
int pageAbout(const QImage &ink, const QRect &box)
{
    if (ink.isNull() || !ink.rect().contains(box))
        return 0;
    int page = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar *row = ink.constScanLine(y);
        for (int x = box.left(); x <= box.right(); ++x)
            page = std::max<int>(page, row[x]);
    }
    return page < 128 ? 0 : page;
}

// The edges of a row's ink to a fraction of a pixel: as wide as the ink it
// holds, about its centre. A stroke seldom falls on whole pixels, and a
// small serif is fainter than any threshold. Only the run of ink about the
// row's darkest pixel counts, not a neighbour's fringe.
std::pair<double, double> inkEdges(const QImage &ink, const QRect &box, int y, int page)
{
    const uchar *row = ink.constScanLine(y);
    int darkest = box.left();
    for (int x = box.left(); x <= box.right(); ++x) {
        if (row[x] < row[darkest])
            darkest = x;
    }
    int from = darkest, to = darkest;
    while (from > box.left() && row[from - 1] < page - 7)
        --from;
    while (to < box.right() && row[to + 1] < page - 7)
        ++to;
    double mass = 0, moment = 0;
    for (int x = from; x <= to; ++x) {
        const double dark = double(page - row[x]) / page;
        mass += dark;
        moment += dark * x;
    }
    const double centre = mass > 0 ? moment / mass : 0;
    return {centre - mass / 2, centre + mass / 2};
}

// How an upright stroke's top is drawn against its stem, from the ink of the
// top row and of a row of the stem alone: a serif font draws an l's top as
// a flag left of its stem and an I's with serifs on both sides.
enum class StrokeTop { Unknown, Bare, Flag, Serifs };

StrokeTop strokeTop(const QImage &ink, const QRect &glyph, int stemRow)
{
    // With the glyph's fringe, fainter than what found its box.
    const QRect box = glyph.adjusted(-1, 0, 1, 0);
    const int page = pageAbout(ink, box);
    if (page == 0 || stemRow <= box.top() + 1 || stemRow > box.bottom())
        return StrokeTop::Unknown;
    const auto [stemLeft, stemRight] = inkEdges(ink, box, stemRow, page);
    const auto [topLeft, topRight] = inkEdges(ink, box, box.top(), page);
    if (stemRight - stemLeft < 0.5 || topRight - topLeft < 0.5)
        return StrokeTop::Unknown;
    const double left = stemLeft - topLeft, right = topRight - stemRight;
    if (left < 0.2)
        return StrokeTop::Bare;
    return right >= 0.22 ? StrokeTop::Serifs : right <= 0.12 ? StrokeTop::Flag : StrokeTop::Unknown;
}

// Whether a tall stroke is crossed by a bar about the top of the small
// letters, as a t is and an l is not, from the rows about that top against
// a row of the stem below it; none where the ink cannot tell.
std::optional<bool> crossedAtSmallTop(const QImage &ink, const QRect &glyph, int smallTop, int stemRow)
{
    const QRect box = glyph.adjusted(-1, 0, 1, 0);
    const int page = pageAbout(ink, box);
    // A flag or serif on the stroke's top row is no bar.
    if (page == 0 || smallTop - 1 <= box.top() || smallTop + 1 >= stemRow || stemRow > box.bottom())
        return std::nullopt;
    const auto [stemLeft, stemRight] = inkEdges(ink, box, stemRow, page);
    if (stemRight - stemLeft < 0.5)
        return std::nullopt;
    double widest = 0;
    for (int y = smallTop - 1; y <= smallTop + 1; ++y) {
        const auto [left, right] = inkEdges(ink, box, y, page);
        widest = std::max(widest, right - left);
    }
    return widest >= stemRight - stemLeft + 1;
}

// Whether ink stands under a glyph a blank row below it, as a comma
// below does, and none joins it.
bool markApartBelow(const QImage &ink, const QRect &glyph)
{
    const QRect below(glyph.left(), glyph.bottom() + 1, glyph.width(), 4);
    const int page = pageAbout(ink, glyph.united(below));
    if (page == 0)
        return false;
    const auto inked = [&](int y, double darkness) {
        const uchar *row = ink.constScanLine(y);
        for (int x = below.left(); x <= below.right(); ++x) {
            if (page - row[x] >= darkness * page)
                return true;
        }
        return false;
    };
    if (inked(below.top(), 0.4))
        return false;
    for (int y = below.top() + 1; y <= below.bottom(); ++y) {
        if (inked(y, 0.5))
            return true;
    }
    return false;
}

// A character without its accents: "é" is an e.
QString baseOf(const QString &text)
{
    return text.normalized(QString::NormalizationForm_D).left(1);
}

// Two glyphs of about one size, standing alike on the line: others are plainly unlike.
bool comparableShapes(const TableCellText::Shape &a, const TableCellText::Shape &b)
{
    return std::abs(a.top - b.top) <= 1 && std::abs(a.ink.width() - b.ink.width()) <= 2
        && std::abs(a.ink.height() - b.ink.height()) <= 2;
}

// The glyph's ink cut from the line's, as darkness against the page about
// it (a zebra row is shaded), or none where the ink is not at hand.
TableCellText::Shape shapeOf(const TableCellText::Line &line, const QRect &box, double baseline)
{
    const QRect cut = box.adjusted(-1, -1, 1, 1);
    if (line.ink.isNull() || !line.ink.rect().contains(cut))
        return {};
    QImage dark = line.ink.copy(cut);
    int page = 1;
    for (int y = 0; y < dark.height(); ++y) {
        const uchar *row = dark.constScanLine(y);
        page = std::max<int>(page, *std::max_element(row, row + dark.width()));
    }
    for (int y = 0; y < dark.height(); ++y) {
        uchar *row = dark.scanLine(y);
        for (int x = 0; x < dark.width(); ++x)
            row[x] = uchar(std::max(0, page - row[x]) * 255 / page);
    }
    return {dark, cut.top() - int(std::lround(baseline)), box};
}

// The darkest ink in the middle third of a glyph, both ways (0 to 255): a
// dotted or slashed zero has some there, an O none.
int inkAtCentre(const TableCellText::Shape &shape)
{
    // Within the pixel of fringe about the glyph.
    const int width = int(shape.ink.width()) - 2, height = int(shape.ink.height()) - 2;
    if (width < 3 || height < 3)
        return 0;
    int darkest = 0;
    for (int y = 1 + height / 3; y < 1 + height - height / 3; ++y) {
        const uchar *row = shape.ink.constScanLine(y);
        for (int x = 1 + width / 3; x < 1 + width - width / 3; ++x)
            darkest = std::max<int>(darkest, row[x]);
    }
    return darkest;
}

// How unlike two glyphs are, from 0 (the same ink) to 1 (none in common):
// stood on one baseline, their left edges a pixel apart at most, the ink
// that differs against all the ink of both.
double shapeDistance(const TableCellText::Shape &a, const TableCellText::Shape &b)
{
    const auto dark = [](const QImage &ink, int x, int y) -> int {
        if (x < 0 || y < 0 || x >= ink.width() || y >= ink.height())
            return 0;
        return ink.constScanLine(y)[x];
    };
    const int top = std::min(a.top, b.top);
    const int bottom = std::max(a.top + a.ink.height(), b.top + b.ink.height());
    double best = 1;
    for (int dx = -1; dx <= 1; ++dx) {
        int differs = 0, all = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = std::min(0, dx); x < std::max(a.ink.width(), b.ink.width() + dx); ++x) {
                const int inA = dark(a.ink, x, y - a.top);
                const int inB = dark(b.ink, x - dx, y - b.top);
                differs += std::abs(inA - inB);
                all += std::max(inA, inB);
            }
        }
        if (all > 0)
            best = std::min(best, double(differs) / all);
    }
    return best;
}

// The nearest of a character's glyphs in the table to this one, but for itself.
double nearestShape(const QList<TableCellText::Shape> &shapes, const TableCellText::Shape &glyph)
{
    double best = 1;
    for (const TableCellText::Shape &shape : shapes) {
        if (shape.box != glyph.box && comparableShapes(shape, glyph))
            best = std::min(best, shapeDistance(shape, glyph));
    }
    return best;
}

// Whether the engine took the character for the other one too, with some confidence.
bool weighed(const TableCellText::Symbol &symbol, const QString &other, float confidence = 5)
{
    // The engine may name an accented letter composed or decomposed.
    const QString composed = other.normalized(QString::NormalizationForm_C);
    return std::any_of(symbol.alternatives.begin(), symbol.alternatives.end(),
                       [&](const QPair<QString, float> &alternative) {
                           return alternative.second >= confidence
                               && alternative.first.normalized(QString::NormalizationForm_C) == composed;
                       });
}

// A glyph the engine read as two characters of one word ("G65" for "G5",
// "2.77 MB", "CMakelLists", "ĀÀlesund"); the likelier one stays:
// - two look-alikes, each what the engine also took the other for, on one glyph;
// - one character twice on one glyph no wider than that character's narrower
//   glyphs elsewhere in the table (two touching, "ff", are wider), where the
//   line's glyphs hold fewer characters than read;
// - one letter with two accents, the engine all but sure it is both;
// - an l and an L side by side, the engine all but sure it is both, and no
//   glyph near them as narrow as an l.
void dropDoubled(TableCellText::Line &line, const TableCellText::Heights &heights)
{
    const double em = heights.capitalHeight > 0 ? heights.capitalHeight / 0.72 : 12;
    // The characters the line's glyphs can hold: one for each that stands on
    // the baseline (not the accents and dots above letters), two or more for
    // one much wider than the character it was matched to (touching letters).
    qsizetype room = 0;
    {
        const QList<int> main = mainGlyphs(line);
        const double baseline = baselineOf(line, main);
        for (int g = 0; g < line.glyphs.size(); ++g) {
            const QRect &box = line.glyphs[g].box;
            if (box.bottom() < baseline - heights.xHeight / 2)
                continue;
            // Without the table's own widths, a character is at most about
            // three quarters of the font size wide; m, w, M and W a whole one.
            const auto matched = std::find(main.begin(), main.end(), g);
            const QString text = matched == main.end() ? QString() : line.symbols[matched - main.begin()].text;
            const double usual = heights.widths.value(text, 0);
            const double widest = usual > 0 ? usual * 1.4 : em * (QStringLiteral("mwMW").contains(text) && !text.isEmpty() ? 1.0 : 0.75);
            // A blob much wider holds as many characters as half the font
            // size goes into it ("vil" in one blob holds three).
            room += box.width() > widest ? std::max(2, int(std::lround(box.width() / (em * 0.5)))) : 1;
        }
    }
    for (int s = 0; s + 1 < line.symbols.size();) {
        const QList<int> main = mainGlyphs(line);
        const TableCellText::Symbol &a = line.symbols[s];
        const TableCellText::Symbol &b = line.symbols[s + 1];
        if (a.word != b.word) {
            ++s;
            continue;
        }
        const bool oneGlyph = (main[s] < 0) != (main[s + 1] < 0);
        const int glyph = main[s] >= 0 ? main[s] : main[s + 1];
        const bool lookAlikes = oneGlyph && weighed(a, b.text, 10) && weighed(b, a.text, 10);
        const double alone = heights.narrowWidths.value(a.text, heights.widths.value(a.text, 0));
        const bool twice = oneGlyph && a.text == b.text && alone > 0 && line.glyphs[glyph].box.width() <= alone * 1.25
            && room < line.symbols.size();
        const bool sure = weighed(a, b.text, 30) || weighed(b, a.text, 30);
        const bool accents = a.text != b.text && a.text.size() == 1 && b.text.size() == 1 && baseOf(a.text) == baseOf(b.text)
            && a.text != baseOf(a.text) && b.text != baseOf(b.text) && weighed(a, b.text, 30) && weighed(b, a.text, 30);
        const bool ell = (a.text + b.text == QLatin1String("lL") || a.text + b.text == QLatin1String("Ll")) && sure
            && std::none_of(main.begin() + s, main.begin() + s + 2, [&](int g) {
                   return g >= 0 && line.glyphs[g].box.width() <= em * 0.35;
               });
        if (ell) {
            line.symbols.removeAt(a.text == QLatin1String("l") ? s : s + 1);
            continue;
        }
        if (lookAlikes || twice || accents) {
            line.symbols.removeAt(a.confidence >= b.confidence ? s + 1 : s);
            continue;
        }
        ++s;
    }
}
}

namespace {
// Signs on the baseline the engine often passes over, each a glyph alone in
// its place along the line that no character read stands on: a flat stroke
// as wide as a letter is an underscore ("invoice0042.pdf", "ided25519.pub"),
// a dot as wide as it is high between figures a decimal point ("27 MB" for
// "2.7 MB").
void addPassedOverSigns(TableCellText::Line &line, const TableCellText::Heights &heights)
{
    if (line.symbols.isEmpty() || heights.capitalHeight <= 0)
        return;
    const double em = heights.capitalHeight / 0.72;
    const QList<int> main = mainGlyphs(line);
    const double baseline = baselineOf(line, main);
    const auto centre = [](const QRect &box) { return box.left() + box.width() / 2.0; };
    QList<QPair<QRect, QString>> signs;
    for (int g = 0; g < line.glyphs.size(); ++g) {
        const QRect &box = line.glyphs[g].box;
        const bool stroke = box.height() <= std::max(2.0, em * 0.12)
            && box.width() >= std::max(em * 0.4, box.height() * 3.0) && box.width() <= em * 0.9
            && box.top() >= baseline - 1 && box.top() <= baseline + em * 0.3;
        const bool dot = box.height() <= std::max(2.0, em * 0.2) && std::abs(box.width() - box.height()) <= 1
            && std::abs(box.bottom() - baseline) <= 1;
        if (!stroke && !dot)
            continue;
        // The glyph of a sign the engine read (a stop, a dash) is that sign;
        // a dot matched to a letter or figure is most likely part of one.
        const auto matched = std::find(main.begin(), main.end(), g);
        if (matched != main.end()) {
            const QString &text = line.symbols[matched - main.begin()].text;
            if (dot || text.isEmpty() || !text[0].isLetterOrNumber())
                continue;
        }
        const bool alone = std::none_of(line.glyphs.begin(), line.glyphs.end(), [&](const TableCellText::Glyph &other) {
            return &other != &line.glyphs[g]
                && std::min(other.box.right(), box.right()) - std::max(other.box.left(), box.left()) >= 1;
        });
        if (alone)
            signs.append({box, stroke ? QStringLiteral("_") : QStringLiteral(".")});
    }
    for (const auto &found : signs) {
        // Named, not bound: lambdas below use it, which clang refuses for a structured binding.
        const QRect &box = found.first;
        const QString &sign = found.second;
        qsizetype at = 0;
        while (at < line.symbols.size() && centre(line.symbols[at].box) < centre(box))
            ++at;
        // A stop only between figures, where the engine read no stop near
        // it: elsewhere a lone dot is more often part of a letter the
        // engine placed roughly.
        if (sign == QLatin1String(".")) {
            const auto figure = [&](qsizetype k) {
                return k >= 0 && k < line.symbols.size() && line.symbols[k].text.size() == 1
                    && line.symbols[k].text[0].isDigit();
            };
            const bool stopNear = std::any_of(line.symbols.begin(), line.symbols.end(), [&](const TableCellText::Symbol &symbol) {
                return (symbol.text == QLatin1String(".") || symbol.text == QLatin1String(","))
                    && std::abs(centre(symbol.box) - centre(box)) <= em;
            });
            if (!figure(at - 1) || !figure(at) || stopNear)
                continue;
        }
        const TableCellText::Symbol &before = line.symbols[at > 0 ? at - 1 : 0];
        line.symbols.insert(at, {sign, box, before.word, before.confidence, {}});
    }
}
}

namespace {
// The shape of the ink of a mark above a letter, from the grey of its pixels
// and of those around it (the thin ends of an accent are fainter than the
// threshold that found it).
struct MarkShape {
    double mass = 0;      // in fully dark pixels
    // How the ink leans: the correlation of its columns with its rows, below
    // zero where it rises to the right as an acute does. A dot, a ring and a
    // bar are symmetric: however they fall on the pixels, their ink's rows
    // and columns are independent.
    double slant = 0;
    int columns = 0;      // columns with a half-dark pixel or more
    double spread = 0;    // the deviation of its rows, in pixels
    // How much wider its ink is below its middle than above, in pixels: a
    // circumflex opens downwards, a caron upwards; a dot or a bar does not.
    double opening = 0;
};

// The marks above a letter: glyphs of no character of their own wholly above
// it, within its width.
QList<QRect> marksOver(const TableCellText::Line &line, const QList<int> &main, const QRect &body)
{
    QList<QRect> marks;
    for (int g = 0; g < line.glyphs.size(); ++g) {
        const QRect &mark = line.glyphs[g].box;
        if (!main.contains(g) && mark.bottom() < body.top() && mark.right() >= body.left() && mark.left() <= body.right())
            marks.append(mark);
    }
    return marks;
}

MarkShape markShape(const TableCellText::Line &line, const QRect &mark, const QRect &body)
{
    MarkShape shape;
    if (line.ink.isNull() || line.ink.format() != QImage::Format_Grayscale8)
        return shape;
    const QRect area = QRect(QPoint(mark.left() - 1, mark.top() - 1), QPoint(mark.right() + 1, body.top() - 1))
                           .intersected(line.ink.rect());
    // The ink of the area, but for the glyphs beside it and the grey fringe of their strokes.
    struct Pixel {
        int x, y;
        double weight;
    };
    QList<Pixel> ink;
    QList<double> columnPeak(std::max(0, area.width()), 0.0);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *row = line.ink.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const double weight = (255 - row[x]) / 255.0;
            if (weight < 0.1 || std::any_of(line.glyphs.begin(), line.glyphs.end(), [&](const TableCellText::Glyph &g) {
                    return g.box != body && g.box != mark && g.box.adjusted(-1, 0, 1, 0).contains(x, y);
                }))
                continue;
            ink.append({x, y, weight});
            columnPeak[x - area.left()] = std::max(columnPeak[x - area.left()], weight);
        }
    }
    // Weighted sums of 1, x, y, x², y² and xy over the pixels below (or
    // above) a row, or all of them.
    struct Moments {
        double w = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
        void add(const Pixel &p)
        {
            w += p.weight;
            x += p.weight * p.x;
            y += p.weight * p.y;
            xx += p.weight * p.x * p.x;
            yy += p.weight * p.y * p.y;
            xy += p.weight * p.x * p.y;
        }
        double varianceX() const { return std::max(0.0, xx / w - (x / w) * (x / w)); }
        double varianceY() const { return std::max(0.0, yy / w - (y / w) * (y / w)); }
    };
    Moments all;
    for (const Pixel &p : ink)
        all.add(p);
    if (all.w <= 0)
        return shape;
    shape.mass = all.w;
    const double vx = all.varianceX(), vy = all.varianceY();
    const double cxy = all.xy / all.w - (all.x / all.w) * (all.y / all.w);
    shape.slant = vx > 0.01 && vy > 0.01 ? cxy / std::sqrt(vx * vy) : 0;
    shape.spread = std::sqrt(vy);
    Moments upper, lower;
    for (const Pixel &p : ink)
        (p.y > all.y / all.w ? lower : upper).add(p);
    if (upper.w > 0.3 && lower.w > 0.3)
        shape.opening = std::sqrt(lower.varianceX()) - std::sqrt(upper.varianceX());
    shape.columns = int(std::count_if(columnPeak.begin(), columnPeak.end(), [](double w) { return w >= 0.5; }));
    return shape;
}
}

namespace {
struct HeightSamples {
    QList<double> small, capitals, ascenders, ones, figures, dots;
    // Heights of capital letters alone and of figures alone (but for the one).
    QList<double> letterCapitals, figureTops;
    // Heights of ones read in numbers.
    QList<double> oneTops;
    QMap<QString, QList<double>> widths;
    QMap<QString, QList<TableCellText::Shape>> shapes;
};

HeightSamples heightSamples(const QList<TableCellText::Line> &lines)
{
    HeightSamples samples;
    for (const TableCellText::Line &line : lines) {
        const QList<int> main = mainGlyphs(line);
        const double baseline = baselineOf(line, main);
        for (int s = 0; s < line.symbols.size(); ++s) {
            const QString &text = line.symbols[s].text;
            if (main[s] < 0 || text.size() != 1)
                continue;
            const double height = baseline - line.glyphs[main[s]].box.top();
            // A glyph beside a character without one may be theirs together
            // ("da" in one blob is as high as the d).
            const bool alone = (s == 0 || main[s - 1] >= 0) && (s + 1 == main.size() || main[s + 1] >= 0);
            if (alone)
                samples.widths[text].append(line.glyphs[main[s]].box.width());
            // The engine sure of the character and of nothing else for it.
            const auto &alternatives = line.symbols[s].alternatives;
            if (alone && text[0].isLetterOrNumber() && line.symbols[s].confidence >= 97
                && std::none_of(alternatives.begin(), alternatives.end(), [](const auto &a) { return a.second >= 5; })
                && samples.shapes[text].size() < 12) {
                if (TableCellText::Shape shape = shapeOf(line, line.glyphs[main[s]].box, baseline); !shape.ink.isNull())
                    samples.shapes[text].append(shape);
            }
            if (alone && (text == QLatin1String("i") || text == QLatin1String("j"))) {
                if (const QList<QRect> marks = marksOver(line, main, line.glyphs[main[s]].box); marks.size() == 1)
                    samples.dots.append(markShape(line, marks[0], line.glyphs[main[s]].box).mass);
            }
            if (text[0].isDigit())
                (text[0] == QLatin1Char('1') ? samples.ones : samples.figures).append(line.glyphs[main[s]].box.width());
            if (alone && QStringLiteral("aemnr").contains(text[0]))
                samples.small.append(height);
            else if (alone && QStringLiteral("ABDEFHLMNPRTU0123456789").contains(text[0]))
                samples.capitals.append(height);
            else if (alone && QStringLiteral("bdhk").contains(text[0]))
                samples.ascenders.append(height);
            if (alone && text == QLatin1String("1")) {
                bool number = true;
                for (const TableCellText::Symbol &other : line.symbols) {
                    if (other.word == line.symbols[s].word && other.text.size() == 1
                        && !QStringLiteral("0123456789.,:+-e").contains(other.text[0]))
                        number = false;
                }
                if (number)
                    samples.oneTops.append(height);
            }
            if (alone && QStringLiteral("ABDEFHLMNPRTU").contains(text[0]))
                samples.letterCapitals.append(height);
            else if (alone && QStringLiteral("023456789").contains(text[0]))
                samples.figureTops.append(height);
        }
    }
    return samples;
}
}

TableCellText::Heights TableCellText::heights(const QList<Line> &lines)
{
    HeightSamples samples = heightSamples(lines);
    const double room = samples.ones.isEmpty() || samples.figures.isEmpty()
        ? 0
        : std::max(0.0, (median(samples.figures) - median(samples.ones)) / 2);
    Heights result;
    result.xHeight = median(samples.small);
    result.capitalHeight = median(samples.capitals);
    result.roomOfOne = room;
    result.dotMass = median(samples.dots);
    // The engine's boxes are rough, and a character sure in itself may have
    // been matched to its neighbour's glyph: a glyph drawn as another
    // character's shows neither, and a glyph shows how its character is
    // drawn only where another of the same is drawn alike.
    // A glyph as high as its character stands: small letters as high as
    // the table's, those with a descender reaching below the line, the
    // rest higher.
    for (auto it = samples.shapes.begin(); it != samples.shapes.end(); ++it) {
        const QChar c = it.key()[0];
        it.value().removeIf([&](const Shape &shape) {
            const int height = -shape.top - 1;
            const int below = shape.top + int(shape.ink.height()) - 2;
            if (c.unicode() >= 0x80 || result.xHeight <= 0)
                return true;
            if (QStringLiteral("acemnorsuvwxz").contains(c))
                return std::abs(height - result.xHeight) > 1 || below > 0;
            if (QStringLiteral("gpqy").contains(c))
                return std::abs(height - result.xHeight) > 1 || below < 2;
            if (c == QLatin1Char('i') || c == QLatin1Char('j'))
                return true;
            return height < result.xHeight + 1.5;
        });
    }
    QMap<QString, QList<bool>> conflicting;
    for (auto it = samples.shapes.begin(); it != samples.shapes.end(); ++it)
        conflicting[it.key()] = QList<bool>(it.value().size(), false);
    for (auto a = samples.shapes.begin(); a != samples.shapes.end(); ++a) {
        for (auto b = std::next(a); b != samples.shapes.end(); ++b) {
            if (baseOf(a.key()) == baseOf(b.key()))
                continue;
            for (qsizetype i = 0; i < a.value().size(); ++i) {
                for (qsizetype j = 0; j < b.value().size(); ++j) {
                    if (comparableShapes(a.value()[i], b.value()[j]) && shapeDistance(a.value()[i], b.value()[j]) <= 0.06)
                        conflicting[a.key()][i] = conflicting[b.key()][j] = true;
                }
            }
        }
    }
    for (auto it = samples.shapes.begin(); it != samples.shapes.end(); ++it) {
        const QList<Shape> &all = it.value();
        QList<Shape> confirmed;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (conflicting[it.key()][i])
                continue;
            for (qsizetype j = 0; j < all.size(); ++j) {
                if (j != i && !conflicting[it.key()][j] && comparableShapes(all[i], all[j]) && shapeDistance(all[i], all[j]) <= 0.06) {
                    confirmed.append(all[i]);
                    break;
                }
            }
        }
        if (!confirmed.isEmpty())
            result.shapes[it.key()] = confirmed;
    }
    // Only heights the table shows often enough to measure.
    const auto measured = [](const QList<double> &values) { return values.size() >= 3 ? median(values) : 0.0; };
    result.ascenderHeight = measured(samples.ascenders);
    result.letterHeight = measured(samples.letterCapitals);
    result.figureHeight = measured(samples.figureTops);
    // A one's flag may reach higher than the other figures (DejaVu Serif):
    // only the ones the table shows in its numbers tell how high it stands.
    if (const double one = measured(samples.oneTops); one > result.figureHeight)
        result.figureHeight = one;
    else if (one <= 0)
        result.figureHeight = 0;
    // A glyph that touches its neighbour only ever widens the character's
    // ink ("rf", "ff" in one blob), and such blobs may be most of a
    // character's samples: one character alone is as wide as its narrower glyphs.
    for (auto it = samples.widths.begin(); it != samples.widths.end(); ++it) {
        if (it.value().size() >= 2) {
            result.widths[it.key()] = median(it.value());
            result.narrowWidths[it.key()] = lowerQuartile(it.value());
        }
    }
    // Figures are drawn as wide as each other (but for a one, in some
    // fonts): a figure the table shows too few times to measure is as wide
    // as its figures.
    if (samples.figures.size() >= 2) {
        for (char digit = '0'; digit <= '9'; ++digit) {
            const QString figure(QLatin1Char{digit});
            if (digit != '1' && !result.widths.contains(figure)) {
                result.widths[figure] = median(samples.figures);
                result.narrowWidths[figure] = lowerQuartile(samples.figures);
            }
        }
    }
    return result;
}

TableCellText::Heights TableCellText::heights(const QList<Line> &lines, const Heights &fallback)
{
    // One letter alone may be measured a pixel off.
    const HeightSamples samples = heightSamples(lines);
    // Two that disagree say nothing: one may be a letter misread ("Ea" for "C2").
    const auto measured = [](const QList<double> &values, double otherwise) {
        if (values.size() >= 3 || (values.size() == 2 && std::abs(values[0] - values[1]) <= 1))
            return median(values);
        return otherwise;
    };
    Heights result = fallback;
    result.xHeight = measured(samples.small, fallback.xHeight);
    result.capitalHeight = measured(samples.capitals, fallback.capitalHeight);
    return result;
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

void TableCellText::Reading::append(const Reading &other, QChar separator)
{
    if (!text.isEmpty() && !other.text.isEmpty()) {
        text += separator;
        doubts.append(QString());
    }
    text += other.text;
    doubts += other.doubts;
}

QString TableCellText::text(const Line &line, const Heights &heights, int spaceGap)
{
    return reading(line, heights, spaceGap).text;
}

TableCellText::Reading TableCellText::reading(Line line, const Heights &heights, int spaceGap)
{
    addPassedOverSigns(line, heights);
    dropDoubled(line, heights);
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
    // A height that leaves no doubt: within half a pixel of one of the row's
    // two heights and at least a pixel and a half from the other, or, where
    // they stand three pixels apart or more, within a pixel of one and at
    // least two from the other (small type shows the curved tops of C, O
    // and S a pixel lower than the flat ones), on a glyph that is surely
    // the character's (the engine placed it over the glyph).
    const auto clearCaseOf = [&](double height, bool sure) -> int {
        if (heights.xHeight <= 0 || rise < 2)
            return 0;
        const double toCapital = std::abs(height - heights.capitalHeight);
        const double toSmall = std::abs(height - heights.xHeight);
        const bool roomy = sure && rise >= 3;
        if (toCapital <= 0.5 || (roomy && toCapital <= 1 && toSmall >= 2))
            return 1;
        if (toSmall <= 0.5 || (roomy && toSmall <= 1 && toCapital >= 2))
            return -1;
        return 0;
    };
    // Capitals stand about 0.72 of the font size high.
    const double em = heights.capitalHeight > 0 ? heights.capitalHeight / 0.72 : 12;
    // The glyph a character stands on: its own, or where it has none the
    // tallest its box centres on, a blob that holds several characters.
    const auto blobOf = [&](int s) {
        if (main[s] >= 0)
            return main[s];
        const double centre = line.symbols[s].box.left() + line.symbols[s].box.width() / 2.0;
        int found = -1;
        for (int g = 0; g < line.glyphs.size(); ++g) {
            const QRect &box = line.glyphs[g].box;
            if (box.left() <= centre && centre <= box.right()
                && (found < 0 || box.height() > line.glyphs[found].box.height()))
                found = g;
        }
        return found;
    };
    // The top of a letter's ink on a blob of touching letters, for the
    // first or the last character on it, in the columns that only its own
    // box covers: the two fifths of them farthest from its neighbour (the
    // engine's boxes are rough, and a neighbour's ink may reach into them),
    // or their middle fifth for a round letter, whose sides stand lower.
    const auto ownTop = [&](int s, bool round) -> std::optional<int> {
        const int g = blobOf(s);
        if (g < 0)
            return std::nullopt;
        const QRect &blob = line.glyphs[g].box;
        const bool before = s > 0 && blobOf(s - 1) == g;
        const bool after = s + 1 < main.size() && blobOf(s + 1) == g;
        if (before == after)
            return std::nullopt;
        // A neighbour reaching below the line takes the blob's bottom with it.
        if (const QString &beside = line.symbols[before ? s - 1 : s + 1].text;
            !beside.isEmpty() && reachesBelowLine(beside[0]))
            return std::nullopt;
        int from = std::max(blob.left(), line.symbols[s].box.left());
        int to = std::min(blob.right(), line.symbols[s].box.right());
        if (before)
            from = std::max(from, line.symbols[s - 1].box.right() + 1);
        else
            to = std::min(to, line.symbols[s + 1].box.left() - 1);
        const int page = pageAbout(line.ink, blob);
        if (page == 0 || to - from + 1 < std::max(2.0, heights.xHeight * 0.5))
            return std::nullopt;
        if (round) {
            const int part = std::max(1, (to - from + 1) / 5);
            from = (from + to + 1 - part) / 2;
            to = from + part - 1;
        } else if (const int part = std::max(1, (to - from + 1) * 2 / 5); before) {
            from = to - part + 1;
        } else {
            to = from + part - 1;
        }
        // Not an accent's ink: that is a glyph of its own.
        const auto apart = [&](int x, int y) {
            for (int k = 0; k < line.glyphs.size(); ++k) {
                if (k != g && line.glyphs[k].box.contains(x, y))
                    return true;
            }
            return false;
        };
        for (int y = blob.top(); y <= blob.bottom(); ++y) {
            const uchar *row = line.ink.constScanLine(y);
            for (int x = from; x <= to; ++x) {
                if (row[x] < page / 2 && !apart(x, y))
                    return y;
            }
        }
        return std::nullopt;
    };
    // Whether a column between a glyph's left and right edges is left blank
    // from its top to halfway down, with ink at its foot: a u's shape.
    const auto openAtTop = [&](int left, int right, int top, int bottom) {
        if (line.ink.isNull() || !line.ink.rect().contains(QRect(QPoint(left, top), QPoint(right, bottom))))
            return false;
        const auto darkest = [&](int x, int from, int to) {
            int level = 255;
            for (int y = from; y <= to; ++y)
                level = std::min<int>(level, line.ink.constScanLine(y)[x]);
            return (255 - level) / 255.0;
        };
        const int halfway = top + (bottom - top) / 2;
        for (int x = left + 1; x < right; ++x) {
            if (darkest(x, top, halfway - 1) < 0.25 && darkest(x, bottom - 1, bottom) >= 0.5)
                return true;
        }
        return false;
    };
    QStringList symbols;
    QList<QString> doubts;
    for (int s = 0; s < line.symbols.size(); ++s) {
        QString symbol = line.symbols[s].text;
        QString doubt;
        // A figure and the letter drawn like it (1 and l or I, 0 and O) the
        // engine tells apart by little more than context: any weight it gave
        // the other is a doubt.
        const auto lookAlikes = [](const QString &a, const QString &b) {
            const auto pair = [](const QString &figure, const QString &letter) {
                return figure.size() == 1 && letter.size() == 1 && figure[0].isDigit() && isDigitLookalike(letter[0])
                    && asDigit(letter[0]) == figure[0];
            };
            return pair(a, b) || pair(b, a);
        };
        for (const auto &[other, confidence] : line.symbols[s].alternatives) {
            const QString one = other.normalized(QString::NormalizationForm_C);
            if ((confidence >= 5 || lookAlikes(symbol, one)) && one.size() == 1 && !doubt.contains(one))
                doubt += one;
        }
        // A glyph drawn as the table draws a character the engine was sure
        // of elsewhere, and unlike its glyphs of the character read, is that
        // character: a font draws a character alike wherever it stands.
        // Only where the engine doubted: comparing every glyph costs time.
        const bool doubted = line.symbols[s].confidence < 99 || !doubt.isEmpty();
        if (doubted && main[s] >= 0 && symbol.size() == 1 && symbol[0].isLetterOrNumber() && !heights.shapes.isEmpty()
            && (s == 0 || main[s - 1] >= 0) && (s + 1 == main.size() || main[s + 1] >= 0)) {
            const Shape own = shapeOf(line, line.glyphs[main[s]].box, baseline);
            // Where the table shows none of the character read, unlike it;
            // but some fonts draw an I, an l and a one, or an O and a zero,
            // as one glyph, and only the table's own can tell.
            const bool seen = heights.shapes.contains(symbol);
            const double read = own.ink.isNull() ? 0 : seen ? nearestShape(heights.shapes[symbol], own) : 1;
            QString like;
            double nearest = 1;
            for (auto it = heights.shapes.begin(); it != heights.shapes.end() && !own.ink.isNull(); ++it) {
                const QString &one = it.key();
                // An accented letter's glyph is its body.
                if (baseOf(one) == baseOf(symbol))
                    continue;
                const double near = nearestShape(it.value(), own);
                if (near < nearest) {
                    nearest = near;
                    like = one;
                }
            }
            // A glyph drawn as the character read beside it says the
            // engine's boxes are a letter off ("millisecond" with its i on
            // the s), not that the character is misread.
            const auto inPlace = [&](int k) {
                return k < 0 || k >= main.size() || line.symbols[k].text != like;
            };
            const auto alike = [&](const QString &set) { return set.contains(symbol) && set.contains(like); };
            // The same ink as the other's glyphs, all but a pixel, and plainly not this one's.
            if (!like.isEmpty() && nearest <= 0.06 && read >= 0.15 && inPlace(s - 1) && inPlace(s + 1)
                && (seen || !(alike(QStringLiteral("Il1")) || alike(QStringLiteral("O0o"))))) {
                // The accents read on it stay: its glyph is the letter's body.
                symbol = (like + symbol.normalized(QString::NormalizationForm_D).mid(1)).normalized(QString::NormalizationForm_C);
                doubt.remove(symbol);
            }
        }
        // A t is crossed at the top of the small letters; a tall stroke
        // read as a t where the engine listed an l, and not crossed, is the l.
        if (symbol == QLatin1String("t") && main[s] >= 0 && heights.xHeight > 0
            && (s == 0 || main[s - 1] >= 0) && (s + 1 == main.size() || main[s + 1] >= 0)
            && weighed(line.symbols[s], QStringLiteral("l"), 0)) {
            const QRect &box = line.glyphs[main[s]].box;
            const int smallTop = int(std::lround(baseline - heights.xHeight));
            const int stemRow = int(std::lround(baseline - heights.xHeight / 2));
            const std::optional<bool> crossed = baseline - box.top() >= heights.xHeight + 2
                ? crossedAtSmallTop(line.ink, box, smallTop, stemRow)
                : std::nullopt;
            if (crossed == false) {
                symbol = QStringLiteral("l");
                doubt.remove(symbol);
                doubt += QStringLiteral("t");
            }
        }
        // An i on a blob of touching letters ("rin" in one glyph): the one
        // mark over the blob, where no other letter read on it has a dot or
        // an accent, is the i's, and an acute where it leans.
        const bool shared = main[s] < 0 || (s > 0 && main[s - 1] < 0) || (s + 1 < main.size() && main[s + 1] < 0);
        if (symbol == QLatin1String("i") && shared && weighed(line.symbols[s], QStringLiteral("\u00ed"), 0)) {
            if (const int g = blobOf(s); g >= 0) {
                const QRect &blob = line.glyphs[g].box;
                int marked = 0;
                for (const Symbol &other : line.symbols) {
                    const double at = other.box.left() + other.box.width() / 2.0;
                    if (at >= blob.left() && at <= blob.right()
                        && (other.text == QLatin1String("i") || other.text == QLatin1String("j")
                            || other.text.normalized(QString::NormalizationForm_D).size() > 1))
                        ++marked;
                }
                if (const QList<QRect> marks = marksOver(line, main, blob); marks.size() == 1 && marked == 1) {
                    const MarkShape mark = markShape(line, marks[0], blob);
                    if (mark.mass >= 0.8 && mark.slant <= -0.4 && mark.columns <= 3) {
                        doubt += symbol;
                        symbol = QStringLiteral("\u00ed");
                    }
                }
            }
        }
        // A serif font's l and I, told apart by their tops; on a blob
        // with a small letter beside it the stroke alone rises above the
        // small letters.
        if (symbol == QLatin1String("l") || symbol == QLatin1String("I")) {
            const bool own = main[s] >= 0;
            const int g = own ? main[s]
                : s + 1 < main.size() && main[s + 1] >= 0 ? main[s + 1]
                : s > 0 && main[s - 1] >= 0 ? main[s - 1] : -1;
            const int n = int(main.size());
            // The characters read on the stroke's glyph besides it.
            bool small = true, shared = false;
            for (int k = std::max(0, s - 1); k <= std::min(n - 1, s + 1); ++k) {
                if (k == s || !(main[k] == g || (own && main[k] < 0)))
                    continue;
                shared = true;
                small = small && line.symbols[k].text.size() == 1
                    && QStringLiteral("acemnorsuvwxz").contains(line.symbols[k].text[0]);
            }
            if (g >= 0 && small) {
                const QRect &box = line.glyphs[g].box;
                const int stemRow = shared ? int(std::lround(baseline - heights.xHeight)) - 1 : box.top() + box.height() / 2;
                const StrokeTop top = shared && heights.xHeight <= 0 ? StrokeTop::Unknown : strokeTop(line.ink, box, stemRow);
                const QString other = symbol == QLatin1String("l") ? QStringLiteral("I") : QStringLiteral("l");
                const bool says = top == (other == QLatin1String("l") ? StrokeTop::Flag : StrokeTop::Serifs);
                if (says && weighed(line.symbols[s], other, 0))
                    symbol = other;
                // Where the ink tells, the other letter is no doubt left.
                if (top == StrokeTop::Flag)
                    doubt.remove(QLatin1Char('I'));
                else if (top == StrokeTop::Serifs)
                    doubt.remove(QLatin1Char('l'));
            }
        }
        if (main[s] >= 0) {
            const Glyph &glyph = line.glyphs[main[s]];
            // One glyph, not two touching ones: no wider than such a letter
            // is (a w the widest; a monospaced font with a small x-height
            // draws its letters up to three quarters of the font size wide),
            // and no neighbour left without a glyph of its own.
            const double widest = std::max(em * 0.75, heights.xHeight * (symbol.compare(QLatin1String("w"), Qt::CaseInsensitive) == 0 ? 2.2 : 1.6));
            const bool single = glyph.box.width() <= widest && (s == 0 || main[s - 1] >= 0)
                && (s + 1 == main.size() || main[s + 1] >= 0);
            // A figure one has a flag, and in most fonts a foot: a bare
            // upright stroke is a capital I or a small l, whichever the
            // engine weighed more.
            if (symbol == QLatin1String("1") && single && glyph.box.width() <= std::max(2.0, em * 0.16)) {
                QString letter;
                float best = 0;
                for (const auto &[other, confidence] : line.symbols[s].alternatives) {
                    if ((other == QLatin1String("I") || other == QLatin1String("l")) && confidence >= 5 && confidence > best) {
                        letter = other;
                        best = confidence;
                    }
                }
                // The stroke may be either letter.
                for (const QChar bar : {QLatin1Char('I'), QLatin1Char('l')}) {
                    if (!doubt.contains(bar))
                        doubt += bar;
                }
                if (!letter.isEmpty()) {
                    doubt.remove(letter);
                    doubt += symbol;
                    symbol = letter;
                }
            }
            // An upright stroke and nothing else, read as a small l or a
            // capital I, may be the other.
            if ((symbol == QLatin1String("l") || symbol == QLatin1String("I")) && single
                && glyph.box.width() <= std::max(2.0, em * 0.16)) {
                const QChar other = symbol == QLatin1String("l") ? QLatin1Char('I') : QLatin1Char('l');
                if (!doubt.contains(other))
                    doubt += other;
            }
            // Where the table's ascenders stand clearly above its capitals
            // (or its figures), a stroke as high as they are is a small l,
            // not a capital I (or a figure one), and one as high as the
            // capitals is no l: a capital I, or a one where the engine
            // weighed one.
            if (symbol.size() == 1 && QStringLiteral("lI1").contains(symbol[0]) && single && heights.ascenderHeight > 0) {
                const double height = baseline - glyph.box.top();
                // Figures and capitals stand alike where the table shows too few capitals alone.
                const double capitals = heights.letterHeight > 0 ? heights.letterHeight : heights.capitalHeight;
                const double below = symbol == QLatin1String("1") ? heights.figureHeight : capitals;
                const bool higher = below > 0 && heights.ascenderHeight >= below + 1;
                if (symbol != QLatin1String("l") && higher && std::abs(height - heights.ascenderHeight) <= 0.5) {
                    doubt.remove(QLatin1Char('l'));
                    doubt += symbol;
                    symbol = QStringLiteral("l");
                } else if (symbol == QLatin1String("l") && capitals > 0 && heights.ascenderHeight >= capitals + 1
                           && std::abs(height - capitals) <= 0.5) {
                    if (weighed(line.symbols[s], QStringLiteral("1"), 0) && !doubt.contains(QLatin1Char('1')))
                        doubt += QLatin1Char('1');
                    if (weighed(line.symbols[s], QStringLiteral("I"), 0)) {
                        doubt.remove(QLatin1Char('I'));
                        doubt += symbol;
                        symbol = QStringLiteral("I");
                    }
                }
            }
            // A small letter without an ascender read on a glyph as high as
            // the capitals, that the engine also took for a letter with an
            // ascender, is that letter ("Ca" for "Cd"): the other case of
            // letters alike in both cases is settled below.
            if (symbol.size() == 1 && QStringLiteral("aemnru").contains(symbol[0]) && single
                && clearCaseOf(baseline - glyph.box.top(), true) > 0 && marksOver(line, main, glyph.box).isEmpty()) {
                QString tall;
                float best = -1;
                for (const auto &[other, confidence] : line.symbols[s].alternatives) {
                    if (other.size() == 1 && QStringLiteral("bdhk").contains(other[0]) && confidence > best) {
                        tall = other;
                        best = confidence;
                    }
                }
                if (!tall.isEmpty()) {
                    doubt.remove(tall);
                    doubt += symbol;
                    symbol = tall;
                }
            }
            // A seven's stroke falls leftwards from its bar, a T's stem
            // stands upright under it: a T the engine also took for a seven
            // whose stroke stands a pixel or more further left at its foot
            // than below its bar is the seven ("A7").
            if (const QRect &box = glyph.box; symbol == QLatin1String("T") && single && box.height() >= 6
                && weighed(line.symbols[s], QStringLiteral("7"), 0)) {
                // Not a kerned neighbour's ink under the bar ("LT").
                QRect around = box.adjusted(-1, 0, 1, 0);
                for (const Glyph &other : line.glyphs) {
                    const QRect &b = other.box;
                    if (b == box || !b.intersects(around))
                        continue;
                    if (b.left() + b.right() < box.left() + box.right())
                        around.setLeft(std::max(around.left(), b.right() + 1));
                    else
                        around.setRight(std::min(around.right(), b.left() - 1));
                }
                if (const int page = pageAbout(line.ink, around); page > 0 && around.width() >= 3) {
                    const auto [upperLeft, upperRight] = inkEdges(line.ink, around, box.top() + std::max(2, int(std::lround(box.height() * 0.35))), page);
                    const auto [footLeft, footRight] = inkEdges(line.ink, around, box.bottom(), page);
                    if ((footLeft + footRight) / 2 <= (upperLeft + upperRight) / 2 - 1) {
                        doubt.remove(QLatin1Char('7'));
                        doubt += symbol;
                        symbol = QStringLiteral("7");
                    }
                }
            }
            // A figure zero is narrower than an O, or dotted inside: a glyph
            // read as a zero where the engine weighed an O, two pixels wider
            // than the table's sure zeros or empty where they are dotted, is
            // the O ("0n time").
            if (const QList<Shape> zeros = heights.shapes.value(QStringLiteral("0"));
                symbol == QLatin1String("0") && single && zeros.size() >= 2
                && weighed(line.symbols[s], QStringLiteral("O"), 0)) {
                QList<double> widths;
                int dotted = 0;
                for (const Shape &zero : zeros) {
                    widths.append(zero.box.width());
                    dotted += inkAtCentre(zero) >= 128;
                }
                const Shape own = shapeOf(line, glyph.box, baseline);
                if (glyph.box.width() >= median(widths) + 2
                    || (dotted == zeros.size() && !own.ink.isNull() && inkAtCentre(own) < 64)) {
                    doubt.remove(QLatin1Char('O'));
                    doubt += symbol;
                    symbol = QStringLiteral("O");
                }
            }
            // Figures stand on the line: a round glyph read as a zero or an
            // O whose tail reaches below it is a Q, where the engine took it
            // for one at all.
            if ((symbol == QLatin1String("0") || symbol == QLatin1String("O")) && single && heights.xHeight > 0
                && glyph.box.bottom() >= baseline + std::max(2.0, heights.xHeight * 0.2)
                && weighed(line.symbols[s], QStringLiteral("Q"), 0)) {
                doubt += symbol;
                symbol = QStringLiteral("Q");
            }
            // A u that reaches below the line is a micro sign: the engine's
            // script model barely knows it.
            if ((symbol == QLatin1String("u") || symbol == QLatin1String("U")) && single && heights.xHeight > 0
                && glyph.box.bottom() >= baseline + std::max(2.0, heights.xHeight * 0.25)
                && baseline - glyph.box.top() <= heights.xHeight + 1) {
                doubt += symbol;
                symbol = QStringLiteral("\u00b5");
            }
            // A p's bowl closes its top; a micro sign is a u with a tail, open
            // at the top between its strokes and joined at the bottom.
            if (symbol == QLatin1String("p") && single && baseline - glyph.box.top() >= 4
                && openAtTop(glyph.box.left(), glyph.box.right(), glyph.box.top(), std::min(int(baseline), glyph.box.bottom()))) {
                doubt += symbol;
                symbol = QStringLiteral("\u00b5");
            }
            // An E has a bar along its foot, an F at most a serif: how far
            // right the ink of its bottom row reaches against its top row's.
            if (symbol == QLatin1String("E") && single && !line.ink.isNull() && glyph.box.width() >= 4
                && line.ink.rect().contains(glyph.box) && weighed(line.symbols[s], QStringLiteral("F"), 0)) {
                const auto reach = [&](int y) {
                    const uchar *row = line.ink.constScanLine(y);
                    for (int x = glyph.box.right(); x >= glyph.box.left(); --x) {
                        if (row[x] < 128)
                            return x;
                    }
                    return glyph.box.left();
                };
                if (reach(glyph.box.bottom()) < reach(glyph.box.top()) - std::max(2, glyph.box.width() / 4)) {
                    doubt.remove(QLatin1Char('F'));
                    doubt += symbol;
                    symbol = QStringLiteral("F");
                }
            }
            // A cedilla hangs from its s or t; a comma below stands apart
            // ("Chișinău" is written with the comma).
            if (const int cedilla = QStringLiteral("\u015f\u0163\u015e\u0162").indexOf(symbol); symbol.size() == 1 && cedilla >= 0) {
                const QString comma = QStringLiteral("\u0219\u021b\u0218\u021a").mid(cedilla, 1);
                if (weighed(line.symbols[s], comma, 0) && markApartBelow(line.ink, glyph.box)) {
                    doubt.remove(comma);
                    doubt += symbol;
                    symbol = comma;
                }
            }
            int shape = 0;
            int clearShape = 0;
            // Without the engine's doubt the glyph must plainly be this
            // letter's: no accent on it (an accent raises its top), and as
            // wide as such letters are, not the narrow neighbour the engine's
            // rough boxes may have put it on.
            const bool plain = symbol.size() == 1 && symbol[0].unicode() < 0x80
                && glyph.box.width() >= heights.xHeight * 0.6;
            const QRect &placed = line.symbols[s].box;
            const bool over = std::abs(placed.left() + placed.right() - glyph.box.left() - glyph.box.right())
                <= glyph.box.width();
            const QList<QRect> marks = marksOver(line, main, glyph.box);
            // A diaeresis is two dots, and no accent but the ring of an Å is
            // drawn close enough to join its capital: an a with one round
            // mark (as high as wide, three pixels or more) is an å where the
            // engine took it for one at all, and an A whose ink reaches well
            // above the capitals is an Å.
            if (const QString bare = symbol.normalized(QString::NormalizationForm_D); !bare.isEmpty()) {
                const bool isA = bare[0] == QLatin1Char('a') || bare[0] == QLatin1Char('A');
                const QString ring = bare[0] == QLatin1Char('a') ? QStringLiteral("\u00e5") : QStringLiteral("\u00c5");
                const bool dots = bare.size() == 2 && bare[1] == QChar(0x0308);
                const bool roundMark = marks.size() == 1 && marks[0].height() >= 3
                    && marks[0].width() <= marks[0].height() * 1.5;
                // An A with nothing, two dots or a bar read on it, as wide as one A.
                const bool joined = bare[0] == QLatin1Char('A') && marks.isEmpty() && glyph.box.width() <= em
                    && (bare.size() == 1 || dots || (bare.size() == 2 && bare[1] == QChar(0x0304)))
                    && heights.capitalHeight > 0
                    && baseline - glyph.box.top() >= heights.capitalHeight + std::max(2.0, heights.capitalHeight * 0.2);
                if ((single && isA && dots && roundMark && weighed(line.symbols[s], ring, 0)) || joined) {
                    doubt += symbol;
                    symbol = joined ? QStringLiteral("\u00c5") : ring;
                }
            }
            // The engine tells accents of a pixel or two apart by little more
            // than the word: the ink's lean tells an acute from a dot, a bar
            // or a tilde (which are level or waved, and wider), and a bar
            // from a tilde (whose two ends stand on different rows).
            if (const QString bare = symbol.normalized(QString::NormalizationForm_D);
                glyph.box.width() <= widest && marks.size() == 1 && !bare.isEmpty() && bare[0].isLetter()
                && bare.size() <= 2) {
                const QChar accent = bare.size() == 2 ? bare[1] : QChar();
                const MarkShape mark = markShape(line, marks[0], glyph.box);
                const auto with = [&](char16_t combining) {
                    return (QString(bare[0]) + QChar(combining)).normalized(QString::NormalizationForm_C);
                };
                const QString acute = with(0x0301);
                const QString tilde = with(0x0303);
                const bool leans = mark.mass >= 0.8 && mark.slant <= -0.4 && mark.columns <= 3;
                if (leans && acute.size() == 1 && acute != symbol
                    && ((accent.isNull() && (bare[0] == QLatin1Char('i') || weighed(line.symbols[s], acute, 0)))
                        || accent == QChar(0x0307)
                        || (accent == QChar(0x0304) && weighed(line.symbols[s], acute, 0))
                        || (accent == QChar(0x0303) && mark.columns <= 2 && weighed(line.symbols[s], acute, 0)))) {
                    doubt += symbol;
                    symbol = acute;
                } else if (const QString circumflex = with(0x0302);
                           circumflex.size() == 1 && mark.opening >= 0.3 && std::abs(mark.slant) < 0.4
                           && (accent == QChar(0x0304)
                               || (accent.isNull() && bare[0] == QLatin1Char('i') && heights.dotMass > 0
                                   && mark.mass >= heights.dotMass * 1.5))
                           && weighed(line.symbols[s], circumflex, 0)) {
                    // An i's dot as wide as a circumflex, opening downwards, is one.
                    doubt += symbol;
                    symbol = circumflex;
                } else if (accent == QChar(0x0304) && tilde.size() == 1 && mark.spread >= 0.35
                           && std::abs(mark.slant) >= 0.3 && weighed(line.symbols[s], tilde, 0)) {
                    doubt += symbol;
                    symbol = tilde;
                }
            }
            // An accent standing apart shows the letter's body, at the
            // height of small letters or of capitals where it leaves no
            // doubt (small letters with an ascender, such as ď and ħ, stand
            // as high as capitals). A small i's dot is no accent: "İ" at
            // the height of small letters is an i.
            const QString bare = symbol.normalized(QString::NormalizationForm_D);
            const QString composed = symbol.normalized(QString::NormalizationForm_C);
            if (single && over && !marks.isEmpty() && composed.size() == 1 && bare.size() >= 2 && bare[0].isLetter()
                && !sameShapeInBothCases(symbol) && !QStringLiteral("bdfhklt").contains(bare[0].toLower())) {
                const bool upper = composed[0].isUpper();
                const QString otherCase = composed == QStringLiteral("\u0130")
                    ? QStringLiteral("i")
                    : (upper ? composed.toLower() : composed.toUpper()).normalized(QString::NormalizationForm_C);
                const int body = clearCaseOf(baseline - glyph.box.top(), true);
                if (otherCase.size() == 1 && otherCase != composed && body != 0 && (body > 0) != upper) {
                    doubt.remove(otherCase);
                    doubt += symbol;
                    symbol = otherCase;
                }
            }
            // A small letter with an accent above is its body with the accent
            // standing apart; one glyph as high as the capitals that reaches
            // below the line, with no mark over it, is an at sign ("logoĝ2x"
            // for "logo@2x") where the engine listed one or the letter read
            // does not reach below the line itself.
            if (const QString parts = symbol.normalized(QString::NormalizationForm_D);
                single && parts.size() == 2 && parts[0].isLower() && parts[1].unicode() >= 0x300 && parts[1].unicode() <= 0x314
                && marks.isEmpty() && heights.capitalHeight > 0
                && baseline - glyph.box.top() >= heights.capitalHeight - 0.5 && glyph.box.bottom() >= baseline + 1
                && (weighed(line.symbols[s], QStringLiteral("@"), 0) || !reachesBelowLine(parts[0]))) {
                doubt.remove(QLatin1Char('@'));
                doubt += symbol;
                symbol = QStringLiteral("@");
            }
            // A j has its dot; a stroke read as a j with none over it, as
            // high as the capitals, is a J.
            if (symbol == QLatin1String("j") && single && marks.isEmpty() && heights.capitalHeight > 0
                && baseline - glyph.box.top() >= heights.capitalHeight - 1) {
                doubt += symbol;
                symbol = QStringLiteral("J");
            }
            // A capital I as high as small letters with a mark standing apart
            // over it is an i where the engine weighed one ("KIB" for "KiB").
            if (symbol == QLatin1String("I") && single && marks.size() == 1
                && clearCaseOf(baseline - glyph.box.top(), true) < 0 && weighed(line.symbols[s], QStringLiteral("i"), 0)) {
                doubt.remove(QLatin1Char('i'));
                doubt += symbol;
                symbol = QStringLiteral("i");
            }
            if (single && sameShapeInBothCases(symbol)) {
                // A right part two pixels or more below the glyph's top is the
                // letter, a tall neighbour's stroke joined on its left ("lv").
                const int top = glyph.rightTop - glyph.box.top() >= 2 ? glyph.rightTop : glyph.box.top();
                shape = caseOf(baseline - top);
                clearShape = plain ? clearCaseOf(baseline - top, over) : 0;
            } else if (single && (symbol == QLatin1String("k") || symbol == QLatin1String("K"))) {
                shape = caseOf(baseline - glyph.rightTop);
                clearShape = plain ? clearCaseOf(baseline - glyph.rightTop, over) : 0;
            }
            if (clearShape != 0)
                shape = clearShape;
            const QString other = shape > 0 ? symbol.toUpper() : shape < 0 ? symbol.toLower() : symbol;
            // Where the engine itself weighed the other case, the height
            // settles it; where it did not, only a height that leaves no doubt.
            if (other != symbol && (weighed(line.symbols[s], other) || clearShape == shape)) {
                doubt.remove(other);
                doubt += symbol;
                symbol = other;
            } else if (other != symbol && !doubt.contains(other)) {
                doubt += other;
            }
        }
        // A micro sign read as a p on a blob with the letter after it
        // ("µs"), open at the top as above: in the columns only its own box
        // covers, short of the neighbour's, down to the foot of the small
        // letters (the blob's bottom is the sign's tail).
        if (const int g = blobOf(s); symbol == QLatin1String("p") && shared && g >= 0 && heights.xHeight >= 4
            && s + 1 < main.size() && blobOf(s + 1) == g && (s == 0 || blobOf(s - 1) != g)
            && weighed(line.symbols[s], QStringLiteral("u"), 0)) {
            const QRect &blob = line.glyphs[g].box;
            const int top = blob.top();
            const int left = std::max(blob.left(), line.symbols[s].box.left());
            // Where the neighbour's box starts over the sign's, the sign's own box.
            const int right = line.symbols[s + 1].box.left() - 2 > left + 2 ? line.symbols[s + 1].box.left() - 2
                                                                             : line.symbols[s].box.right() - 1;
            if (openAtTop(left, right, top, top + int(std::lround(heights.xHeight)) - 1)) {
                doubt += symbol;
                symbol = QStringLiteral("\u00b5");
            }
        }
        // A letter alike in both cases on a blob of touching letters ("EW"
        // in one glyph) shows its height where only its own box lies.
        if (shared && sameShapeInBothCases(symbol)) {
            const bool round = QStringLiteral("cos").contains(symbol.normalized(QString::NormalizationForm_D).front().toLower());
            if (const std::optional<int> top = ownTop(s, round)) {
                const int clear = clearCaseOf(baseline - *top, true);
                const int shape = clear != 0 ? clear : caseOf(baseline - *top);
                const QString other = shape > 0 ? symbol.toUpper() : shape < 0 ? symbol.toLower() : symbol;
                if (other != symbol && (weighed(line.symbols[s], other) || clear != 0)) {
                    doubt.remove(other);
                    doubt += symbol;
                    symbol = other;
                }
            }
        }
        symbols.append(symbol);
        doubts.append(doubt);
    }

    const QList<double> at = positions(line, main);
    const QList<Blank> spaces = blanks(line.inkWords);
    // Narrow glyphs stand in the middle of their room, a figure one and
    // punctuation: the blank beside them is wider by that much. A one's flag
    // reaches left, so type sets a letter close to its left side, but not to
    // its right ("1e6").
    const auto room = [&](const QString &symbol, const QString &beside, bool leftOfBlank) {
        if (symbol == QLatin1String("1"))
            return !leftOfBlank && (beside.isEmpty() || beside[0].isLetter()) ? 0.0 : heights.roomOfOne;
        if (symbol.size() == 1 && QStringLiteral(".,:;").contains(symbol[0]))
            return em * 0.08;
        return 0.0;
    };
    Reading result;
    for (int s = 0; s < symbols.size(); ++s) {
        if (s > 0) {
            double wide = spaceGap + room(symbols[s - 1], symbols[s], true) + room(symbols[s], symbols[s - 1], false);
            // Where the engine too saw two words, a blank a little narrower
            // will do: letters that reach under their neighbour (J, y) narrow it.
            if (line.symbols[s].word != line.symbols[s - 1].word && symbols[s - 1].front().isLetterOrNumber())
                wide *= 0.75;
            const bool blank = std::any_of(spaces.begin(), spaces.end(), [&](const Blank &b) {
                return b.width >= wide && b.centre > at[s - 1] && b.centre <= at[s];
            });
            if (blank) {
                result.text += QLatin1Char(' ');
                result.doubts.append(QString());
            }
        }
        result.text += symbols[s];
        result.doubts.append(doubts[s]);
        for (qsizetype k = 1; k < symbols[s].size(); ++k)
            result.doubts.append(QString());
    }
    return result;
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

void TableCellText::withNumbers(Reading &reading)
{
    const QString digits = withNumbers(reading.text);
    for (qsizetype k = 0; k < digits.size() && k < reading.doubts.size(); ++k) {
        if (digits[k] != reading.text[k] && !reading.doubts[k].contains(reading.text[k]))
            reading.doubts[k] += reading.text[k];
    }
    reading.text = digits;
}

void TableCellText::harmonizeColumns(QList<QList<Reading>> &columns)
{
    for (QList<Reading> &column : columns) {
        // A capital I and a small l are one upright stroke in sans-serif
        // fonts: at the start of a cell, where most cells of the column
        // begin with a capital, the stroke is an I ("lodine" for "Iodine").
        {
            qsizetype capitals = 0, cells = 0;
            for (qsizetype r = 1; r < column.size(); ++r) {
                const QString &text = column[r].text;
                if (text.isEmpty())
                    continue;
                ++cells;
                capitals += text[0].isUpper() && (text.size() == 1 || !text[1].isUpper());
            }
            if (capitals >= 3 && capitals * 5 >= cells * 3) {
                for (qsizetype r = 1; r < column.size(); ++r) {
                    Reading &cell = column[r];
                    if (cell.text.startsWith(QLatin1Char('l')) && !cell.doubts.isEmpty()
                        && cell.doubts[0].contains(QLatin1Char('I')) && (cell.text.size() == 1 || cell.text[1].isLower())) {
                        cell.text[0] = QLatin1Char('I');
                        cell.doubts[0].replace(QLatin1Char('I'), QLatin1Char('l'));
                    }
                }
            }
        }
        // The top cell is most often a header of another shape.
        QMap<QString, int> shapes;
        for (qsizetype r = 1; r < column.size(); ++r) {
            if (!column[r].text.isEmpty())
                ++shapes[shapeOf(column[r].text)];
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
        for (Reading &cell : column) {
            if (cell.text.isEmpty() || shapeOf(cell.text) == dominant)
                continue;
            const QString fitted = inShape(cell, dominant);
            if (!fitted.isEmpty())
                cell.text = fitted;
        }
    }
}
