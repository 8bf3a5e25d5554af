// SCRIVO_TEST_NEEDS_DISPLAY
// The Shortcuts tab as a real window: shortcuts are recorded with real key
// presses (xdotool), stored in the settings file, and must then trigger
// through the registry's real X grabs.
#include "MenuBar/ShortcutName.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/HotKeys/PhysicalKeyTable.h"
#include "Settings/DVShortcutTabViewController.h"
#include "Settings/ShortcutRecorder.h"
#include "Settings/ShortcutSettingsView.h"

#include "DesktopTools.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Follows a shortcut from key press to effect: a recorder in the tab takes the keys, the shared
// registry stores them in the settings file and grabs them, and a later press raises a counter in
// m_actions. Expected results are read from three places: the recorder's text, the file through
// storedEntry(), and the counters. Since actions run asynchronously, SETTLE() presses the openURL
// shortcut as a sentinel and waits for its count before other counters are read. The registry
// outlives the tests, so init() resets shortcuts and counters, while cleanup() destroys the tab
// and checks that the registry listens again.
constexpr int kTimeout = 20000;

// The entry as the settings file holds it; undefined when absent.
QJsonValue storedEntry(const HotKeyName &name)
{
    // The file is opened afresh on each call, so a check sees what has really been written and not
    // what the registry holds in memory.
    QFile file(UserDefaults::standard().filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    // Content that is not valid JSON gives an empty object, and a missing key gives undefined, so
    // both end like a file that cannot be opened.
    return QJsonDocument::fromJson(file.readAll()).object().value(GlobalShortcutRegistry::defaultsKey(name.rawValue()));
}

// Builds the value a recorded shortcut has in the file: an object whose "string" member is itself
// JSON text. Key code 40 gives text beginning {"carbonKeyCode":40, and, because the text is
// compared as a string, member order and the lack of spaces count.
QJsonValue shortcutEntry(int keyCode, int modifiers)
{
    return QJsonObject{{QStringLiteral("string"), QStringLiteral("{\"carbonKeyCode\":%1,\"carbonModifiers\":%2}")
                                                      .arg(keyCode)
                                                      .arg(modifiers)}};
}

// A removed shortcut is stored as an explicit false. That keeps it apart from an entry that is
// absent, which storedEntry() reports as undefined.
QJsonValue removedEntry()
{
    return QJsonObject{{QStringLiteral("bool"), false}};
}

// Another X client that holds a key combination, as another program would.
class OtherClient
{
public:
    // X grabs belong to a connection, so a separate one is needed to compete with the registry
    // within the same process. The null arguments select the display named in the environment.
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    // The server drops a client's grabs when it disconnects, so the combination is free again once
    // the object goes out of scope.
    ~OtherClient() { xcb_disconnect(m_connection); }

    // Takes an X keycode and X modifier bits, not the key codes and modifiers that the settings
    // file uses. The result is false if another client already holds the same combination.
    bool grab(uint8_t keycode, uint16_t modifiers)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // The checked request with xcb_request_check() waits for the server's answer, so the grab
        // is known to stand or to have failed on return. The result is null on success, and
        // otherwise an error that the caller has to free.
        xcb_generic_error_t *error = xcb_request_check(
            m_connection,
            xcb_grab_key_checked(m_connection, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }

private:
    xcb_connection_t *m_connection;
};

// In these masks Option is the Alt key and Command the Super key, as the recorded texts in the
// tables below show.
constexpr int kCtrlAlt = KeyboardShortcut::Control | KeyboardShortcut::Option;
constexpr int kShiftSuper = KeyboardShortcut::Shift | KeyboardShortcut::Command;
constexpr int kCtrlShift = KeyboardShortcut::Control | KeyboardShortcut::Shift;

}

// xdotool sends keys through the X server, so they meet real grabs, which QTest::keyClick() would
// bypass. The argument has to be a string literal because of QStringLiteral, so tests with keys
// from a data row call xdotool directly.
#define PRESS(keys) QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral(keys)}))
// Every press made before it has been handled once the sentinel's action has
// run: the X server delivers key events in order.
#define SETTLE()                                                                                   \
    do {                                                                                           \
        PRESS("ctrl+shift+o");                                                                     \
        ++m_sentinelExpected;                                                                      \
        QTRY_COMPARE_WITH_TIMEOUT(m_actions.value(QStringLiteral("openURL")), m_sentinelExpected, kTimeout); \
    } while (false)

class tst_ShortcutSettings : public QObject
{
    Q_OBJECT

    WindowManager m_windowManager;
    // The context object that the key-down callbacks are registered with. It is a member, so it
    // lasts through all the tests, as the callbacks do.
    QObject m_context;
    // Runs per action, keyed by the raw name. value() gives 0 for an action that has not run, so a
    // test can compare with 0 directly.
    QHash<QString, int> m_actions;
    // How often openURL must have run in the present test. The second SETTLE() of a test waits for
    // 2, so the first sentinel cannot be mistaken for it. A test that triggers openURL by other
    // means would upset this count.
    int m_sentinelExpected = 0;
    // Built anew by showTab() and dropped in cleanup(). The finders below search in it, so
    // showTab() has to come first.
    std::unique_ptr<DVShortcutTabViewController> m_tab;

    static GlobalShortcutRegistry &registry() { return GlobalShortcutRegistry::shared(); }

    // The arguments decide which rows the tab offers, independently of what the machine can do.
    void showTab(bool tableCapture = true, bool translation = true)
    {
        Capabilities capabilities;
        capabilities.tableCapture = tableCapture;
        capabilities.translation = translation;
        m_tab = std::make_unique<DVShortcutTabViewController>(registry(), capabilities);
        // expandedTo() takes the larger value in each dimension: a hint of 500 by 420 becomes 560
        // by 420.
        m_tab->resize(m_tab->sizeHint().expandedTo(QSize(560, 300)));
        m_tab->show();
        m_tab->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
        // Keys from xdotool go to the window that has the keyboard focus, so being exposed is not
        // enough and activation is awaited too.
        QTRY_VERIFY_WITH_TIMEOUT(m_tab->isActiveWindow(), kTimeout);
    }

    // Null when the tab has no row for the name, which restoreDefaultsPutsBackEveryPreset() checks
    // for. face() and clearButton() dereference the result, so they need a name with a row.
    ShortcutRecorder *recorder(const HotKeyName &name) const
    {
        return m_tab->findChild<ShortcutRecorder *>(QStringLiteral("recorder_") + name.rawValue());
    }

    QPushButton *face(const HotKeyName &name) const
    {
        return recorder(name)->findChild<QPushButton *>(QStringLiteral("recorderFace"));
    }

    QToolButton *clearButton(const HotKeyName &name) const
    {
        return recorder(name)->findChild<QToolButton *>(QStringLiteral("recorderClearButton"));
    }

    void startRecording(const HotKeyName &name)
    {
        // The click is delivered synchronously, so recording and suspension can be checked
        // straight away. While the registry is suspended, the keys typed are meant for the
        // recorder and must not trigger actions.
        QTest::mouseClick(face(name), Qt::LeftButton);
        QVERIFY(recorder(name)->isRecording());
        QVERIFY(registry().isSuspended());
    }

    // The text of the refusal shown over the window, which is then closed; empty when none appears.
    QString takeRefusal()
    {
        QMessageBox *box = nullptr;
        // The box may appear later than the key press, so each poll looks it up again. When the
        // time runs out the text is empty, which differs from any expected refusal.
        if (!QTest::qWaitFor([&] { return (box = m_tab->findChild<QMessageBox *>(QStringLiteral("shortcutRefusal")))
                                              && box->isVisible(); },
                             kTimeout))
            return {};
        // The text is copied before the click on Ok, after which the box may be gone.
        const QString text = box->text();
        box->button(QMessageBox::Ok)->click();
        // A box that does not go away also gives an empty text, so the caller's comparison fails
        // instead of a later step that would meet the open box.
        return QTest::qWaitFor([&] { return !refusalShown(); }, kTimeout) ? text : QString();
    }

    // Looks at this moment only and does not wait. The pointer turns into true when a box exists,
    // visible or not.
    bool refusalShown() const { return m_tab->findChild<QMessageBox *>(QStringLiteral("shortcutRefusal")); }

private slots:
    void initTestCase()
    {
        // Activation in showTab() depends on the window manager, so it is started before any tab
        // is shown.
        QVERIFY(m_windowManager.start());
        // What the status menu installs at start-up: every name listens.
        for (const HotKeyName &name : ShortcutName::all()) {
            // The name is copied and captured by value because the callback runs long after the
            // loop variable has gone.
            const QString raw = name.rawValue();
            // Registered once for the whole run. Shortcuts change from test to test, but a
            // callback belongs to the name and not to the keys.
            registry().onKeyDown(name, &m_context, [this, raw] { ++m_actions[raw]; });
        }
    }

    void init()
    {
        // The registry is shared and its settings persist, so what a previous test or data row
        // recorded has to be undone here.
        for (const HotKeyName &name : ShortcutName::all())
            registry().resetToDefault(name);
        // The counters and the expected number start together. Clearing only one would leave
        // SETTLE() waiting for a wrong count.
        m_actions.clear();
        m_sentinelExpected = 0;
        // If the sentinel's keys were not grabbed, each SETTLE() would run into its timeout. This
        // check fails at once and names the cause.
        QCOMPARE(registry().status(ShortcutName::openURL()), GlobalShortcutRegistry::Status::Active);
    }

    void cleanup()
    {
        // The tab is destroyed first, so the check below also covers a test that ended in the
        // middle of a recording: the registry must not stay suspended without a recorder.
        m_tab.reset();
        QVERIFY(!registry().isSuspended());
    }

    void rowsFollowWhatThisInstallationCanDo_data()
    {
        QTest::addColumn<bool>("tableCapture");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<QStringList>("labels");
        const QString text = QStringLiteral("Capture Text");
        const QString table = QStringLiteral("Capture Table");
        const QString translate = QStringLiteral("Capture & Translate");
        // These three rows need no special capability and follow in the same order in each case.
        const QStringList rest{QStringLiteral("Open Scrivo"), QStringLiteral("Open URLs detected from text"),
                               QStringLiteral("Clear Text Capture History")};
        // The table row depends on the first flag and the translation row on the second, which
        // gives 6, 5, 5 and 4 rows for the four combinations.
        QTest::newRow("everything") << true << true << QStringList{text, table, translate} + rest;
        QTest::newRow("no table capture") << false << true << QStringList{text, translate} + rest;
        QTest::newRow("no translation") << true << false << QStringList{text, table} + rest;
        QTest::newRow("neither") << false << false << QStringList{text} + rest;
    }

    void rowsFollowWhatThisInstallationCanDo()
    {
        QFETCH(bool, tableCapture);
        QFETCH(bool, translation);
        QFETCH(QStringList, labels);
        showTab(tableCapture, translation);
        // The column in order: row, divider, row, ..., divider, then the button.
        QWidget *column = m_tab->findChild<QWidget *>(QStringLiteral("shortcutColumn"));
        QVERIFY(column);
        QStringList shown;
        int dividers = 0;
        QLayout *layout = column->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *item = layout->itemAt(i)->widget();
            // A QLabel is a QFrame as well, so the cast alone would not single out dividers, and
            // the frame shape has to be tested too.
            if (auto *line = qobject_cast<QFrame *>(item); line && line->frameShape() == QFrame::HLine) {
                ++dividers;
            } else if (item && item->objectName().startsWith(QLatin1String("row_"))) {
                QCOMPARE(item->height(), 39);
                // Read when a row is met and before it is added: at the third row there must be
                // two dividers and two rows already counted. A missing or doubled divider shows up
                // at the row after it.
                QCOMPARE(dividers, shown.size()); // one divider between rows
                // A label doubles an ampersand so that it is not taken for a keyboard mnemonic, so
                // "Capture && Translate" is turned back into the visible text before comparing.
                shown << item->findChild<QLabel *>()->text().replace(QLatin1String("&&"), QLatin1String("&"));
            }
        }
        QCOMPARE(shown, labels);
        // Here the counts are equal, not one apart, because the last row is also followed by a
        // divider, ahead of the button: 6 rows have 6 dividers.
        QCOMPARE(dividers, labels.size());
        auto *restore = m_tab->findChild<QPushButton *>(QStringLiteral("restoreDefaultsButton"));
        QVERIFY(restore);
        QCOMPARE(restore->text(), QStringLiteral("Restore Defaults"));
        QCOMPARE(recorder(ShortcutName::captureSC())->text(), QStringLiteral("Shift+Super+2"));
    }

    void recordsWithARealKeyPress_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        // The key code is the one stored in the file, not the X keycode: K is 40 there, whatever
        // number the X server uses for it.
        QTest::newRow("Ctrl+Alt+K") << "ctrl+alt+k" << 40 << kCtrlAlt << "Ctrl+Alt+K";
        // A function key is accepted without modifiers, whereas a letter alone is refused in
        // keysTheRecorderTurnsDown().
        QTest::newRow("a function key alone") << "F6" << 0x61 << 0 << "F6";
        // Delete and Backspace are separate keys, 0x75 and 51. With modifiers they are recorded
        // like others, while Backspace alone removes the shortcut.
        QTest::newRow("Shift+Super+Delete") << "shift+super+Delete" << 0x75 << kShiftSuper << "Shift+Super+Delete";
    }

    void recordsWithARealKeyPress()
    {
        QFETCH(QString, keys);
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        showTab();
        startRecording(ShortcutName::captureSC());
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), keys}));
        // The recording ends by itself once a complete shortcut has arrived. The checks below rely
        // on the entry being stored and the grabs being back by then.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder(ShortcutName::captureSC())->isRecording(), kTimeout);
        QVERIFY(!registry().isSuspended());
        QVERIFY(!refusalShown());
        QCOMPARE(storedEntry(ShortcutName::captureSC()), shortcutEntry(keyCode, modifiers));
        QCOMPARE(recorder(ShortcutName::captureSC())->text(), shown);

        // The new keys work everywhere at once; the old ones no longer do.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), keys}));
        // This press must have no effect. If the old keys were still grabbed for captureSC, the
        // count below would be 2 instead of 1.
        PRESS("shift+super+2");
        // Both presses above were sent before the sentinel, so the count is final when it returns.
        SETTLE();
        QCOMPARE(m_actions.value(QStringLiteral("captureSC")), 1);
    }

    void showsTheModifiersHeldWhileRecording()
    {
        showTab();
        startRecording(ShortcutName::openURL());
        ShortcutRecorder *shown = recorder(ShortcutName::openURL());
        QCOMPARE(shown->text(), QStringLiteral("Type shortcut"));
        // The keys are pressed without being released, which leaves the recorder with modifiers
        // and no key. The trailing dots in the text stand for the key still awaited.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("super")}));
        QTRY_COMPARE_WITH_TIMEOUT(shown->text(), QStringLiteral("Ctrl+Super+…"), kTimeout);
        // The release is needed beyond this test: modifiers held in the X server would be added to
        // the keys pressed by later ones.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("keyup"), QStringLiteral("super"), QStringLiteral("ctrl")}));
        QTRY_COMPARE_WITH_TIMEOUT(shown->text(), QStringLiteral("Type shortcut"), kTimeout);
        // Clicking it again cancels.
        QTest::mouseClick(face(ShortcutName::openURL()), Qt::LeftButton);
        // Cancelling must bring back the shortcut that was there before, not leave the name empty.
        QVERIFY(!shown->isRecording());
        QCOMPARE(shown->text(), QStringLiteral("Ctrl+Shift+O"));
    }

    void refusesWhatAnotherProgramHolds()
    {
        // Stays alive to the end of the function and so holds the combination for the whole test.
        OtherClient other;
        // The X server's number for the J key, as xcb_grab_key expects. It is unrelated to the key
        // codes stored in the settings.
        constexpr uint8_t keycodeJ = 44;
        // XCB_MOD_MASK_1 is the Alt modifier here, so this is the Ctrl+Alt+J pressed below.
        // Checking the result ensures that a refusal later comes from a grab that really stands.
        QVERIFY(other.grab(keycodeJ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        showTab();
        startRecording(ShortcutName::captureSC());
        // Held by the other program, yet it reaches the recorder.
        PRESS("ctrl+alt+j");
        QCOMPARE(takeRefusal(), QStringLiteral("Ctrl+Alt+J is already used by another application. Choose another shortcut."));
        // The refusal must leave the entry alone. It holds the preset written out in full, since
        // init() has reset the name, and is not absent.
        QCOMPARE(storedEntry(ShortcutName::captureSC()), shortcutEntry(19, kShiftSuper));
        QCOMPARE(recorder(ShortcutName::captureSC())->text(), QStringLiteral("Shift+Super+2"));
        // The old shortcut has to be grabbed again after the failed attempt, which only a real
        // press can show.
        PRESS("shift+super+2");
        SETTLE();
        QCOMPARE(m_actions.value(QStringLiteral("captureSC")), 1);
    }

    void keysTheRecorderTurnsDown_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("refusal"); // empty: none shown
        QTest::addColumn<QJsonValue>("stored");
        // The preset of captureSC, Shift+Super+2, as init() leaves it. Refused and cancelled
        // recordings must both keep it.
        const QJsonValue unchanged = shortcutEntry(19, kShiftSuper);
        QTest::newRow("a letter alone")
            << "k" << "K cannot be a global shortcut: that key would stop working in every other program. Add Ctrl, Alt or Super."
            << unchanged;
        // Shift with a letter is ordinary typing, so it counts as no modifier for this rule and
        // gets the same refusal as the letter alone.
        QTest::newRow("Shift is not enough")
            << "shift+k" << "Shift+K cannot be a global shortcut: that key would stop working in every other program. Add Ctrl, Alt or Super."
            << unchanged;
        // The conflict is with openURL, and the message names the action by its row label rather
        // than by its raw name.
        QTest::newRow("another action's shortcut")
            << "ctrl+shift+o" << "Ctrl+Shift+O is already the shortcut for “Open URLs detected from text”. Choose another shortcut."
            << unchanged;
        // Without modifiers, Escape and Backspace are commands to the recorder. They differ in
        // what is stored: Escape keeps the entry, Backspace replaces it with the removed one.
        QTest::newRow("Escape cancels") << "Escape" << QString() << unchanged;
        QTest::newRow("Backspace removes") << "BackSpace" << QString() << removedEntry();
    }

    void keysTheRecorderTurnsDown()
    {
        QFETCH(QString, keys);
        QFETCH(QString, refusal);
        QFETCH(QJsonValue, stored);
        showTab();
        startRecording(ShortcutName::captureSC());
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), keys}));
        // A refused key ends the recording too, so the user has to click again for another try.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder(ShortcutName::captureSC())->isRecording(), kTimeout);
        QVERIFY(!registry().isSuspended());
        // No wait is made for a box that should not come: the recording has already ended, and one
        // look is enough. A refusal that is expected is awaited and closed by takeRefusal().
        if (refusal.isEmpty())
            QVERIFY(!refusalShown());
        else
            QCOMPARE(takeRefusal(), refusal);
        QCOMPARE(storedEntry(ShortcutName::captureSC()), stored);
        // Nothing pressed while recording reached an action.
        SETTLE();
        // For the removed shortcut and the kept one alike, captureSC must not have run, since its
        // own keys were not pressed.
        QCOMPARE(m_actions.value(QStringLiteral("captureSC")), 0);
    }

    void removesAndRestoresTheDefault()
    {
        showTab();
        // One button serves both directions: it removes the shortcut while there is one and
        // restores the preset once it is gone. The pointer stays in use because the button is not
        // replaced.
        QToolButton *button = clearButton(ShortcutName::captureSC());
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // Removal is written as false and not by deleting the entry, so that it can be told from a
        // name without any stored choice.
        QCOMPARE(storedEntry(ShortcutName::captureSC()), removedEntry());
        QCOMPARE(recorder(ShortcutName::captureSC())->text(), QStringLiteral("Set Shortcut"));
        PRESS("shift+super+2");
        SETTLE();
        // The press has to go unanswered, which shows that the grab was released along with the
        // stored entry.
        QCOMPARE(m_actions.value(QStringLiteral("captureSC")), 0);

        // In its second role the button tells in the tooltip which shortcut a click will bring
        // back.
        QVERIFY(button->toolTip().contains(QLatin1String("Shift+Super+2")));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(storedEntry(ShortcutName::captureSC()), shortcutEntry(19, kShiftSuper));
        QCOMPARE(recorder(ShortcutName::captureSC())->text(), QStringLiteral("Shift+Super+2"));
        PRESS("shift+super+2");
        SETTLE();
        // Still counted from zero, as the earlier press of the same keys had no effect.
        QCOMPARE(m_actions.value(QStringLiteral("captureSC")), 1);
    }

    // What a recorder draws, read back from its pixels: the text's ink spans
    // as wide as the whole text set in the face's font, so nothing is cut.
    void recordersDrawTheirShortcutWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keyCode"); // -1: the name's preset as it starts
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        // The first six rows cover the names as init() resets them, so the recorder's texts are
        // checked against the starting presets.
        QTest::newRow("Capture Text") << "captureSC" << -1 << 0 << "Shift+Super+2";
        QTest::newRow("Capture Table") << "captureTableSC" << -1 << 0 << "Shift+Super+1";
        QTest::newRow("Capture & Translate") << "captureAndTranslateSC" << -1 << 0 << "Ctrl+Shift+1";
        QTest::newRow("Open Scrivo") << "OpenScrivo" << -1 << 0 << "Shift+Super+Space";
        QTest::newRow("Open URLs") << "openURL" << -1 << 0 << "Ctrl+Shift+O";
        QTest::newRow("Clear History") << "clearTCHistory" << -1 << 0 << "Ctrl+Shift+Backspace";
        // Restore Defaults gives this name Shift+Super, while it starts with Ctrl+Shift, so both
        // texts have to fit.
        QTest::newRow("Clear History, restored") << "clearTCHistory" << 51 << kShiftSuper << "Shift+Super+Backspace";
        // All four modifiers together with a long key name make the widest texts a recorder has to
        // draw.
        const int all = KeyboardShortcut::knownModifiers;
        QTest::newRow("every modifier, Page Down") << "clearTCHistory" << 0x79 << all << "Ctrl+Alt+Shift+Super+Page Down";
        QTest::newRow("every modifier, Num Enter") << "clearTCHistory" << 0x4C << all << "Ctrl+Alt+Shift+Super+Num Enter";
    }

    void recordersDrawTheirShortcutWhole()
    {
        QFETCH(QString, name);
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        // Points into the list that all() returns, so that list has to outlive the loop. It stays
        // null, and fails the check below, if the row names an unknown shortcut.
        const HotKeyName *named = nullptr;
        for (const HotKeyName &each : ShortcutName::all())
            if (each.rawValue() == name)
                named = &each;
        QVERIFY(named);
        // Set before the tab is built, so the recorder has to read the present shortcut on
        // construction and not merely follow changes.
        if (keyCode >= 0)
            registry().setShortcut(KeyboardShortcut(keyCode, modifiers), *named);
        showTab();
        QPushButton *drawn = face(*named);
        QCOMPARE(drawn->text(), shown);

        // Dark text on the light button, inside its frame.
        const QImage image = drawn->grab().toImage();
        // The bounds start inverted, left at the width and right at -1. If no dark pixel is found
        // they stay so, and the check after the loops fails.
        int left = image.width();
        int right = -1;
        // The outer 3 pixels are skipped on all sides because the button's frame could be dark
        // enough to pass for text.
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                if (QColor(image.pixel(x, y)).lightness() < 96) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(right >= left, "no text drawn");
        // boundingRect() measures the drawn shape, which is what the pixel scan finds. The advance
        // width would also include the space around the characters.
        const int expected = drawn->fontMetrics().boundingRect(shown).width();
        // Both end columns belong to the text, hence the + 1: ink from column 10 to 89 is 80
        // pixels wide. Up to 3 pixels are allowed for faint edges that miss the darkness limit.
        QVERIFY2(qAbs((right - left + 1) - expected) <= 3,
                 qPrintable(QStringLiteral("ink %1 px wide, the whole text %2 px").arg(right - left + 1).arg(expected)));
    }

    // Every key the recorders can record, with all four modifiers, fits whole.
    void everyRecordableShortcutFits()
    {
        showTab();
        // One recorder can stand for the others because the last loop requires that they all have
        // the same width.
        ShortcutRecorder *widest = recorder(ShortcutName::clearTCHistory());
        QPushButton *drawn = face(ShortcutName::clearTCHistory());
        // Taken once before the loop: the room must do for each text as it is, without the button
        // growing.
        const int room = drawn->contentsRect().width();
        for (const PhysicalKeyTable::Key &key : PhysicalKeyTable::allKeys()) {
            const KeyboardShortcut shortcut(key.carbonKeyCode, KeyboardShortcut::knownModifiers);
            // Goes through the registry and not through recording, so it changes the shortcut
            // without key presses. The recorder has to follow before the call returns, as nothing
            // waits here.
            registry().setShortcut(shortcut, ShortcutName::clearTCHistory());
            QCOMPARE(widest->text(), shortcut.displayText());
            // The full text must be set on the button, so a shortened one cannot pass the width
            // check below.
            QCOMPARE(drawn->text(), shortcut.displayText());
            QVERIFY2(drawn->fontMetrics().horizontalAdvance(drawn->text()) <= room, qPrintable(drawn->text()));
        }
        // Every recorder is as wide: the column lines up.
        for (ShortcutRecorder *each : m_tab->settingsView()->recorders())
            QCOMPARE(each->width(), widest->width());
    }

    // Restore Defaults against its table of presets, one row per name, with
    // and without table capture. Before the click every name holds a
    // shortcut of the user's own or none at all.
    void restoreDefaultsPutsBackEveryPreset_data()
    {
        QTest::addColumn<bool>("tableCapture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("expected");
        // What the name's recorder shows afterwards; empty when the tab has no row for it.
        QTest::addColumn<QString>("shown");
        // Six names times two settings make twelve rows. Each repeats the whole click and checks
        // one name, so a failure tells which preset is wrong.
        for (const bool tables : {true, false}) {
            // Keeps the row names apart, since the same six names occur in both rounds.
            const QString suffix = tables ? QString() : QStringLiteral(", no table capture");
            auto row = [&](const char *name, const QJsonValue &expected, const QString &shown) {
                QTest::newRow(qPrintable(QLatin1String(name) + suffix))
                    << tables << QString::fromLatin1(name) << expected << shown;
            };
            row("captureSC", shortcutEntry(19, kShiftSuper), QStringLiteral("Shift+Super+2"));
            // Where tables cannot be captured the name is left as it was.
            row("captureTableSC", tables ? shortcutEntry(18, kShiftSuper) : shortcutEntry(0x05, kCtrlAlt),
                tables ? QStringLiteral("Shift+Super+1") : QString());
            // No row without translation, yet it is restored too.
            row("captureAndTranslateSC", shortcutEntry(18, kCtrlShift), QString());
            row("OpenScrivo", shortcutEntry(49, kShiftSuper), QStringLiteral("Shift+Super+Space"));
            row("openURL", shortcutEntry(31, kCtrlShift), QStringLiteral("Ctrl+Shift+O"));
            // Not the Ctrl+Shift+Backspace it starts with.
            row("clearTCHistory", shortcutEntry(51, kShiftSuper), QStringLiteral("Shift+Super+Backspace"));
        }
    }

    void restoreDefaultsPutsBackEveryPreset()
    {
        QFETCH(bool, tableCapture);
        QFETCH(QString, name);
        QFETCH(QJsonValue, expected);
        QFETCH(QString, shown);
        // Translation stays off in all rows, so captureAndTranslateSC has no recorder although its
        // entry must still be restored.
        showTab(tableCapture, false);
        // Keys of the user's own (Ctrl+Alt+A, +S, +D, +F), and two names without a shortcut.
        registry().setShortcut(KeyboardShortcut(0x00, kCtrlAlt), ShortcutName::OpenScrivo());
        registry().setShortcut(KeyboardShortcut(0x01, kCtrlAlt), ShortcutName::openURL());
        registry().setShortcut(KeyboardShortcut(0x03, kCtrlAlt), ShortcutName::captureAndTranslateSC());
        // Where tables cannot be captured this value must survive the click: the data expects 0x05
        // with Ctrl+Alt then, and 18 with Shift+Super otherwise.
        registry().setShortcut(KeyboardShortcut(0x05, kCtrlAlt), ShortcutName::captureTableSC());
        // Removed names are a separate starting point, since their entries hold false. Restoring
        // has to replace that as well as another shortcut.
        registry().removeShortcut(ShortcutName::captureSC());
        registry().removeShortcut(ShortcutName::clearTCHistory());
        // Shows that the removal has reached the tab, so the text found after the click cannot be
        // left over from the start.
        QCOMPARE(recorder(ShortcutName::captureSC())->text(), QStringLiteral("Set Shortcut"));

        QTest::mouseClick(m_tab->findChild<QPushButton *>(QStringLiteral("restoreDefaultsButton")), Qt::LeftButton);
        // The row carries only the raw name, so the typed name is looked up in the list. Comparing
        // the iterators works because all() hands out the same list on each call.
        const auto named = std::find_if(ShortcutName::all().cbegin(), ShortcutName::all().cend(),
                                        [&](const HotKeyName &each) { return each.rawValue() == name; });
        QVERIFY(named != ShortcutName::all().cend());
        QCOMPARE(storedEntry(*named), expected);
        // The recorders show the presets at once.
        if (shown.isEmpty())
            QVERIFY(!recorder(*named));
        else
            QCOMPARE(recorder(*named)->text(), shown);
    }

    void restoredShortcutsWork()
    {
        showTab();
        // Takes the sentinel off Ctrl+Shift+O, so SETTLE() can work again only if the click really
        // brings that grab back.
        registry().setShortcut(KeyboardShortcut(0x00, kCtrlAlt), ShortcutName::openURL());
        QTest::mouseClick(m_tab->findChild<QPushButton *>(QStringLiteral("restoreDefaultsButton")), Qt::LeftButton);
        // The sentinel (Ctrl+Shift+O) is back, and so is the preset that differs from the start.
        PRESS("shift+super+BackSpace");
        SETTLE();
        QCOMPARE(m_actions.value(QStringLiteral("clearTCHistory")), 1);
        // The combination that clearTCHistory starts with must be dead after restoring, so the
        // count below stays at 1 and does not reach 2.
        PRESS("ctrl+shift+BackSpace");
        // The second sentinel of this test waits for an openURL count of 2, which places it after
        // the press above.
        SETTLE();
        QCOMPARE(m_actions.value(QStringLiteral("clearTCHistory")), 1);
    }
};

SCRIVO_TEST_MAIN(tst_ShortcutSettings)
#include "tst_shortcutsettings.moc"
