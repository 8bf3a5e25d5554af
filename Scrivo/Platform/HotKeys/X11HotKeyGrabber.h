#pragma once

#include "KeyboardShortcut.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

// System-wide hot keys on X11, on Qt's own xcb connection: each shortcut is a
// passive key grab on every root window, once for each Caps Lock / Num Lock
// state. Grabs are checked, so a key combination that another client holds is
// reported as refused and not kept. One physical press gives one activation:
// auto-repeat is ignored. When the keymap or the modifier mapping changes,
// every grab is made again. Main thread only.
class X11HotKeyGrabber : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    enum class Outcome {
        Grabbed,
        Refused,        // another client holds the combination, or the server said no
        UnsupportedKey, // the key has no X keycode here
        Suspended,      // wanted, but grabs are suspended
    };

    // Nothing when the application does not talk to an X server; `whyNot` says why.
    static std::unique_ptr<X11HotKeyGrabber> create(QString *whyNot);
    ~X11HotKeyGrabber() override;

    // Grabs what is new in `wanted` and releases what is no longer in it;
    // combinations refused earlier are tried again.
    void setWanted(const QSet<KeyboardShortcut> &wanted);
    Outcome outcome(const KeyboardShortcut &shortcut) const;

    // While suspended nothing is grabbed, so keys reach the focused window.
    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // One per physical press of a grabbed shortcut (normalized form).
    void activated(const KeyboardShortcut &shortcut);
    // The grabs were made again after a keymap change; outcomes may differ.
    void grabsRenewed();

private:
    struct Combo
    {
        uint8_t keycode;
        uint16_t modifiers;
    };

    explicit X11HotKeyGrabber(xcb_connection_t *connection);
    void initializeXkb();
    void selectKeymapEvents();
    void readModifierMasks();
    Outcome grab(const KeyboardShortcut &shortcut);
    void ungrab(const KeyboardShortcut &shortcut);
    void ungrabAll();
    void scheduleRenew();
    void renewGrabs();
    bool handleKeyPress(const void *event);
    bool handleKeyRelease(const void *event);
    static quint32 comboKey(uint8_t keycode, uint16_t modifiers) { return (quint32(keycode) << 16) | modifiers; }

    xcb_connection_t *m_connection;
    QList<uint32_t> m_roots;
    uint8_t m_minKeycode = 8;
    uint8_t m_maxKeycode = 255;
    int m_xkbEventBase = -1;

    uint16_t m_altMask = 0;
    uint16_t m_superMask = 0;
    uint16_t m_numLockMask = 0;

    bool m_suspended = false;
    bool m_renewPending = false;
    QHash<KeyboardShortcut, Outcome> m_wanted;
    // What is grabbed now, per shortcut, and the way back from a key event.
    QHash<KeyboardShortcut, QList<Combo>> m_grabs;
    QHash<quint32, KeyboardShortcut> m_byCombo;
    // Keys whose press was taken and whose release has not come yet.
    QSet<uint8_t> m_down;
    // Without detectable auto-repeat a repeat comes as a release and a press
    // with the same time stamp.
    QHash<uint8_t, uint32_t> m_lastReleaseTime;
};
