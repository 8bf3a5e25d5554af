/*
 * Defines the named global shortcuts with their default keys, moves one stored shortcut to new
 * keys, and ties the names to the application's actions. Each accessor builds its name at the
 * first call and then returns the same object by reference. Both the migration and the handler
 * set-up work through the registry passed in, and the migration also keeps a completion flag in
 * the defaults.
 */
#include "ShortcutName.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/Logging/LogCategories.h"

namespace {

// Key codes are physical US-layout positions.
constexpr int kKey1 = 18;
constexpr int kKey2 = 19;
constexpr int kKeyO = 31;
constexpr int kKeySpace = 49;
constexpr int kKeyBackspace = 51;
// Command is the modifier shown to the user as Super, so kKey2 with this mask reads Shift+Super+2.
constexpr int kShiftSuper = KeyboardShortcut::Shift | KeyboardShortcut::Command;
constexpr int kCtrlShift = KeyboardShortcut::Control | KeyboardShortcut::Shift;

}

const HotKeyName &ShortcutName::captureSC()
{
    // A local static is built at the first call, so the name is ready even for code that runs
    // during static initialization. The other accessors work the same way.
    static const HotKeyName name(QStringLiteral("captureSC"), KeyboardShortcut(kKey2, kShiftSuper));
    return name;
}

const HotKeyName &ShortcutName::captureTableSC()
{
    static const HotKeyName name(QStringLiteral("captureTableSC"), KeyboardShortcut(kKey1, kShiftSuper));
    return name;
}

const HotKeyName &ShortcutName::captureAndTranslateSC()
{
    static const HotKeyName name(QStringLiteral("captureAndTranslateSC"), KeyboardShortcut(kKey1, kCtrlShift));
    return name;
}

const HotKeyName &ShortcutName::clearTCHistory()
{
    static const HotKeyName name(QStringLiteral("clearTCHistory"), KeyboardShortcut(kKeyBackspace, kCtrlShift));
    return name;
}

const HotKeyName &ShortcutName::OpenScrivo()
{
    static const HotKeyName name(QStringLiteral("OpenScrivo"), KeyboardShortcut(kKeySpace, kShiftSuper));
    return name;
}

const HotKeyName &ShortcutName::openURL()
{
    static const HotKeyName name(QStringLiteral("openURL"), KeyboardShortcut(kKeyO, kCtrlShift));
    return name;
}

const QList<HotKeyName> &ShortcutName::all()
{
    // The list is written out by hand: a new accessor has to be added here too, or code that walks
    // all() will miss it.
    static const QList<HotKeyName> names{captureSC(),      captureTableSC(), captureAndTranslateSC(),
                                         clearTCHistory(), OpenScrivo(),     openURL()};
    return names;
}

void ShortcutName::migrateCaptureAndTranslateShortcut(GlobalShortcutRegistry &registry, UserDefaults &defaults)
{
    if (defaults.boolForKey(didMigrateCaptureTranslateKey))
        return;
    // Whether it ran is unknown; running again could undo a later choice of the user's.
    if (defaults.holdsUnreadable(didMigrateCaptureTranslateKey)) {
        qCWarning(lcHotKeys, "The setting %s cannot be read; the Capture & Translate shortcut is left as it is, "
                             "and so is the setting.", qPrintable(didMigrateCaptureTranslateKey));
        return;
    }
    const std::optional<KeyboardShortcut> current = registry.shortcut(captureAndTranslateSC());
    // Only an exact match with the old keys is moved. A removed shortcut gives an empty optional,
    // which is tested before it is dereferenced; a user's own Ctrl+Shift+5 differs and stays.
    if (current && *current == KeyboardShortcut(kKey1, kShiftSuper)) {
        registry.setShortcut(KeyboardShortcut(kKey1, kCtrlShift), captureAndTranslateSC());
        qCInfo(lcHotKeys, "Capture & Translate moved from Shift+Super+1 to Ctrl+Shift+1.");
    }
    // Set even when nothing was moved, so a user who later chooses Shift+Super+1 for this command
    // keeps it.
    defaults.setBool(didMigrateCaptureTranslateKey, true);
}

void ShortcutName::registerHandlers(GlobalShortcutRegistry &registry, QObject *context, const Actions &actions,
                                    Availability availability)
{
    // A name whose action does not exist yet stays unregistered, quietly.
    auto install = [&registry, context](const HotKeyName &name, const std::function<void()> &action) {
        // An empty std::function tests false; installed as a handler, it would throw when called.
        if (action)
            registry.onKeyDown(name, context, action);
    };
    // Capturing text depends on its action alone. Capture Table and Capture & Translate also need
    // their availability flag, which is false by default, so a caller has to switch them on.
    install(captureSC(), actions.captureText);
    if (availability.captureTable)
        install(captureTableSC(), actions.captureTable);
    install(clearTCHistory(), actions.clearHistory);
    install(OpenScrivo(), actions.toggleStatusMenu);
    install(openURL(), actions.toggleOpenURL);
    if (availability.captureAndTranslate)
        install(captureAndTranslateSC(), actions.captureAndTranslate);
}
