/*
 * Stores a registry name's raw value together with its optional default shortcut.
 */
#include "HotKeyName.h"

HotKeyName::HotKeyName(QString rawValue, std::optional<KeyboardShortcut> defaultShortcut)
    : m_rawValue(std::move(rawValue))
    , m_defaultShortcut(defaultShortcut)
{
}
