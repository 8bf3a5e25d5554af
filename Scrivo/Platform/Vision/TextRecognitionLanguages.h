#pragma once

#include <QString>
#include <QStringList>

// Which language data the recognition engine loads: the installed languages
// that match the user's preferred locales, then English.
class TextRecognitionLanguages
{
public:
    static QString english() { return QStringLiteral("eng"); }

    // The folder that holds the engine's *.traineddata files. $TESSDATA_PREFIX
    // wins when set (the folder itself or its tessdata/ subfolder); otherwise
    // the first distribution folder that exists.
    static QString dataFolder();
    // The language codes of the *.traineddata files in a folder, sorted.
    static QStringList installed(const QString &folder);
    // The languages to load, primary first: for each preferred locale (BCP 47
    // tags such as "de-DE" or "zh-Hant-TW") the installed data of its language
    // and script, then English when installed. Empty when none is installed.
    static QStringList choose(const QStringList &installedLanguages, const QStringList &preferredLocales);
    // What the system would load now.
    static QStringList current();
    // What tables are read with: the same, with English replaced by the
    // Latin script model when it is installed. It knows the accented letters
    // of every language written in Latin letters, which a table of names
    // from many countries shows whatever the user's own language.
    static QStringList forTables(const QStringList &installedLanguages, const QStringList &preferredLocales);
    static QStringList forTables();
    static QString latinScript() { return QStringLiteral("Latin"); }
    // The Debian package that ships a language's data: "chi_sim" -> "tesseract-ocr-chi-sim".
    static QString packageFor(const QString &language);
};
