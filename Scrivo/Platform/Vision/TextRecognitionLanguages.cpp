/*
 * Finds the folder with the engine's language data, lists the codes in it and picks those that
 * suit the user's locales. The parameterless methods feed the system's folder and interface
 * languages into the ones that take lists, which depend on their arguments alone. The order of the
 * result carries meaning: the first language is the primary one.
 */
#include "TextRecognitionLanguages.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

bool holdsLanguageData(const QString &folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.traineddata")}, QDir::Files).isEmpty();
}

// Variants that read historic or vertical text do worse on screen text.
bool isSpecialPurpose(const QString &suffix)
{
    static const QStringList special{QStringLiteral("old"), QStringLiteral("vert"), QStringLiteral("frak"),
                                     QStringLiteral("latf")};
    // The suffix is checked part by part, so that "sim_vert" counts as vertical although it starts
    // with a plain script name.
    const QStringList parts = suffix.split(QLatin1Char('_'));
    for (const QString &part : parts) {
        if (special.contains(part))
            return true;
    }
    return false;
}

// Only these exact suffixes are known; data with another suffix is never picked for a locale.
bool suffixMatchesScript(const QString &suffix, QLocale::Script script)
{
    if (suffix == QLatin1String("sim"))
        return script == QLocale::SimplifiedHanScript;
    if (suffix == QLatin1String("tra"))
        return script == QLocale::TraditionalHanScript;
    if (suffix == QLatin1String("cyrl"))
        return script == QLocale::CyrillicScript;
    if (suffix == QLatin1String("latn"))
        return script == QLocale::LatinScript;
    return false;
}

}

QString TextRecognitionLanguages::dataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        const QString nested = QDir(prefix).filePath(QStringLiteral("tessdata"));
        // The subfolder is used only when the folder itself holds no data and the subfolder does.
        // If neither does, the folder from the variable is still returned, and the distribution
        // folders are not tried.
        if (!holdsLanguageData(prefix) && holdsLanguageData(nested))
            return QDir::cleanPath(nested);
        return QDir::cleanPath(prefix);
    }
    static const QStringList candidates{
        QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"),
        QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata"),
        QStringLiteral("/usr/share/tessdata"),
        QStringLiteral("/usr/local/share/tessdata"),
    };
    for (const QString &candidate : candidates) {
        if (holdsLanguageData(candidate))
            return candidate;
    }
    // With no data anywhere a path is still returned, so callers have a folder to name in a
    // message; its list of languages is then empty.
    return candidates.first();
}

QStringList TextRecognitionLanguages::installed(const QString &folder)
{
    QStringList languages;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString code = QFileInfo(file).completeBaseName();
        // osd finds orientation and script only; equ reads formulas.
        if (code != QLatin1String("osd") && code != QLatin1String("equ"))
            languages.append(code);
    }
    return languages;
}

QStringList TextRecognitionLanguages::choose(const QStringList &installedLanguages, const QStringList &preferredLocales)
{
    QStringList chosen;
    auto add = [&](const QString &language) {
        // Keeps the first position of a language that several locales ask for: "de-DE" and "de-AT"
        // add deu once.
        if (installedLanguages.contains(language) && !chosen.contains(language))
            chosen.append(language);
    };
    for (const QString &tag : preferredLocales) {
        const QLocale locale(tag);
        // QLocale falls back to the C locale for tags it does not know, and that names no language
        // to load.
        if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
            continue;
        // The engine names most languages by their ISO 639-2/T code and a few by the B code (chi).
        const QString codeT = QLocale::languageToCode(locale.language(), QLocale::ISO639Part2T);
        const QString codeB = QLocale::languageToCode(locale.language(), QLocale::ISO639Part2B);
        // For "zh-Hant-TW" the codes are zho and chi. Both chi_sim and chi_tra match by their
        // base, but only chi_tra fits the Traditional Han script.
        for (const QString &language : installedLanguages) {
            const qsizetype underscore = language.indexOf(QLatin1Char('_'));
            const QString base = underscore < 0 ? language : language.left(underscore);
            if (base.isEmpty() || (base != codeT && base != codeB))
                continue;
            if (underscore < 0) {
                add(language);
                continue;
            }
            const QString suffix = language.mid(underscore + 1);
            if (!isSpecialPurpose(suffix) && suffixMatchesScript(suffix, locale.script()))
                add(language);
        }
    }
    // Does nothing when an English locale has already added it, so English keeps its higher place
    // there.
    add(english());
    return chosen;
}

QStringList TextRecognitionLanguages::current()
{
    return choose(installed(dataFolder()), QLocale::system().uiLanguages());
}

QStringList TextRecognitionLanguages::forTables(const QStringList &installedLanguages, const QStringList &preferredLocales)
{
    QStringList chosen = choose(installedLanguages, preferredLocales);
    // With deu, eng and Latin installed and a German locale, the result is deu, Latin. The script
    // model goes last, so the user's own language stays primary.
    if (installedLanguages.contains(latinScript())) {
        chosen.removeAll(english());
        chosen.append(latinScript());
    }
    return chosen;
}

QStringList TextRecognitionLanguages::forTables()
{
    return forTables(installed(dataFolder()), QLocale::system().uiLanguages());
}

QString TextRecognitionLanguages::packageFor(const QString &language)
{
    // The general rule would turn "Latin" into "tesseract-ocr-latin", but script models are
    // packaged under a name of their own.
    if (language == latinScript())
        return QStringLiteral("tesseract-ocr-script-latn");
    return QStringLiteral("tesseract-ocr-") + language.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}
