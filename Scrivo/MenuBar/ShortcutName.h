#pragma once

#include "Platform/HotKeys/HotKeyName.h"

#include <QList>
#include <QString>

#include <functional>

class GlobalShortcutRegistry;
class QObject;
class UserDefaults;

// The six named global shortcuts with their default keys.
class ShortcutName
{
public:
    static const HotKeyName &captureSC();             // Shift+Super+2
    static const HotKeyName &captureTableSC();        // Shift+Super+1
    static const HotKeyName &captureAndTranslateSC(); // Ctrl+Shift+1
    static const HotKeyName &clearTCHistory();        // Ctrl+Shift+Backspace
    static const HotKeyName &OpenScrivo();            // Shift+Super+Space
    static const HotKeyName &openURL();               // Ctrl+Shift+O
    // In the order of the table above.
    static const QList<HotKeyName> &all();

    // Set once the Capture & Translate migration has run.
    static inline const QString didMigrateCaptureTranslateKey = QStringLiteral("DidMigrateCaptureTranslateShortcutV2");

    // Once per installation: Capture & Translate moves from Shift+Super+1,
    // which it shared with Capture Table, to Ctrl+Shift+1. Any other
    // shortcut, a removed one included, stays as it is.
    static void migrateCaptureAndTranslateShortcut(GlobalShortcutRegistry &registry, UserDefaults &defaults);

    struct Actions
    {
        std::function<void()> captureText;
        std::function<void()> captureTable;
        std::function<void()> captureAndTranslate;
        std::function<void()> clearHistory;
        std::function<void()> toggleStatusMenu;
        std::function<void()> toggleOpenURL;
    };
    // What this system can do; the names it cannot serve get no handler, so
    // their keys stay free for other applications.
    struct Availability
    {
        bool captureTable = false;
        bool captureAndTranslate = false;
    };
    // Installs the key-down handlers, each living as long as `context`;
    // a name without an action gets none.
    static void registerHandlers(GlobalShortcutRegistry &registry, QObject *context, const Actions &actions,
                                 Availability availability);
};
