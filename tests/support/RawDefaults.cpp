/*
 * Edits and reads single entries of a JSON settings file, starting from readAll(), which turns a
 * missing or malformed file into an empty object. A written value goes in as raw text, while a
 * read one has passed through Qt's JSON parser.
 */
#include "RawDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject readAll(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

}

namespace RawDefaults {

bool writeEntry(const QString &file, const QString &key, const QByteArray &json)
{
    // Spliced in as text: QJsonValue would turn an over-long integer into something else.
    QJsonObject others = readAll(file);
    // Drops an older value, so that the key does not appear twice.
    others.remove(key);
    QByteArray text = QJsonDocument(others).toJson(QJsonDocument::Compact);
    // Cuts the closing brace to make room for the entry: {"a":1} becomes {"a":1 and then gets a
    // comma, while {} becomes { and needs none.
    text.chop(1);
    if (!others.isEmpty())
        text += ',';
    // Qt quotes and escapes the key: {"k":0} loses its first character and its last two, which
    // leaves "k": to put before the value.
    text += QJsonDocument(QJsonObject{{key, 0}}).toJson(QJsonDocument::Compact).mid(1).chopped(2) + json + '}';
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

QByteArray entry(const QString &file, const QString &key)
{
    const QJsonObject all = readAll(file);
    if (!all.contains(key))
        return {};
    const QJsonValue value = all.value(key);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A bare value: as the one element of an array, without the brackets.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

}
