#pragma once

#include <QLocale>
#include <QString>

// The language a text is written in, as CLD2 tells it.
class LanguageDetector
{
public:
    // The main language of the text; QLocale::AnyLanguage when CLD2 cannot
    // tell (empty, too short, digits only) or names a language Qt does not know.
    static QLocale::Language detect(const QString &text);
};
