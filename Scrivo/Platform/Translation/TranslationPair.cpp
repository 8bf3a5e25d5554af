/*
 * Splits Apertium mode names into two language codes and maps those to Qt languages and readable
 * names. The part of a code before its first underscore decides the language; the rest is a
 * variant. languageOf() has to settle on one language, while codeNames() accepts several for a
 * code that covers a group.
 */
#include "TranslationPair.h"

#include <QRegularExpression>

namespace {

QString baseCode(const QString &code)
{
    return code.section(QLatin1Char('_'), 0, 0);
}

QString variantOf(const QString &code)
{
    return code.section(QLatin1Char('_'), 1);
}

}

std::optional<TranslationPair> TranslationPair::fromMode(const QString &mode)
{
    // "spa-eng_US" gives "spa" and "eng_US". "eng-spa-tagger" does not match, since neither side
    // may contain a hyphen.
    static const QRegularExpression direction(QStringLiteral("^([a-z]{2,3}(?:_[A-Za-z0-9]+)*)-([a-z]{2,3}(?:_[A-Za-z0-9]+)*)$"));
    const QRegularExpressionMatch match = direction.match(mode);
    if (!match.hasMatch())
        return std::nullopt;
    TranslationPair pair;
    pair.m_mode = mode;
    pair.m_source = match.captured(1);
    pair.m_target = match.captured(2);
    return pair;
}

QLocale::Language TranslationPair::languageOf(const QString &code)
{
    const QString base = baseCode(code);
    // One member has to represent the group here; codeNames() and nameOf() handle "hbs" themselves
    // before they get to this function.
    if (base == QLatin1String("hbs"))
        return QLocale::Croatian;
    if (base == QLatin1String("zlm"))
        return QLocale::Malay;
    return QLocale::codeToLanguage(base);
}

bool TranslationPair::codeNames(const QString &code, QLocale::Language language)
{
    // A code that Qt does not know maps to AnyLanguage, so without this check it would match a
    // text whose language was not detected.
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return false;
    const QString base = baseCode(code);
    if (base == QLatin1String("hbs"))
        return language == QLocale::Croatian || language == QLocale::Serbian || language == QLocale::Bosnian;
    if (base == QLatin1String("nob") || base == QLatin1String("nb"))
        return language == QLocale::NorwegianBokmal;
    return languageOf(code) == language;
}

QString TranslationPair::nameOf(const QString &code)
{
    const QString base = baseCode(code);
    QString name;
    if (base == QLatin1String("hbs"))
        name = QStringLiteral("Serbo-Croatian");
    else if (const QLocale::Language language = languageOf(code); language != QLocale::AnyLanguage)
        name = QLocale::languageToString(language);
    else
        name = base;
    const QString variant = variantOf(code);
    // Further underscores become spaces: "cat_valencia_uni" is shown as "Catalan (valencia uni)".
    if (!variant.isEmpty())
        name += QStringLiteral(" (") + QString(variant).replace(QLatin1Char('_'), QLatin1Char(' ')) + QLatin1Char(')');
    return name;
}
