#include "LanguageDetector.h"

#include <cld2/public/compact_lang_det.h>

QLocale::Language LanguageDetector::detect(const QString &text)
{
    // QString::toUtf8 gives valid UTF-8, which is what the unchecked call needs.
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language top3[3];
    int percent3[3];
    int textBytes = 0;
    bool reliable = false;
    const CLD2::Language language = CLD2::ExtDetectLanguageSummary(utf8.constData(), int(utf8.size()), true, top3, percent3,
                                                                   &textBytes, &reliable);
    if (language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE)
        return QLocale::AnyLanguage;
    // Codes such as "zh-Hant" name the language before the script.
    const QString code = QString::fromLatin1(CLD2::LanguageCode(language)).section(QLatin1Char('-'), 0, 0);
    return QLocale::codeToLanguage(code);
}
