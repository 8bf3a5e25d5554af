#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <mutex>
#include <optional>
#include <variant>

// The user's settings: a typed key-value store kept in
// $XDG_CONFIG_HOME/scrivo/defaults.json. Booleans, integers, reals, strings
// and dates stay distinct. Reads are safe from any thread; every write
// replaces the file atomically. A file that cannot be parsed is moved aside,
// never overwritten, and the store starts empty.
class UserDefaults
{
public:
    using Value = std::variant<std::monostate, bool, qint64, double, QString, QDateTime>;

    explicit UserDefaults(QString filePath);
    static UserDefaults &standard();
    static QString standardFilePath();

    // The stored value, or std::monostate when the key is absent or holds
    // something this store does not understand (an unknown type, or an
    // integer beyond the 64-bit range).
    Value value(const QString &key) const;
    // Whether the key holds a value this store understands.
    bool contains(const QString &key) const;
    // Whether anything at all is stored under the key, understood or not:
    // what the store cannot read must still not be written over unasked.
    bool hasEntry(const QString &key) const;
    // Stored, but not in a form this store understands.
    bool holdsUnreadable(const QString &key) const { return hasEntry(key) && !contains(key); }

    // Reads with the platform's conversions: a number reads as a boolean
    // (non-zero is true), the strings "true"/"YES"/"1" read true; absent reads false.
    bool boolForKey(const QString &key) const;
    // Reads with the platform's conversions: a real is cut to its integer
    // part, a boolean reads 0 or 1, a string reads its leading integer; anything else reads 0.
    qint64 integerForKey(const QString &key) const;
    // The string stored under the key, or the text of a stored number.
    std::optional<QString> stringForKey(const QString &key) const;

    // Each returns false when the change could not be written to disk; the
    // new value still holds in memory for this run.
    bool set(const QString &key, const Value &value);
    bool setBool(const QString &key, bool value) { return set(key, Value(value)); }
    bool setInteger(const QString &key, qint64 value) { return set(key, Value(value)); }
    bool setString(const QString &key, const QString &value) { return set(key, Value(value)); }
    bool remove(const QString &key);

    QString filePath() const { return m_filePath; }
    // Forgets what was read, so the next read loads the file again.
    void reload();

private:
    void loadIfNeeded() const;
    bool saveLocked();

    QString m_filePath;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    // When the file could not be read or moved aside, nothing is written back.
    mutable bool m_writeBlocked = false;
    mutable QJsonObject m_entries;
};
