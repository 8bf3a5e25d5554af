#include "TableCellText.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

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

int overlap(const QRect &a, const QRect &b)
{
    return std::max(0, std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1);
}

enum class Kind { letter, digit, other };
Kind kindOf(QChar c)
{
    if (c.isDigit())
        return Kind::digit;
    if (c.isLetter())
        return Kind::letter;
    return Kind::other;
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

QString TableCellText::joined(const QList<Word> &words, const QList<QRect> &inkWords, int spaceGap)
{
    QString text;
    for (int w = 0; w < words.size(); ++w) {
        QString word = words[w].text.trimmed();
        const QRect &box = words[w].box;
        // Gaps of a word space between the runs of ink that one word covers.
        QList<QRect> covered;
        for (const QRect &ink : inkWords) {
            if (overlap(ink, box) * 2 >= std::min(ink.width(), box.width()))
                covered.append(ink);
        }
        std::sort(covered.begin(), covered.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
        QList<int> splits;
        for (int k = 1; k < covered.size(); ++k) {
            const int gap = covered[k].left() - covered[k - 1].right() - 1;
            if (gap < spaceGap || word.size() < 2 || box.width() <= 0)
                continue;
            const double at = (covered[k - 1].right() + covered[k].left()) / 2.0;
            int index = std::clamp(int(std::lround((at - box.left()) / box.width() * word.size())), 1, int(word.size()) - 1);
            // A letter next to a digit is the likelier boundary.
            for (int d : {0, -1, 1}) {
                const int i = index + d;
                if (i >= 1 && i < word.size() && kindOf(word[i - 1]) != kindOf(word[i])) {
                    index = i;
                    break;
                }
            }
            splits.append(index);
        }
        std::sort(splits.begin(), splits.end());
        for (int k = int(splits.size()) - 1; k >= 0; --k) {
            if (word[splits[k] - 1] != QLatin1Char(' ') && word[splits[k]] != QLatin1Char(' '))
                word.insert(splits[k], QLatin1Char(' '));
        }

        if (!text.isEmpty()) {
            // The engine's word break stands unless one run of ink spans it,
            // or punctuation meets a word across less than a word space
            // ("photo. jpeg", "data . csv").
            const QRect &previous = words[w - 1].box;
            const bool oneRun = std::any_of(inkWords.begin(), inkWords.end(), [&](const QRect &ink) {
                return ink.left() < previous.right() - 1 && ink.right() > box.left() + 1;
            });
            const auto punctuation = [](QChar c) { return QStringLiteral(".,:;_-@/").contains(c); };
            const bool attached = (punctuation(text.back()) || punctuation(word.front()))
                && box.left() - previous.right() - 1 < spaceGap;
            if (!oneRun && !attached)
                text += QLatin1Char(' ');
        }
        text += word;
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
