/*
 * Checks the ways into and out of a KeyboardShortcut: parsing and writing its stored JSON, turning
 * an X11 key press into one, and showing it as text. All of them meet in the same pair of
 * integers, a Carbon key code and a mask of Carbon modifiers, so key 19 with mask 768 is what both
 * the stored form and the X11 press of Shift+Super+2 must give. Parsing and X11 conversion can
 * fail and then yield an empty optional.
 */
#include "Platform/HotKeys/KeyboardShortcut.h"

#include "TestEnvironment.h"

#include <QApplication>

using Mods = KeyboardShortcut::Modifier;

class TestKeyboardShortcut : public QObject
{
    Q_OBJECT

private slots:
    void readsStoredForm_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");

        QTest::newRow("as written") << R"({"carbonKeyCode":19,"carbonModifiers":768})" << true << 19 << 768;
        QTest::newRow("other order, spaces, extra member")
            << R"( { "carbonModifiers" : 4608, "extra": "x", "carbonKeyCode" : 51 } )" << true << 51 << 4608;
        // 5632 is 4608, the Ctrl+Shift mask, plus 1024, a bit the display text ignores. Parsing
        // must keep that bit so that writing the shortcut back loses nothing.
        QTest::newRow("unknown masks kept") << R"({"carbonKeyCode":31,"carbonModifiers":5632})" << true << 31 << 5632;
        QTest::newRow("not JSON") << "Shift+Super+2" << false << 0 << 0;
        QTest::newRow("JSON array") << "[19, 768]" << false << 0 << 0;
        QTest::newRow("modifiers missing") << R"({"carbonKeyCode":19})" << false << 0 << 0;
        QTest::newRow("numbers as strings") << R"({"carbonKeyCode":"19","carbonModifiers":"768"})" << false << 0 << 0;
        // A fraction is refused, not rounded to 19 or 20. The zeros in the unreadable rows are
        // fillers, since the test returns before fetching them.
        QTest::newRow("fraction") << R"({"carbonKeyCode":19.5,"carbonModifiers":768})" << false << 0 << 0;
        QTest::newRow("negative") << R"({"carbonKeyCode":-1,"carbonModifiers":768})" << false << 0 << 0;
    }

    // A readable string must survive a round trip in one fixed layout, key code first and without
    // spaces. The row with the extra member therefore comes back as just its two numbers, 51 and
    // 4608. An unreadable string must also leave a message in the error argument.
    void readsStoredForm()
    {
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        QString error;
        const std::optional<KeyboardShortcut> shortcut = KeyboardShortcut::fromStoredString(stored, &error);
        QCOMPARE(shortcut.has_value(), readable);
        if (!readable) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QCOMPARE(shortcut->carbonKeyCode(), keyCode);
        QCOMPARE(shortcut->carbonModifiers(), modifiers);
        // Written back exactly in the stored form.
        QCOMPARE(shortcut->storedString(),
                 QStringLiteral(R"({"carbonKeyCode":%1,"carbonModifiers":%2})").arg(keyCode).arg(modifiers));
    }

    void displayText_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");

        QTest::newRow("capture") << 19 << (Mods::Shift | Mods::Command) << "Shift+Super+2";
        QTest::newRow("clear history") << 51 << (Mods::Control | Mods::Shift) << "Ctrl+Shift+Backspace";
        // The masks are joined in another order than the text shows them: a bit mask carries no
        // order, so the text sets its own, Ctrl, Alt, Shift, Super, then the key.
        QTest::newRow("every modifier, fixed order")
            << 49 << (Mods::Command | Mods::Option | Mods::Shift | Mods::Control) << "Ctrl+Alt+Shift+Super+Space";
        QTest::newRow("no modifier") << 0x7A << 0 << "F1";
        QTest::newRow("unknown mask ignored") << 31 << (Mods::Control | Mods::Shift | 1024) << "Ctrl+Shift+O";
        // A key code without a name falls back to its number. The cast is needed because a lone
        // enumerator would be stored under its own type, which does not match the int column.
        QTest::newRow("key without place here") << 63 << int(Mods::Command) << "Super+Key 63";
    }

    void displayText()
    {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QCOMPARE(KeyboardShortcut(keyCode, modifiers).displayText(), text);
    }

    void fromX11Key_data()
    {
        QTest::addColumn<uint>("x11Keycode");
        QTest::addColumn<int>("qtModifiers");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");

        QTest::newRow("Shift+Super+2") << 11u << int(Qt::ShiftModifier | Qt::MetaModifier) << 19 << 768;
        QTest::newRow("Ctrl+Alt+Backspace") << 22u << int(Qt::ControlModifier | Qt::AltModifier) << 51 << 6144;
        QTest::newRow("keypad modifier is no shortcut modifier") << 32u << int(Qt::KeypadModifier) << 31 << 0;
        // A modifier key pressed alone makes no shortcut. The -1 marks that expectation, and the
        // test reads any key code of 0 or more as one that must convert.
        QTest::newRow("Shift key alone") << 50u << int(Qt::ShiftModifier) << -1 << 0;
    }

    void fromX11Key()
    {
        QFETCH(uint, x11Keycode);
        QFETCH(int, qtModifiers);
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        const std::optional<KeyboardShortcut> shortcut =
            KeyboardShortcut::fromX11Key(x11Keycode, Qt::KeyboardModifiers(qtModifiers));
        QCOMPARE(shortcut.has_value(), keyCode >= 0);
        if (shortcut)
            QCOMPARE(*shortcut, KeyboardShortcut(keyCode, modifiers));
    }
};

SCRIVO_TEST_MAIN(TestKeyboardShortcut)
#include "tst_keyboardshortcut.moc"
