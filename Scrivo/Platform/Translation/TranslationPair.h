#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// One installed translation direction, named as Apertium names its modes:
// "eng-spa", or with a variant of the target, "spa-eng_US".
class TranslationPair
{
public:
    // Nothing for names that are not a plain direction (debugging modes such
    // as "eng-spa-tagger", empty sides).
    static std::optional<TranslationPair> fromMode(const QString &mode);

    const QString &mode() const { return m_mode; }
    // The codes as the mode gives them, variant included: "spa", "eng_US".
    const QString &sourceCode() const { return m_source; }
    const QString &targetCode() const { return m_target; }

    QLocale::Language sourceLanguage() const { return languageOf(m_source); }
    QLocale::Language targetLanguage() const { return languageOf(m_target); }
    // "English", "English (US)"; the code itself for a language Qt does not know.
    QString sourceName() const { return nameOf(m_source); }
    QString targetName() const { return nameOf(m_target); }

    // Whether a language, as a detector reports it, is the one a code names.
    // Knows the macrolanguages that Apertium uses where detectors name the
    // member (Serbo-Croatian for Croatian, Serbian and Bosnian, Malay, Bokmål).
    static bool codeNames(const QString &code, QLocale::Language language);
    static QLocale::Language languageOf(const QString &code);
    static QString nameOf(const QString &code);

    bool operator==(const TranslationPair &other) const { return m_mode == other.m_mode; }

private:
    QString m_mode;
    QString m_source;
    QString m_target;
};
