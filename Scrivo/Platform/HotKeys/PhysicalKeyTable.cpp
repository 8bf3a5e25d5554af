/*
 * Holds one constant array of keys and searches it from either side, by stored key code or by X
 * keycode. No stored code and no X keycode occurs twice, so a key translated one way comes back as
 * the same key; a new row must keep that true. The returned pointers refer to static storage:
 * callers neither free them nor need to copy the entry.
 */
#include "PhysicalKeyTable.h"

namespace {

// Modifier keys, Caps Lock, Fn and the media keys are left out: they cannot
// carry a shortcut of their own.
constexpr PhysicalKeyTable::Key kKeys[] = {
    {0x00, 38, "A"}, {0x01, 39, "S"}, {0x02, 40, "D"}, {0x03, 41, "F"},
    {0x04, 43, "H"}, {0x05, 42, "G"}, {0x06, 52, "Z"}, {0x07, 53, "X"},
    {0x08, 54, "C"}, {0x09, 55, "V"}, {0x0B, 56, "B"}, {0x0C, 24, "Q"},
    {0x0D, 25, "W"}, {0x0E, 26, "E"}, {0x0F, 27, "R"}, {0x10, 29, "Y"},
    {0x11, 28, "T"}, {0x12, 10, "1"}, {0x13, 11, "2"}, {0x14, 12, "3"},
    {0x15, 13, "4"}, {0x16, 15, "6"}, {0x17, 14, "5"}, {0x18, 21, "="},
    {0x19, 18, "9"}, {0x1A, 16, "7"}, {0x1B, 20, "-"}, {0x1C, 17, "8"},
    {0x1D, 19, "0"}, {0x1E, 35, "]"}, {0x1F, 32, "O"}, {0x20, 30, "U"},
    {0x21, 34, "["}, {0x22, 31, "I"}, {0x23, 33, "P"}, {0x24, 36, "Enter"},
    {0x25, 46, "L"}, {0x26, 44, "J"}, {0x27, 48, "'"}, {0x28, 45, "K"},
    {0x29, 47, ";"}, {0x2A, 51, "\\"}, {0x2B, 59, ","}, {0x2C, 61, "/"},
    {0x2D, 57, "N"}, {0x2E, 58, "M"}, {0x2F, 60, "."}, {0x30, 23, "Tab"},
    {0x31, 65, "Space"}, {0x32, 49, "`"}, {0x33, 22, "Backspace"}, {0x35, 9, "Esc"},
    // Keypad
    {0x41, 91, "Num ."}, {0x43, 63, "Num *"}, {0x45, 86, "Num +"}, {0x4B, 106, "Num /"},
    {0x4C, 104, "Num Enter"}, {0x4E, 82, "Num -"}, {0x51, 125, "Num ="}, {0x52, 90, "Num 0"},
    {0x53, 87, "Num 1"}, {0x54, 88, "Num 2"}, {0x55, 89, "Num 3"}, {0x56, 83, "Num 4"},
    {0x57, 84, "Num 5"}, {0x58, 85, "Num 6"}, {0x59, 79, "Num 7"}, {0x5B, 80, "Num 8"},
    {0x5C, 81, "Num 9"},
    // Japanese keyboards
    {0x5D, 132, "¥"}, {0x5E, 97, "_"}, {0x5F, 129, "Num ,"},
    // Function keys
    {0x7A, 67, "F1"}, {0x78, 68, "F2"}, {0x63, 69, "F3"}, {0x76, 70, "F4"},
    {0x60, 71, "F5"}, {0x61, 72, "F6"}, {0x62, 73, "F7"}, {0x64, 74, "F8"},
    {0x65, 75, "F9"}, {0x6D, 76, "F10"}, {0x67, 95, "F11"}, {0x6F, 96, "F12"},
    {0x69, 191, "F13"}, {0x6B, 192, "F14"}, {0x71, 193, "F15"}, {0x6A, 194, "F16"},
    {0x40, 195, "F17"}, {0x4F, 196, "F18"}, {0x50, 197, "F19"}, {0x5A, 198, "F20"},
    // Navigation block; Help sits where PC keyboards have Insert.
    {0x72, 118, "Insert"}, {0x73, 110, "Home"}, {0x74, 112, "Page Up"}, {0x75, 119, "Delete"},
    {0x77, 115, "End"}, {0x79, 117, "Page Down"}, {0x7B, 113, "Left"}, {0x7C, 114, "Right"},
    {0x7D, 116, "Down"}, {0x7E, 111, "Up"},
};

}

// A linear search, since the rows are grouped by keyboard area and not sorted by code. Code 19
// (0x13) finds the row with X keycode 11 and label "2". Absence is told by the null pointer alone,
// because code 0 is a real key, "A".
const PhysicalKeyTable::Key *PhysicalKeyTable::byCarbonKeyCode(int carbonKeyCode)
{
    for (const Key &key : kKeys) {
        if (key.carbonKeyCode == carbonKeyCode)
            return &key;
    }
    return nullptr;
}

// The parameter is wider than the column, and the comparison is made at full width: 267 does not
// wrap round to match keycode 11. Keys left out of the table, such as left Shift at keycode 50,
// give nullptr.
const PhysicalKeyTable::Key *PhysicalKeyTable::byX11Keycode(quint32 x11Keycode)
{
    for (const Key &key : kKeys) {
        if (key.x11Keycode == x11Keycode)
            return &key;
    }
    return nullptr;
}

// A view of the array itself, in table order and without a copy.
std::span<const PhysicalKeyTable::Key> PhysicalKeyTable::allKeys()
{
    return kKeys;
}
