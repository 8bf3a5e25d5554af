// The stored form of a global shortcut, as the settings file holds it: any
// text is read without harm, and a shortcut that reads back is stored the same.
#include "Platform/HotKeys/KeyboardShortcut.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString stored = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<KeyboardShortcut> shortcut = KeyboardShortcut::fromStoredString(stored, &error);
    if (!shortcut) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const std::optional<KeyboardShortcut> again = KeyboardShortcut::fromStoredString(shortcut->storedString());
    if (!again || !(*again == *shortcut))
        std::abort();
    (void)shortcut->displayText();
    (void)shortcut->isSupported();
    return 0;
}
