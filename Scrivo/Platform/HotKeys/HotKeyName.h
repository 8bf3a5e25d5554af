#pragma once

#include "KeyboardShortcut.h"

#include <QString>

#include <optional>

// A name in the global shortcut registry: the raw value under which its
// shortcut is stored, and the shortcut it starts with.
class HotKeyName
{
public:
    HotKeyName(QString rawValue, std::optional<KeyboardShortcut> defaultShortcut);

    const QString &rawValue() const { return m_rawValue; }
    const std::optional<KeyboardShortcut> &defaultShortcut() const { return m_defaultShortcut; }

    friend bool operator==(const HotKeyName &a, const HotKeyName &b) { return a.m_rawValue == b.m_rawValue; }

private:
    QString m_rawValue;
    std::optional<KeyboardShortcut> m_defaultShortcut;
};
