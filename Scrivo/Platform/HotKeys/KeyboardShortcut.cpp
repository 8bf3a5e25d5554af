/*
 * Turns a shortcut into its stored JSON and its display text, and builds one from JSON or from an
 * X11 key event. Reading is strict about form but not about meaning: two whole numbers are enough,
 * so a key absent from the key table still loads, is written back unchanged and is reported by
 * isSupported(). The key table supplies labels and the step from X keycode to stored code.
 */
#include "KeyboardShortcut.h"

#include "PhysicalKeyTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

const QString kKeyCode = QStringLiteral("carbonKeyCode");
const QString kModifiers = QStringLiteral("carbonModifiers");

// Accepts a JSON number such as 19 and rejects 19.5, -1, the string "19" and a missing member. The
// range test comes before the cast, because converting an out-of-range double to int is undefined.
std::optional<int> integerMember(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (std::trunc(d) != d || d < 0 || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

}

bool KeyboardShortcut::isSupported() const
{
    return PhysicalKeyTable::byCarbonKeyCode(m_carbonKeyCode) != nullptr;
}

QString KeyboardShortcut::storedString() const
{
    const QJsonObject object{{kKeyCode, m_carbonKeyCode}, {kModifiers, m_carbonModifiers}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<KeyboardShortcut> KeyboardShortcut::fromStoredString(const QString &stored, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = QStringLiteral("it is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const std::optional<int> keyCode = integerMember(object, kKeyCode);
    const std::optional<int> modifiers = integerMember(object, kModifiers);
    if (!keyCode || !modifiers) {
        if (error)
            *error = QStringLiteral("it lacks a whole number \"%1\" or \"%2\"").arg(kKeyCode, kModifiers);
        return std::nullopt;
    }
    return KeyboardShortcut(*keyCode, *modifiers);
}

QString KeyboardShortcut::displayText() const
{
    QStringList parts;
    if (hasModifier(Control))
        parts << QStringLiteral("Ctrl");
    if (hasModifier(Option))
        parts << QStringLiteral("Alt");
    if (hasModifier(Shift))
        parts << QStringLiteral("Shift");
    if (hasModifier(Command))
        parts << QStringLiteral("Super");
    // A key outside the table still gets a text, so code 200 with no modifiers reads "Key 200".
    if (const PhysicalKeyTable::Key *key = PhysicalKeyTable::byCarbonKeyCode(m_carbonKeyCode))
        parts << QString::fromUtf8(key->label);
    else
        parts << QStringLiteral("Key %1").arg(m_carbonKeyCode);
    return parts.join(QLatin1Char('+'));
}

// X keycode 11 with Shift and Meta becomes key code 19 and modifiers 512 + 256 = 768. Other Qt
// modifiers, such as the keypad flag, are dropped.
std::optional<KeyboardShortcut> KeyboardShortcut::fromX11Key(quint32 x11Keycode, Qt::KeyboardModifiers modifiers)
{
    const PhysicalKeyTable::Key *key = PhysicalKeyTable::byX11Keycode(x11Keycode);
    if (!key)
        return std::nullopt;
    int carbon = 0;
    if (modifiers & Qt::ControlModifier)
        carbon |= Control;
    if (modifiers & Qt::AltModifier)
        carbon |= Option;
    if (modifiers & Qt::ShiftModifier)
        carbon |= Shift;
    if (modifiers & Qt::MetaModifier)
        carbon |= Command;
    return KeyboardShortcut(key->carbonKeyCode, carbon);
}
