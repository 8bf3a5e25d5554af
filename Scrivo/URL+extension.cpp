#include "URL+extension.h"

#include <QRegularExpression>

namespace {

// Word characters as Unicode defines them (letters, marks, decimal digits,
// connector punctuation, the joiners), not only ASCII ones.
#define WORD_CHARACTER "\\p{L}\\p{Nl}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}"

const QRegularExpression &webLinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(http://|https://)[" WORD_CHARACTER "\\-\\.]+"
                                                           "(?:/[" WORD_CHARACTER "\\-\\./\\?\\&\\=]*)?"));
    return pattern;
}

#undef WORD_CHARACTER

}

QStringList extractURLs(const QString &text)
{
    QString flattened = text;
    flattened.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList links;
    QRegularExpressionMatchIterator matches = webLinkPattern().globalMatch(flattened);
    while (matches.hasNext())
        links.append(matches.next().captured(0));
    return links;
}
