#pragma once

#include "HotKeyName.h"
#include "KeyboardShortcut.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class UserDefaults;
class X11HotKeyGrabber;

// Named global shortcuts: each name's shortcut lives in the user defaults
// under keyPrefix + the name's raw value, as the JSON string
// {"carbonKeyCode":N,"carbonModifiers":M}, or false once the user removed it.
// The first time a name is used, a missing entry receives the name's default.
//
// A name is grabbed system-wide while it has a key-down handler and a
// shortcut; its handlers run on the main thread, once per physical press.
// Main thread only.
class GlobalShortcutRegistry : public QObject
{
    Q_OBJECT

public:
    static inline const QString keyPrefix = QStringLiteral("GlobalShortcut_");

    enum class Status {
        NoShortcut,  // nothing set (removed, or an entry that cannot be read)
        NotListening, // a shortcut, but no handler asks for it
        Active,      // grabbed: presses reach the handlers
        Refused,     // another application holds it, or the X server refused it
        Unsupported, // the key cannot be grabbed on this keyboard
        Suspended,   // grabs are suspended while a shortcut is recorded
        Unavailable, // no global key grabs here (Wayland, no X server)
    };
    Q_ENUM(Status)

    explicit GlobalShortcutRegistry(UserDefaults &defaults, QObject *parent = nullptr);
    ~GlobalShortcutRegistry() override;
    // On the standard user defaults; created on first use, lives until the process ends.
    static GlobalShortcutRegistry &shared();

    // The name's shortcut; nothing when it was removed.
    std::optional<KeyboardShortcut> shortcut(const HotKeyName &name);
    // Stores the shortcut (nothing removes it) and grabs it at once when the
    // name has handlers. Returns false when the change could not be saved to
    // disk; it then holds for this run only. Whether the grab worked is
    // told by status().
    bool setShortcut(const std::optional<KeyboardShortcut> &shortcut, const HotKeyName &name);
    bool removeShortcut(const HotKeyName &name) { return setShortcut(std::nullopt, name); }
    bool resetToDefault(const HotKeyName &name) { return setShortcut(name.defaultShortcut(), name); }

    // Calls `action` on the main thread each time the name's shortcut is
    // pressed, also after the shortcut changes, until `context` (an object of
    // the main thread) is destroyed. The call is queued, so the action runs
    // after the key event has been handled.
    void onKeyDown(const HotKeyName &name, QObject *context, std::function<void()> action);

    Status status(const HotKeyName &name);
    // A sentence for users on why a shortcut does not work; empty when it does.
    QString statusMessage(const HotKeyName &name);

    // Releases every grab, so that a recorder sees the keys the user presses.
    // Nested calls need as many resume() calls.
    void suspend();
    void resume();
    bool isSuspended() const { return m_suspendCount > 0; }

    static QString description(const KeyboardShortcut &shortcut) { return shortcut.displayText(); }
    static QString defaultsKey(const QString &rawValue) { return keyPrefix + rawValue; }

signals:
    // The name's stored shortcut changed (set, removed or reset).
    void shortcutChanged(const QString &rawValue);
    // Whether the name's shortcut works changed.
    void statusChanged(const QString &rawValue);
    // The keymap changed and the shortcuts were registered again.
    void registrationsRenewed();

private:
    struct Handler
    {
        QPointer<QObject> context;
        std::function<void()> action;
    };
    struct Entry
    {
        std::optional<KeyboardShortcut> defaultShortcut;
        QList<Handler> handlers;
        Status status = Status::NoShortcut;
        bool warnedUnreadable = false;
    };

    Entry &use(const HotKeyName &name);
    std::optional<KeyboardShortcut> storedShortcut(const QString &rawValue);
    void ensureGrabber();
    void syncGrabs();
    void refreshStatuses();
    Status currentStatus(const QString &rawValue);
    void dispatch(const KeyboardShortcut &shortcut);
    void dropHandlersOf(QObject *context);

    UserDefaults &m_defaults;
    QHash<QString, Entry> m_entries;
    QSet<QObject *> m_watchedContexts;
    // Which names a grabbed shortcut stands for.
    QHash<KeyboardShortcut, QStringList> m_namesByShortcut;
    std::unique_ptr<X11HotKeyGrabber> m_grabber;
    bool m_grabberTried = false;
    QString m_unavailableReason;
    int m_suspendCount = 0;
};
