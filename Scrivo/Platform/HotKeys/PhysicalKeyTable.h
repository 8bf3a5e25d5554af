#pragma once

#include <QString>
#include <QtGlobal>

#include <span>

// The fixed table between stored key codes and X keycodes. Stored key codes
// are physical positions on a US keyboard (the other desktop's virtual key
// codes); X keycodes are those of the evdev keycode set (evdev code + 8), which
// every current X server uses. Labels are the US key caps, as shown to users.
class PhysicalKeyTable
{
public:
    struct Key
    {
        int carbonKeyCode;
        quint8 x11Keycode;
        const char *label;
    };

    // nullptr when the key has no place on a PC keyboard or cannot be grabbed.
    static const Key *byCarbonKeyCode(int carbonKeyCode);
    static const Key *byX11Keycode(quint32 x11Keycode);
    // Every key a shortcut can be made of.
    static std::span<const Key> allKeys();
};
