#pragma once

#include <QHashFunctions>
#include <QString>
#include <Qt>

#include <optional>

// A global shortcut in the form it is stored in: a physical key, given as the
// other desktop's virtual key code of the US layout, and a sum of modifier
// masks. Stored values are kept as they are; masks this build does not know
// are carried along but play no part in grabbing or display.
class KeyboardShortcut
{
public:
    enum Modifier : int {
        Command = 256, // Super
        Shift = 512,
        Option = 2048, // Alt
        Control = 4096,
    };
    static constexpr int knownModifiers = Command | Shift | Option | Control;

    constexpr KeyboardShortcut(int carbonKeyCode, int carbonModifiers)
        : m_carbonKeyCode(carbonKeyCode)
        , m_carbonModifiers(carbonModifiers)
    {
    }

    int carbonKeyCode() const { return m_carbonKeyCode; }
    int carbonModifiers() const { return m_carbonModifiers; }
    bool hasModifier(Modifier modifier) const { return (m_carbonModifiers & modifier) != 0; }

    // The same shortcut with only the modifiers that take part in grabbing.
    KeyboardShortcut normalized() const { return {m_carbonKeyCode, m_carbonModifiers & knownModifiers}; }
    // True when the key has a place in the key table and so can be grabbed.
    bool isSupported() const;

    // The stored form: {"carbonKeyCode":19,"carbonModifiers":768}
    QString storedString() const;
    // Reads the stored form; on failure returns nothing and says why in `error`.
    static std::optional<KeyboardShortcut> fromStoredString(const QString &stored, QString *error = nullptr);

    // What users see, e.g. "Shift+Super+2": modifiers in the order Ctrl, Alt,
    // Shift, Super, then the key's US label.
    QString displayText() const;

    // The shortcut of a key event on X11, where Qt gives the X keycode as the
    // native scan code and Super as the Meta modifier. Nothing when the key
    // cannot carry a shortcut (a modifier key on its own, for one).
    static std::optional<KeyboardShortcut> fromX11Key(quint32 x11Keycode, Qt::KeyboardModifiers modifiers);

    friend bool operator==(const KeyboardShortcut &, const KeyboardShortcut &) = default;
    friend size_t qHash(const KeyboardShortcut &shortcut, size_t seed = 0)
    {
        return qHashMulti(seed, shortcut.m_carbonKeyCode, shortcut.m_carbonModifiers);
    }

private:
    int m_carbonKeyCode;
    int m_carbonModifiers;
};
