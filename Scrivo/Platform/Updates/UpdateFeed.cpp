/*
 * Turns the bytes of a fetched feed into a version and a release page, checking them in order and
 * stopping at the first failure, whose translated reason goes to the caller if it passed a string.
 */
#include "UpdateFeed.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString translate(const char *text)
{
    return QCoreApplication::translate("UpdateFeed", text);
}
}

std::optional<UpdateFeed> UpdateFeed::parse(const QByteArray &json, QString *problem)
{
    const auto fail = [problem](const QString &why) -> std::optional<UpdateFeed> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(translate("it is not JSON: %1").arg(error.errorString()));
    if (!document.isObject())
        return fail(translate("it is not a JSON object"));
    const QJsonObject object = document.object();

    // Only plain dotted numbers: a suffix such as "-beta" would compare as if it were absent.
    const QString versionText = object.value(QLatin1String("version")).toString();
    // Receives the index where number parsing stopped: "1.2.0-beta" gives 5 of 10 characters and
    // is refused. A missing or non-string member reads as empty text and is refused too.
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(versionText, &suffix);
    if (versionText.isEmpty() || version.isNull() || suffix != versionText.size())
        return fail(translate("\"version\" is not a version number such as 1.2.0"));

    // A page that gets past this is later handed to the desktop to open, so other schemes end
    // here.
    const QUrl page(object.value(QLatin1String("releasePage")).toString(), QUrl::StrictMode);
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty())
        return fail(translate("\"releasePage\" is not an https address"));

    return UpdateFeed{version, page};
}
