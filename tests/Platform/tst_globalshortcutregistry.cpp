// SCRIVO_TEST_NEEDS_DISPLAY: real key grabs on the private X display, pressed with xdotool.
#include "MenuBar/ShortcutName.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"

#include "TestEnvironment.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>
// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace {

// In milliseconds, for xdotool to finish and for events to arrive. The waits end as soon as their
// condition holds, so a long limit costs time in failures alone.
constexpr int kTimeout = 15000;
constexpr uint8_t kKeycode2 = 11;  // the "2" key
constexpr uint8_t kKeycodeNumLock = 77;
// Command is the Super key here: newShortcutTakesEffectAtOnce presses this one as shift+super+3.
const KeyboardShortcut kShiftSuper3(20, KeyboardShortcut::Shift | KeyboardShortcut::Command);

// Qt owns this connection, so it must not be closed here. Qt has to run on its X11 platform, as
// the interface is null on others.
xcb_connection_t *qtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The root window of the first screen. A key grabbed on it is caught whichever window below it has
// the focus.
xcb_window_t rootOf(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The modifier and lock state the server holds now.
uint16_t serverModifierState()
{
    // Asks the server itself, because a lock changed through xdotool may not have reached Qt yet.
    // A missing reply counts as no modifiers, and xcb replies are released with free().
    xcb_connection_t *c = qtConnection();
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c)), nullptr);
    const uint16_t mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}

// Returns true if xdotool ended normally, in time and with code 0; otherwise its error output goes
// to the log. The keys have then been sent, but Qt may not have handled them, so tests wait with
// SETTLE or a QTRY macro before they count.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(kTimeout) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("xdotool %s failed: %s", qPrintable(arguments.join(' ')), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A second X client, to hold grabs and change the modifier mapping.
class OtherClient
{
public:
    // xcb_connect gives a connection object even when it fails, so connected() has to be asked
    // before anything else is done with it.
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    // The server drops a client's grabs when its connection closes, so none of them outlasts the
    // test that made them.
    ~OtherClient() { xcb_disconnect(m_connection); }
    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // True if the server granted the grab. The checked request waits for the answer, so the grab
    // is in force on return. The modifiers must match exactly, locks included: the key with Caps
    // Lock on is a separate grab from the key without it, and two clients can hold one each.
    bool grab(uint8_t keycode, uint16_t modifiers)
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, rootOf(m_connection), modifiers, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }
    // Any key with any modifiers, but only the grabs of this client. The check makes the call wait
    // until the server has released them.
    void ungrabAll()
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_ungrab_key_checked(m_connection, XCB_GRAB_ANY, rootOf(m_connection), XCB_MOD_MASK_ANY));
        std::free(error);
    }

    // Moves `keycode` into the modifier row `row` (0 Shift ... 7 Mod5), out of every other row.
    bool moveToModifierRow(uint8_t keycode, int row)
    {
        xcb_get_modifier_mapping_reply_t *reply =
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
        if (!reply)
            return false;
        // One more column than before, in case the target row is already full: with 4 keycodes to
        // a row the new map has 5, 40 entries in all. Zero marks an unused place.
        const int perRow = reply->keycodes_per_modifier + 1;
        const xcb_keycode_t *old = xcb_get_modifier_mapping_keycodes(reply);
        std::vector<xcb_keycode_t> map(8 * perRow, 0);
        for (int r = 0; r < 8; ++r) {
            // Each row is packed to the left again, as the moved key and empty places are left
            // out.
            int column = 0;
            for (int i = 0; i < reply->keycodes_per_modifier; ++i) {
                const xcb_keycode_t k = old[r * reply->keycodes_per_modifier + i];
                if (k && k != keycode)
                    map[r * perRow + column++] = k;
            }
            // At most keycodes_per_modifier places are taken by now, so this one still lies within
            // the row, at worst in the added column.
            if (r == row)
                map[r * perRow + column] = keycode;
        }
        // The old keycodes lie inside the reply, so it can be freed only after they have been
        // copied.
        std::free(reply);
        xcb_set_modifier_mapping_reply_t *set = xcb_set_modifier_mapping_reply(
            m_connection, xcb_set_modifier_mapping(m_connection, perRow, map.data()), nullptr);
        // The server may answer without making the change, for instance with busy while an
        // affected key is held down, so a reply alone is no success.
        const bool ok = set && set->status == XCB_MAPPING_STATUS_SUCCESS;
        std::free(set);
        return ok;
    }

private:
    xcb_connection_t *m_connection;
};

// Counts the X key presses of one key that reach this process, auto-repeats included.
class RawKeyPressCounter : public QAbstractNativeEventFilter
{
public:
    // Registers itself with the application and takes itself out again when destroyed, so the
    // application has to exist for as long as the counter does. Qt runs the native filter
    // installed last first, so a counter made after the registry sees a press before the filters
    // that were there already.
    explicit RawKeyPressCounter(uint8_t keycode)
        : m_keycode(keycode)
    {
        qApp->installNativeEventFilter(this);
    }
    ~RawKeyPressCounter() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        // The mask takes off the top bit, which marks events sent by another client, and leaves
        // the event type. For a key press, detail is the keycode.
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_KEY_PRESS
            && reinterpret_cast<const xcb_key_press_event_t *>(event)->detail == m_keycode)
            ++presses;
        // False lets the event go on to the other filters and to Qt, so counting changes nothing
        // in what is tested.
        return false;
    }
    int presses = 0;

private:
    uint8_t m_keycode;
};

// Stands in for a shortcut recorder: remembers the keys it is given.
class KeyTarget : public QWidget
{
public:
    QList<KeyboardShortcut> pressed;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Modifier keys on their own make no shortcut.
        const auto shortcut = KeyboardShortcut::fromX11Key(event->nativeScanCode(), event->modifiers());
        // Repeats are left out, so a key that is held down is recorded once.
        if (shortcut && !event->isAutoRepeat())
            pressed << *shortcut;
    }
};

}

// Presses and releases the keys together. It contains QVERIFY, so it belongs directly in a test
// function, where a failure leaves the test; the keys have to be a string literal.
#define PRESS(keys) QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral(keys)}))
// Every press made so far has been delivered once the sentinel's action has run:
// the server delivers key events in order.
#define SETTLE()                                                                                   \
    do {                                                                                           \
        PRESS("ctrl+shift+o");                                                                     \
        ++m_sentinelExpected;                                                                      \
        QTRY_COMPARE_WITH_TIMEOUT(m_sentinel, m_sentinelExpected, kTimeout);                       \
    } while (false)

// Presses real keys and counts the actions that run. A missing action can't be waited for, so
// SETTLE presses a sentinel shortcut after the keys in question: once its action has run, those
// keys have been dealt with and the count is final. That holds as long as the sentinel itself is
// registered and not suspended.
class TestGlobalShortcutRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A new file for each test and row (defaults-1.json, defaults-2.json and so on), so a
        // shortcut saved by one test is not read by the next.
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults-%1.json").arg(++m_run)));
        m_registry = std::make_unique<GlobalShortcutRegistry>(*m_defaults);
        m_context = std::make_unique<QObject>();
        m_actions = m_sentinel = m_sentinelExpected = 0;
        // Ctrl+Shift+O marks the end of every sequence of presses.
        m_registry->onKeyDown(ShortcutName::openURL(), m_context.get(), [this] { ++m_sentinel; });
        // Checked at once, because without the sentinel each SETTLE would just run into its
        // timeout.
        QCOMPARE(m_registry->status(ShortcutName::openURL()), GlobalShortcutRegistry::Status::Active);
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): first the context of the actions, then the
        // registry, then the defaults it was built with.
        m_context.reset();
        m_registry.reset();
        m_defaults.reset();
        // Leave both locks off for the next test.
        const uint16_t state = serverModifierState();
        // The key toggles the lock, so it is pressed only if the lock is on. A test that failed
        // halfway may have left it so.
        if (state & XCB_MOD_MASK_LOCK)
            xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
        // Num Lock is normally in Mod2, but modifierMappingChangeRenewsGrabs moves it to Mod3 for
        // a while, so both are looked at.
        if (state & (XCB_MOD_MASK_2 | XCB_MOD_MASK_3))
            xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
        // The state lives in the server and outlasts the registry, so the next test must not start
        // before the locks are really off.
        QTRY_COMPARE_WITH_TIMEOUT(serverModifierState() & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_MOD_MASK_3), 0,
                                  kTimeout);
    }

    void pressReachesActionOnce_data()
    {
        // The keys to press, and the bits the server should then report. With no lock the mask is
        // 0 and the wait in the test ends at once.
        QTest::addColumn<QStringList>("locks");
        QTest::addColumn<int>("lockMask");
        QTest::newRow("no lock") << QStringList{} << 0;
        QTest::newRow("Caps Lock on") << QStringList{"Caps_Lock"} << int(XCB_MOD_MASK_LOCK);
        QTest::newRow("Num Lock on") << QStringList{"Num_Lock"} << int(XCB_MOD_MASK_2);
        QTest::newRow("both on") << QStringList{"Caps_Lock", "Num_Lock"} << int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    }

    void pressReachesActionOnce()
    {
        QFETCH(QStringList, locks);
        QFETCH(int, lockMask);
        // One press turns a lock on only if it was off, which cleanup() sees to after each row.
        for (const QString &lock : locks)
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
        QTRY_COMPARE_WITH_TIMEOUT(serverModifierState() & lockMask, lockMask, kTimeout);

        m_registry->onKeyDown(ShortcutName::captureSC(), m_context.get(), [this] { ++m_actions; });
        QCOMPARE(m_registry->status(ShortcutName::captureSC()), GlobalShortcutRegistry::Status::Active);

        // Settled and counted after each press, so an action that runs twice for one press gives 2
        // here and is not mistaken for two presses.
        PRESS("shift+super+2");
        SETTLE();
        QCOMPARE(m_actions, 1);
        PRESS("shift+super+2");
        SETTLE();
        QCOMPARE(m_actions, 2);
        // The same key with other modifiers is not the shortcut.
        PRESS("super+2");
        PRESS("ctrl+shift+super+2");
        SETTLE();
        // Two presses with a modifier too few and one too many, and the count stays at 2.
        QCOMPARE(m_actions, 2);
    }

    void holdingKeyGivesOneAction_data()
    {
        QTest::addColumn<bool>("detectable");
        QTest::newRow("repeats reported as presses") << true;
        QTest::newRow("repeats reported as release and press") << false;
    }

    void holdingKeyGivesOneAction()
    {
        QFETCH(bool, detectable);
        m_registry->onKeyDown(ShortcutName::captureSC(), m_context.get(), [this] { ++m_actions; });
        if (!detectable) {
            // Some servers, and any client sharing Qt's connection, may turn this off.
            const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            // Turns detectable auto-repeat off: the flag is named as the one to change and the
            // value given is 0. The setting belongs to a client, so it has to go through Qt's own
            // connection. Held keys then arrive as pairs of release and press, which look like
            // real presses.
            xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(
                qtConnection(), xcb_xkb_per_client_flags(qtConnection(), XCB_XKB_ID_USE_CORE_KBD, flag, 0, 0, 0, 0),
                nullptr);
            // The reply carries the flags now in force, so this confirms that the change was made.
            QVERIFY(reply && !(reply->value & flag));
            std::free(reply);
        }
        QCOMPARE(m_registry->status(ShortcutName::captureSC()), GlobalShortcutRegistry::Status::Active);
        RawKeyPressCounter raw(kKeycode2);

        // Pressed without a release, so the server begins to repeat the key. At least three
        // presses have to come in, one real and two repeats, before the key is let go.
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("shift+super+2")}));
        // Held long enough for the server to repeat the key.
        QTRY_VERIFY_WITH_TIMEOUT(raw.presses >= 3, kTimeout);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("shift+super+2")}));
        SETTLE();
        // One action for three or more press events.
        QCOMPARE(m_actions, 1);
        // And the next real press counts again.
        PRESS("shift+super+2");
        SETTLE();
        QCOMPARE(m_actions, 2);
    }

    void grabHeldByAnotherClientIsRefused()
    {
        OtherClient other;
        QVERIFY(other.connected());
        // The other client holds only the Caps Lock variant.
        QVERIFY(other.grab(kKeycode2, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK));

        // The spy is set up first, as the status may change during the onKeyDown call itself.
        QSignalSpy statusChanged(m_registry.get(), &GlobalShortcutRegistry::statusChanged);
        m_registry->onKeyDown(ShortcutName::captureSC(), m_context.get(), [this] { ++m_actions; });
        QCOMPARE(m_registry->status(ShortcutName::captureSC()), GlobalShortcutRegistry::Status::Refused);
        // Looks for a signal whose only argument is this shortcut's name; signals for other
        // shortcuts do not matter.
        QVERIFY(statusChanged.contains({ShortcutName::captureSC().rawValue()}));
        QVERIFY(m_registry->statusMessage(ShortcutName::captureSC()).contains("Shift+Super+2"));

        // Nothing of the refused shortcut stays grabbed: the variants that
        // were free are free again for others, and pressing does nothing here.
        QVERIFY(other.grab(kKeycode2, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4));
        QVERIFY(other.grab(kKeycode2, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4 | XCB_MOD_MASK_2));
        // The two grabs just made were only a check. If the other client kept the plain variant,
        // it would receive the press below and the count of 0 would prove nothing. With just the
        // Caps Lock variant held again, a grab left behind by the registry would show.
        other.ungrabAll();
        QVERIFY(other.grab(kKeycode2, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK));
        PRESS("shift+super+2");
        SETTLE();
        QCOMPARE(m_actions, 0);

        // Once the key is free, setting the shortcut again registers it.
        other.ungrabAll();
        // The shortcut is the same as before, so setting it must try the grab again and not stop
        // because nothing changed.
        m_registry->setShortcut(ShortcutName::captureSC().defaultShortcut(), ShortcutName::captureSC());
        QCOMPARE(m_registry->status(ShortcutName::captureSC()), GlobalShortcutRegistry::Status::Active);
        PRESS("shift+super+2");
        SETTLE();
        QCOMPARE(m_actions, 1);
    }

    void newShortcutTakesEffectAtOnce()
    {
        m_registry->onKeyDown(ShortcutName::captureSC(), m_context.get(), [this] { ++m_actions; });
        // Set up after onKeyDown, so that the count holds just the signals from setShortcut.
        QSignalSpy changed(m_registry.get(), &GlobalShortcutRegistry::shortcutChanged);

        QVERIFY(m_registry->setShortcut(kShiftSuper3, ShortcutName::captureSC()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), ShortcutName::captureSC().rawValue());
        // The old keys first, then the new ones. A total of 1 means that the old grab is gone and
        // the new one works; 2 would mean that both are active.
        PRESS("shift+super+2");
        PRESS("shift+super+3");
        SETTLE();
        QCOMPARE(m_actions, 1);

        // After removal the last keys must be free as well, so the press below leaves the count at
        // 1.
        QVERIFY(m_registry->removeShortcut(ShortcutName::captureSC()));
        QCOMPARE(m_registry->status(ShortcutName::captureSC()), GlobalShortcutRegistry::Status::NoShortcut);
        PRESS("shift+super+3");
        SETTLE();
        QCOMPARE(m_actions, 1);
    }

    void suspendedGrabsLetKeysThrough()
    {
        m_registry->onKeyDown(ShortcutName::captureSC(), m_context.get(), [this] { ++m_actions; });
        KeyTarget recorder;
        recorder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&recorder));
        // The focus is set directly, without relying on a window manager to do it. The window has
        // to be on screen first, as X refuses the focus to a window that is not viewable.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::number(recorder.winId())}));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isActiveWindow(), kTimeout);

        m_registry->suspend();
        QCOMPARE(m_registry->status(ShortcutName::captureSC()), GlobalShortcutRegistry::Status::Suspended);
        PRESS("shift+super+2");
        // Waits for the recorder and not with SETTLE: suspend() names no shortcut, so the sentinel
        // cannot be counted on until resume().
        QTRY_COMPARE_WITH_TIMEOUT(recorder.pressed.size(), 1, kTimeout);
        QCOMPARE(recorder.pressed.at(0), *ShortcutName::captureSC().defaultShortcut());

        m_registry->resume();
        QCOMPARE(m_registry->status(ShortcutName::captureSC()), GlobalShortcutRegistry::Status::Active);
        PRESS("shift+super+2");
        SETTLE();
        QCOMPARE(m_actions, 1);
        // Still the one press from before: after resume() the grab takes the keys again and the
        // focused window gets none of them.
        QCOMPARE(recorder.pressed.size(), 1);
    }

    // A popup of ours holds the keyboard while it is open; the shortcut
    // still works, also when the popup opened between its press and release.
    void shortcutsWorkWhileAPopupHoldsTheKeyboard()
    {
        // Not shown yet: the shortcut's action opens it, while the key is still down.
        KeyTarget popup;
        popup.setWindowFlags(Qt::Popup);
        popup.resize(120, 80);
        m_registry->onKeyDown(ShortcutName::captureSC(), m_context.get(), [this, &popup] {
            ++m_actions;
            // The second press runs the action again with the popup already open, so it must not
            // be shown twice.
            if (!popup.isVisible())
                popup.show();
        });
        // Press and release are sent apart, so that the popup opens in between and the release
        // arrives while it holds the keyboard.
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("shift+super+2")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_actions, 1, kTimeout);
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("shift+super+2")}));
        PRESS("shift+super+2");
        SETTLE();
        // If the release had been missed, the second press could pass for a repeat of the first
        // and the count would stay at 1.
        QCOMPARE(m_actions, 2);
        QVERIFY(popup.isVisible());
        // Taken by the shortcut, not given to the popup.
        QVERIFY(popup.pressed.isEmpty());
        popup.close();
    }

    void modifierMappingChangeRenewsGrabs()
    {
        m_registry->onKeyDown(ShortcutName::captureSC(), m_context.get(), [this] { ++m_actions; });
        // The spy is in place before the mapping changes, so the renewal cannot slip by unseen.
        QSignalSpy renewed(m_registry.get(), &GlobalShortcutRegistry::registrationsRenewed);
        OtherClient other;
        QVERIFY(other.connected());

        // Num Lock moves from Mod2 to Mod3.
        QVERIFY(other.moveToModifierRow(kKeycodeNumLock, 5));
        // Waits for the registry to take up the new mapping; a press before that could meet grabs
        // made for the old one.
        QTRY_VERIFY_WITH_TIMEOUT(renewed.count() >= 1, kTimeout);
        PRESS("Num_Lock");
        // Proves that the move worked: Num Lock now sets Mod3 and leaves Mod2 clear. The next
        // press therefore carries Mod3, and only a grab renewed with that bit will match it.
        QTRY_COMPARE_WITH_TIMEOUT(serverModifierState() & (XCB_MOD_MASK_2 | XCB_MOD_MASK_3), int(XCB_MOD_MASK_3),
                                  kTimeout);
        PRESS("shift+super+2");
        SETTLE();
        QCOMPARE(m_actions, 1);

        // The lock is turned off while the key is still in Mod3, before the mapping changes again.
        PRESS("Num_Lock");
        // Forgets the first renewal, so that the wait below is for the second.
        renewed.clear();
        // Row 4 is Mod2, where the key was. The mapping belongs to the server, not to this client,
        // so it would otherwise stay changed for the tests that follow.
        QVERIFY(other.moveToModifierRow(kKeycodeNumLock, 4));
        QTRY_VERIFY_WITH_TIMEOUT(renewed.count() >= 1, kTimeout);
    }

private:
    QTemporaryDir m_dir;
    // Counts the init() calls over the whole run and is never reset, which keeps the names of the
    // defaults files apart.
    int m_run = 0;
    // Declared in the order they are built, so that if cleanup() has not run they are still
    // destroyed in its order: context, registry, defaults.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<GlobalShortcutRegistry> m_registry;
    std::unique_ptr<QObject> m_context;
    int m_actions = 0;
    int m_sentinel = 0;
    // Raised by SETTLE with each press of the sentinel, while m_sentinel is raised by its action;
    // the two are equal when no press is outstanding.
    int m_sentinelExpected = 0;
};

SCRIVO_TEST_MAIN(TestGlobalShortcutRegistry)
#include "tst_globalshortcutregistry.moc"
