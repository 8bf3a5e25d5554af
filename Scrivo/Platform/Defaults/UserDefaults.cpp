/*
 * Keeps the settings as one JSON object in memory, loaded on first use and written back whole
 * after each change. Reads go through value() or hasEntry(), which take the mutex and load if
 * needed; the typed getters then convert the decoded copy without the lock. Writes go through
 * set(), which changes the object and calls saveLocked() while still holding the mutex. Entries
 * that cannot be decoded stay in the object as raw JSON and so survive the saving of other keys.
 */
#include "UserDefaults.h"

#include "Platform/Logging/LogCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariant>

#include <cmath>
#include <limits>

// On disk every entry is an object naming its type:
//   "CopyHistoryCountKey": {"integer": 15}
//   "CaptureSoundKey": {"bool": false}
// with the types "bool", "integer", "real", "string" and "date" (ISO 8601, UTC).
namespace {

const QString kBool = QStringLiteral("bool");
const QString kInteger = QStringLiteral("integer");
const QString kReal = QStringLiteral("real");
const QString kString = QStringLiteral("string");
const QString kDate = QStringLiteral("date");

// Gives monostate unless the entry has exactly one member whose name and JSON type agree: {"bool":
// 1} and {"bool": true, "integer": 1} both read as nothing.
UserDefaults::Value decode(const QJsonValue &stored)
{
    if (!stored.isObject())
        return {};
    const QJsonObject entry = stored.toObject();
    if (entry.size() != 1)
        return {};
    const QString type = entry.begin().key();
    const QJsonValue v = entry.begin().value();
    if (type == kBool && v.isBool())
        return v.toBool();
    if (type == kInteger && v.isDouble()) {
        // The JSON reader keeps a whole number that fits in 64 bits as an integer.
        const QVariant number = v.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return number.toLongLong();
        // Otherwise it is a real: whole and within range, or not an integer of ours.
        const double d = v.toDouble();
        // 1.5 fails the first test. 9223372036854775808 fails the second: it is 2^63, one past the
        // largest qint64, and casting it would be undefined.
        if (std::trunc(d) != d || !(d > -0x1p63 && d < 0x1p63))
            return {};
        return static_cast<qint64>(d);
    }
    if (type == kReal && v.isDouble())
        return v.toDouble();
    if (type == kString && v.isString())
        return v.toString();
    if (type == kDate && v.isString()) {
        const QDateTime date = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (date.isValid())
            return date;
    }
    return {};
}

QJsonValue encode(const UserDefaults::Value &value)
{
    // Dates are turned to UTC first, so one instant is written alike whatever zone it came in.
    // set() removes the key for monostate before getting here, so it never stores the Undefined
    // result.
    return std::visit(
        [](const auto &v) -> QJsonValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return QJsonObject{{kBool, v}};
            else if constexpr (std::is_same_v<T, qint64>)
                return QJsonObject{{kInteger, v}};
            else if constexpr (std::is_same_v<T, double>)
                return QJsonObject{{kReal, v}};
            else if constexpr (std::is_same_v<T, QString>)
                return QJsonObject{{kString, v}};
            else if constexpr (std::is_same_v<T, QDateTime>)
                return QJsonObject{{kDate, v.toUTC().toString(Qt::ISODateWithMs)}};
            else
                return QJsonValue(QJsonValue::Undefined);
        },
        value);
}

}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/scrivo/defaults.json");
}

UserDefaults &UserDefaults::standard()
{
    // Callers of standard() share one mutex and one cached object. A second UserDefaults on the
    // same path would not see their changes until reloaded, and its next save would write its own
    // copy over them.
    static UserDefaults shared(standardFilePath());
    return shared;
}

// Also lifts the write block, so a file repaired while the program runs is read and saved to
// again. Changes that never reached the disk are lost here.
void UserDefaults::reload()
{
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_writeBlocked = false;
    m_entries = {};
}

// The caller must hold m_mutex.
void UserDefaults::loadIfNeeded() const
{
    if (m_loaded)
        return;
    // Set before the file is tried, so a failed load is not repeated, nor its warning, on every
    // read until reload().
    m_loaded = true;
    m_entries = {};

    QFile file(m_filePath);
    // No file simply means an empty store, and saving stays allowed.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // The contents are unknown rather than absent: saving the empty object now would replace
        // settings that may be intact.
        m_writeBlocked = true;
        qCWarning(lcDefaults, "Settings file %s could not be read (%s); using defaults and leaving it untouched.",
                  qPrintable(m_filePath), qPrintable(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A top-level array parses without error, hence the second test.
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        m_entries = document.object();
        return;
    }

    // Keep the unreadable file byte for byte under a new name so that nothing is lost.
    const QString reason = error.error != QJsonParseError::NoError ? error.errorString()
                                                                   : QStringLiteral("not a JSON object");
    // The milliseconds give a later broken file its own name; QFile::rename() fails rather than
    // replace an existing file. Once the move succeeds the path is free, so saving stays allowed.
    const QString aside = m_filePath + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (QFile::rename(m_filePath, aside)) {
        qCWarning(lcDefaults, "Settings file %s could not be parsed (%s); it was moved to %s and defaults are used.",
                  qPrintable(m_filePath), qPrintable(reason), qPrintable(aside));
    } else {
        m_writeBlocked = true;
        qCWarning(lcDefaults, "Settings file %s could not be parsed (%s) and could not be moved aside; defaults are "
                              "used and changes are not saved. Fix or remove the file to save settings.",
                  qPrintable(m_filePath), qPrintable(reason));
    }
}

UserDefaults::Value UserDefaults::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    // A missing key yields an Undefined value, which decode() turns into monostate just like an
    // entry it cannot read; hasEntry() tells the two apart.
    return decode(m_entries.value(key));
}

bool UserDefaults::contains(const QString &key) const
{
    // No lock here: value() takes m_mutex itself, and a std::mutex must not be locked twice by one
    // thread.
    return !std::holds_alternative<std::monostate>(value(key));
}

bool UserDefaults::hasEntry(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    return m_entries.contains(key);
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const Value v = value(key);
    if (const bool *b = std::get_if<bool>(&v))
        return *b;
    if (const qint64 *i = std::get_if<qint64>(&v))
        return *i != 0;
    if (const double *d = std::get_if<double>(&v))
        return *d != 0.0;
    if (const QString *s = std::get_if<QString>(&v)) {
        const QString t = s->trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        // The whole text must be a number: "2" gives true, while "0", "2x" and "on" give false.
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        return ok && n != 0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const Value v = value(key);
    if (const qint64 *i = std::get_if<qint64>(&v))
        return *i;
    if (const bool *b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (const double *d = std::get_if<double>(&v)) {
        // NaN would slip past both comparisons below, and casting it is undefined.
        if (!std::isfinite(*d))
            return 0;
        // The limits lie slightly inside the qint64 range of about 9.223e18, so the cast below
        // cannot overflow; 9.21e18 therefore reads as the maximum.
        if (*d >= 9.2e18 || *d <= -9.2e18)
            return *d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return static_cast<qint64>(std::trunc(*d));
    }
    if (const QString *s = std::get_if<QString>(&v)) {
        // Like the platform: optional blanks and sign, then as many digits as there are.
        const QString t = s->trimmed();
        // "-12px" stops at 3 and gives -12. "px" stops at 0, and the empty text does not convert
        // and gives 0, as does a number too large for qint64.
        qsizetype end = 0;
        if (end < t.size() && (t[end] == QLatin1Char('+') || t[end] == QLatin1Char('-')))
            ++end;
        // isDigit() also accepts the digits of other scripts; the bound of 128 keeps them out.
        while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128)
            ++end;
        bool ok = false;
        const qint64 n = t.left(end).toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

std::optional<QString> UserDefaults::stringForKey(const QString &key) const
{
    const Value v = value(key);
    if (const QString *s = std::get_if<QString>(&v))
        return *s;
    if (const qint64 *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    // QString::number() keeps six significant digits by default, so 3.14159265 gives "3.14159".
    if (const double *d = std::get_if<double>(&v))
        return QString::number(*d);
    return std::nullopt;
}

bool UserDefaults::set(const QString &key, const Value &value)
{
    // Held from loading to saving, so that two writers cannot interleave and leave the older
    // object on disk.
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    if (std::holds_alternative<std::monostate>(value))
        m_entries.remove(key);
    else
        m_entries.insert(key, encode(value));
    return saveLocked();
}

bool UserDefaults::remove(const QString &key)
{
    // An empty Value means removal. A save is attempted even when the key was absent.
    return set(key, Value());
}

// The caller must hold m_mutex and have loaded the entries, because m_entries replaces the entire
// file.
bool UserDefaults::saveLocked()
{
    if (m_writeBlocked) {
        qCWarning(lcDefaults, "Settings are not saved: %s could not be read and is left untouched.",
                  qPrintable(m_filePath));
        return false;
    }
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(dir)) {
        qCWarning(lcDefaults, "Settings could not be saved: the folder %s could not be created.", qPrintable(dir));
        return false;
    }
    // QSaveFile writes to a temporary file that commit() renames into place, so a failure midway
    // leaves the old settings whole. A failed write() makes commit() fail too, which is why its
    // result is not tested.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDefaults, "Settings could not be saved to %s: %s", qPrintable(m_filePath),
                  qPrintable(file.errorString()));
        return false;
    }
    file.write(QJsonDocument(m_entries).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(lcDefaults, "Settings could not be saved to %s: %s", qPrintable(m_filePath),
                  qPrintable(file.errorString()));
        return false;
    }
    return true;
}
