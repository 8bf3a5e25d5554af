/*
 * Holds passive key grabs on Qt's own X connection and turns the resulting key events into one
 * activated() signal per physical press. setWanted() states which shortcuts should be held;
 * m_wanted keeps the outcome of each, while m_grabs and m_byCombo describe what is really grabbed
 * now. Suspending empties the latter two but keeps m_wanted, from which resuming grabs again. The
 * native event filter feeds key events to the press and release handlers, and keymap notifications
 * to a queued renewal that rereads the modifier bits and repeats grabs where needed.
 */
#include "X11HotKeyGrabber.h"

#include "PhysicalKeyTable.h"
#include "Platform/Logging/LogCategories.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace {

// Keysyms that tell which modifier bit a key sets.
constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kAltR = 0xffea;
constexpr xcb_keysym_t kMetaL = 0xffe7;
constexpr xcb_keysym_t kMetaR = 0xffe8;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;

// Core X error codes. A key grab answers BadAccess when another client already holds the same
// combination, and BadValue when the keycode is out of range.
constexpr uint8_t kBadAccess = 10;
constexpr uint8_t kBadValue = 2;

}

// Returns null with a reason in `whyNot`, if given, when there is no X connection to grab on.
// XWayland does offer one, so there the grabber is created and only a warning is logged.
std::unique_ptr<X11HotKeyGrabber> X11HotKeyGrabber::create(QString *whyNot)
{
    auto fail = [whyNot](const QString &reason) {
        if (whyNot)
            *whyNot = reason;
        return nullptr;
    };
    if (!qGuiApp)
        return fail(QStringLiteral("the application has no GUI connection"));
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        const QString platform = QGuiApplication::platformName();
        if (platform.startsWith(QLatin1String("wayland")))
            return fail(QStringLiteral("Wayland does not let applications grab keys; global shortcuts work in an X11 session"));
        return fail(QStringLiteral("the display platform \"%1\" has no global key grabs").arg(platform));
    }
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0) {
        qCWarning(lcHotKeys, "Running on XWayland: global shortcuts reach Scrivo only while an X11 window has focus.");
    }
    return std::unique_ptr<X11HotKeyGrabber>(new X11HotKeyGrabber(x11->connection()));
}

// The order matters: the XKB event base must be known before events are selected, and events are
// selected before the masks are read, so that a keymap change in between still brings a
// notification.
X11HotKeyGrabber::X11HotKeyGrabber(xcb_connection_t *connection)
    : m_connection(connection)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    m_minKeycode = setup->min_keycode;
    m_maxKeycode = setup->max_keycode;
    // A passive grab covers only the window tree of one root, so each screen's root is needed.
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it))
        m_roots << it.data->root;

    initializeXkb();
    selectKeymapEvents();
    readModifierMasks();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    // Once the application object is gone, Qt's connection must not be used any more. The server
    // drops a client's grabs when its connection closes.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        ungrabAll();
        xcb_flush(m_connection);
    }
}

void X11HotKeyGrabber::initializeXkb()
{
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return;
    // XKB events arrive under this one event code; a negative value stands for no XKB in the
    // checks below.
    m_xkbEventBase = xkb->first_event;
    // With detectable auto-repeat a held key sends presses without releases
    // in between. The flag belongs to the whole connection, which Qt shares,
    // so repeats are also recognised without it.
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(
        m_connection, xcb_xkb_per_client_flags(m_connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    if (!reply || !(reply->value & flag))
        qCInfo(lcHotKeys, "The X server does not report auto-repeat as such; repeats are told by their time stamps.");
    // xcb replies are allocated with malloc and belong to the caller; a null reply is fine here.
    std::free(reply);
}

void X11HotKeyGrabber::selectKeymapEvents()
{
    if (m_xkbEventBase < 0)
        return;
    // Only these two event types are touched; the rest of Qt's selection stays.
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const xcb_xkb_select_events_details_t details{};
    // The checked request waits for the server's answer, so a failure is known here instead of
    // turning up later in Qt's event loop.
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_xkb_select_events_aux_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD, events, 0, events,
                                                        0, 0, &details));
    if (error) {
        qCWarning(lcHotKeys, "Keymap changes cannot be followed (X error %d); shortcuts may stop working after the "
                             "keyboard layout changes until Scrivo is restarted.",
                  error->error_code);
        std::free(error);
    }
}

// Finds out which modifier bits Alt, Super and Num Lock occupy on this keymap. Grabs made earlier
// keep the old bits, so a caller that sees a change has to grab again.
void X11HotKeyGrabber::readModifierMasks()
{
    // Conventional places, used when the mapping does not say otherwise.
    m_altMask = XCB_MOD_MASK_1;
    m_superMask = XCB_MOD_MASK_4;
    m_numLockMask = 0;

    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
    if (!reply || !symbols) {
        qCWarning(lcHotKeys, "The modifier mapping could not be read; assuming Alt = Mod1, Super = Mod4 and no Num Lock.");
        std::free(reply);
        if (symbols)
            xcb_key_symbols_free(symbols);
        return;
    }
    // This points into the reply's own memory, so the reply may be freed only after the loops.
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    uint16_t alt = 0, super = 0, numLock = 0;
    // Rows 0-2 are Shift, Lock and Control; rows 3-7 are Mod1 to Mod5.
    for (int row = 3; row < 8; ++row) {
        // Row 3 gives 1 << 3 = 8, which is Mod1, and row 6 gives 64, which is Mod4.
        const uint16_t mask = uint16_t(1u << row);
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = keycodes[row * perModifier + i];
            // Zero fills the unused places of a row.
            if (keycode == 0)
                continue;
            // One key can carry several keysyms, for example Alt unshifted and Meta with Shift, so
            // the first four columns are searched. The first bit found for each role is kept.
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, keycode, column);
                if (sym == kNumLock && !numLock)
                    numLock = mask;
                else if ((sym == kAltL || sym == kAltR) && !alt)
                    alt = mask;
                else if ((sym == kSuperL || sym == kSuperR) && !super)
                    super = mask;
                else if ((sym == kMetaL || sym == kMetaR) && !alt)
                    alt = mask;
            }
        }
    }
    if (alt)
        m_altMask = alt;
    if (super)
        m_superMask = super;
    // Num Lock has no fallback: zero means that no key sets it, and grab() then leaves out the Num
    // Lock variants.
    m_numLockMask = numLock;
    xcb_key_symbols_free(symbols);
    std::free(reply);
}

// Grabs the key on each root in all lock states, or not at all. Key code 19 with modifiers 768
// becomes keycode 11 with Shift (1) and Super on Mod4 (64), so 65. With Num Lock on Mod2 (16) the
// variants are 65, 67, 81 and 83, which makes four requests per root.
X11HotKeyGrabber::Outcome X11HotKeyGrabber::grab(const KeyboardShortcut &shortcut)
{
    const PhysicalKeyTable::Key *key = PhysicalKeyTable::byCarbonKeyCode(shortcut.carbonKeyCode());
    // The X server accepts only keycodes within the range it announced at connection setup.
    if (!key || key->x11Keycode < m_minKeycode || key->x11Keycode > m_maxKeycode)
        return Outcome::UnsupportedKey;

    uint16_t modifiers = 0;
    if (shortcut.hasModifier(KeyboardShortcut::Control))
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (shortcut.hasModifier(KeyboardShortcut::Shift))
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (shortcut.hasModifier(KeyboardShortcut::Option))
        modifiers |= m_altMask;
    if (shortcut.hasModifier(KeyboardShortcut::Command))
        modifiers |= m_superMask;

    // X compares the modifier state exactly, Caps Lock and Num Lock included. Without these
    // variants the shortcut would go dead whenever one of the locks is on.
    QList<uint16_t> locks{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        locks << m_numLockMask << uint16_t(m_numLockMask | XCB_MOD_MASK_LOCK);

    // All requests are sent before the first answer is awaited, which saves a wait per variant.
    // The combinations are noted down first so that they can be undone.
    QList<Combo> combos;
    QList<xcb_void_cookie_t> cookies;
    for (const uint16_t lock : locks) {
        combos << Combo{key->x11Keycode, uint16_t(modifiers | lock)};
        for (const uint32_t root : m_roots) {
            cookies << xcb_grab_key_checked(m_connection, 0, root, modifiers | lock, key->x11Keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        }
    }
    // Every variant is checked; one refusal takes the whole shortcut back.
    uint8_t errorCode = 0;
    // The loop goes on after a failure, since the error of a checked request stays with the
    // connection until it is collected. The first error decides the outcome.
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            if (!errorCode)
                errorCode = error->error_code;
            std::free(error);
        }
    }
    if (errorCode) {
        // Variants that did succeed are released here; ungrabbing one that was refused has no
        // effect.
        for (const Combo &combo : combos) {
            for (const uint32_t root : m_roots)
                xcb_ungrab_key(m_connection, combo.keycode, root, combo.modifiers);
        }
        xcb_flush(m_connection);
        if (errorCode == kBadValue)
            return Outcome::UnsupportedKey;
        // BadAccess is an ordinary conflict with another client and reaches the caller as Refused,
        // so only other errors are logged.
        if (errorCode != kBadAccess)
            qCWarning(lcHotKeys, "The X server refused the grab of %s with error %d.",
                      qPrintable(shortcut.displayText()), errorCode);
        return Outcome::Refused;
    }

    m_grabs.insert(shortcut, combos);
    // Filed without the lock bits, because handleKeyPress() masks them out of the event state
    // before it looks here.
    m_byCombo.insert(comboKey(key->x11Keycode, modifiers), shortcut);
    return Outcome::Grabbed;
}

// Releases the combinations recorded when the grab was made, not ones worked out anew, so it stays
// right after the modifier masks have changed. For a shortcut that is not grabbed the list is
// empty and nothing is released.
void X11HotKeyGrabber::ungrab(const KeyboardShortcut &shortcut)
{
    const QList<Combo> combos = m_grabs.take(shortcut);
    for (const Combo &combo : combos) {
        for (const uint32_t root : m_roots)
            xcb_ungrab_key(m_connection, combo.keycode, root, combo.modifiers);
    }
    for (auto it = m_byCombo.begin(); it != m_byCombo.end();) {
        if (it.value() == shortcut) {
            // The upper bits of the combination key hold the keycode. The release of a key held at
            // this moment may no longer reach us; if it stayed marked as down, its next press
            // would pass for a repeat.
            m_down.remove(uint8_t(it.key() >> 16));
            it = m_byCombo.erase(it);
        } else {
            ++it;
        }
    }
    // xcb buffers requests, and without the flush other applications could find the keys still
    // taken.
    xcb_flush(m_connection);
}

void X11HotKeyGrabber::ungrabAll()
{
    // Works on a copy of the keys, since ungrab() removes entries from m_grabs.
    const QList<KeyboardShortcut> grabbed = m_grabs.keys();
    for (const KeyboardShortcut &shortcut : grabbed)
        ungrab(shortcut);
    m_down.clear();
}

// Brings the grabs in line with `wanted`. Dropped shortcuts are released first, so that their
// ungrab cannot take away a combination that a new shortcut has just grabbed.
void X11HotKeyGrabber::setWanted(const QSet<KeyboardShortcut> &wanted)
{
    for (auto it = m_wanted.begin(); it != m_wanted.end();) {
        if (!wanted.contains(it.key())) {
            ungrab(it.key());
            it = m_wanted.erase(it);
        } else {
            ++it;
        }
    }
    for (const KeyboardShortcut &shortcut : wanted) {
        const auto existing = m_wanted.constFind(shortcut);
        // Settled outcomes are kept, but a refused shortcut is tried again on each call, as the
        // other application may have let go of it.
        if (existing != m_wanted.constEnd() && existing.value() != Outcome::Refused)
            continue;
        // While suspended the wish is only recorded; setSuspended(false) does the grabbing.
        m_wanted.insert(shortcut, m_suspended ? Outcome::Suspended : grab(shortcut));
    }
}

X11HotKeyGrabber::Outcome X11HotKeyGrabber::outcome(const KeyboardShortcut &shortcut) const
{
    // A shortcut that was never asked for also reads as Refused.
    return m_wanted.value(shortcut, Outcome::Refused);
}

void X11HotKeyGrabber::setSuspended(bool suspended)
{
    // A repeated call with the same state changes nothing; the counting of nested calls is not
    // done here.
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    if (suspended) {
        ungrabAll();
        for (auto it = m_wanted.begin(); it != m_wanted.end(); ++it)
            it.value() = Outcome::Suspended;
    } else {
        // Every wanted shortcut is grabbed afresh, so one that was refused before the suspension
        // gets another try, and one that worked may now be refused.
        for (auto it = m_wanted.begin(); it != m_wanted.end(); ++it)
            it.value() = grab(it.key());
    }
}

void X11HotKeyGrabber::scheduleRenew()
{
    // A layout switch sends several notifications; renew once for all of them.
    if (m_renewPending)
        return;
    m_renewPending = true;
    // Queued, so the renewal runs from the event loop and not inside the native event filter.
    QMetaObject::invokeMethod(this, &X11HotKeyGrabber::renewGrabs, Qt::QueuedConnection);
}

void X11HotKeyGrabber::renewGrabs()
{
    // Cleared first, so that a notification arriving from here on schedules another renewal.
    m_renewPending = false;
    // Keycodes are fixed physical positions, so a new keymap matters only
    // where it moves Alt, Super or Num Lock to another modifier bit. Grabs
    // that were refused are tried again either way.
    const uint16_t alt = m_altMask, super = m_superMask, numLock = m_numLockMask;
    // The old masks had to be saved before this call, which overwrites them.
    readModifierMasks();
    const bool modifiersMoved = alt != m_altMask || super != m_superMask || numLock != m_numLockMask;
    if (modifiersMoved) {
        // Must come before the grabs below: grab() replaces the combinations recorded for a
        // shortcut, and the old ones could then no longer be released.
        ungrabAll();
        qCInfo(lcHotKeys, "The modifier mapping changed; global shortcuts are registered again.");
    }
    // While suspended only the masks are updated; resuming then grabs with the new ones.
    if (!m_suspended) {
        for (auto it = m_wanted.begin(); it != m_wanted.end(); ++it) {
            if (modifiersMoved || it.value() == Outcome::Refused)
                it.value() = grab(it.key());
        }
    }
    // Sent after every renewal, even when no grab was touched.
    emit grabsRenewed();
}

// Returns true when the press belongs to a grabbed shortcut, repeats included, which keeps the
// event from Qt's own handling.
bool X11HotKeyGrabber::handleKeyPress(const void *message)
{
    const auto *event = static_cast<const xcb_key_press_event_t *>(message);
    // A grabbed combination that arrives at one of our own windows instead of
    // the root means that we hold the keyboard ourselves, as an open popup
    // does: the shortcut still works.
    const uint16_t relevant = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | m_altMask | m_superMask;
    // With Alt on 8 and Super on 64 the relevant bits add up to 77. A state of 81, Shift and Super
    // with Num Lock on 16, is reduced to 65 and matches the shortcut filed under that value.
    const auto found = m_byCombo.constFind(comboKey(event->detail, event->state & relevant));
    if (found == m_byCombo.constEnd())
        return false;

    // A repeat is a press while the key is still down or, where the server
    // cannot report repeats as such (or another client switched that off for
    // this connection), a press with the time stamp of the release before it.
    const auto lastRelease = m_lastReleaseTime.constFind(event->detail);
    // Without detectable auto-repeat a held key sends release and press in pairs: a release at
    // time 5000 followed by a press at time 5000 is a repeat, a press at 5080 is a new one.
    const bool repeat = m_down.contains(event->detail)
        || (lastRelease != m_lastReleaseTime.constEnd() && lastRelease.value() == event->time);
    // Marked only after the test above, or each press would look like a repeat of itself.
    m_down.insert(event->detail);
    if (!repeat)
        emit activated(found.value());
    return true;
}

// Takes only releases whose press was taken by handleKeyPress(), so Qt sees both halves of a key
// stroke or neither. Modifiers are ignored, because they may be let go before the key.
bool X11HotKeyGrabber::handleKeyRelease(const void *message)
{
    const auto *event = static_cast<const xcb_key_release_event_t *>(message);
    // Wherever it arrives: the window that holds the keyboard may have changed since the press.
    if (!m_down.remove(event->detail))
        return false;
    // Kept for the next press, which compares its own time stamp with this one.
    m_lastReleaseTime.insert(event->detail, event->time);
    return true;
}

// Returning true stops Qt from processing the event. Only key events of our shortcuts end that
// way; keymap notifications are passed on, as Qt needs them too.
bool X11HotKeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client and is not part of the type.
    const uint8_t type = event->response_type & 0x7f;
    switch (type) {
    case XCB_KEY_PRESS:
        return handleKeyPress(message);
    case XCB_KEY_RELEASE:
        return handleKeyRelease(message);
    case XCB_MAPPING_NOTIFY: {
        const auto *mapping = static_cast<const xcb_mapping_notify_event_t *>(message);
        // Pointer button mappings come through the same event and do not affect grabs.
        if (mapping->request == XCB_MAPPING_MODIFIER || mapping->request == XCB_MAPPING_KEYBOARD)
            scheduleRenew();
        return false;
    }
    default:
        if (m_xkbEventBase >= 0 && type == m_xkbEventBase) {
            // All XKB events share one event code; the second byte, named pad0 in the generic
            // struct, tells them apart.
            const uint8_t xkbType = event->pad0;
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
                scheduleRenew();
        }
        return false;
    }
}
