/*
 * Plays start-up of the global shortcuts against a settings file in a temporary directory and
 * compares what ends up stored. The main test is table-driven: it seeds the file, runs a list of
 * steps through Launch objects, then opens the file with another UserDefaults and compares it with
 * seven expected texts. Launch ties store, registry and handlers together, and its constructor
 * migrates before it registers handlers. Each test makes its own directory, so nothing carries
 * over between tests or rows.
 */
#include "MenuBar/ShortcutName.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"

#include "RawDefaults.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// The stored entries are compared with these texts as plain strings, so key order and the lack of
// spaces matter: the same shortcut in another JSON layout would fail.
const QString kShiftSuper2 = QStringLiteral(R"({"carbonKeyCode":19,"carbonModifiers":768})");
const QString kShiftSuper1 = QStringLiteral(R"({"carbonKeyCode":18,"carbonModifiers":768})");
const QString kCtrlShift1 = QStringLiteral(R"({"carbonKeyCode":18,"carbonModifiers":4608})");
const QString kCtrlAlt1 = QStringLiteral(R"({"carbonKeyCode":18,"carbonModifiers":6144})");
const QString kCtrlShiftBackspace = QStringLiteral(R"({"carbonKeyCode":51,"carbonModifiers":4608})");
const QString kShiftSuperSpace = QStringLiteral(R"({"carbonKeyCode":49,"carbonModifiers":768})");
const QString kCtrlShiftO = QStringLiteral(R"({"carbonKeyCode":31,"carbonModifiers":4608})");
// Marks a key that has no entry. It is not stored text, so the registry check at the end of
// storedShortcuts() skips it.
const QString kAbsent = QStringLiteral("-");

// The result points into the list that ShortcutName::all() hands out, so that list has to outlive
// this call. An unknown name gives null, which the step loop turns into a test failure.
const HotKeyName *nameFor(const QString &rawValue)
{
    for (const HotKeyName &name : ShortcutName::all()) {
        if (name.rawValue() == rawValue)
            return &name;
    }
    return nullptr;
}

// "flag" is a name used only by these tests. It lets seeds and the final check reach the migration
// flag the same way as the shortcuts, whose keys the registry builds.
QString keyFor(const QString &name)
{
    return name == QLatin1String("flag") ? ShortcutName::didMigrateCaptureTranslateKey
                                         : GlobalShortcutRegistry::defaultsKey(name);
}

// What the settings file holds under a key, as text.
QString describe(const UserDefaults &defaults, const QString &key)
{
    const UserDefaults::Value value = defaults.value(key);
    if (const QString *s = std::get_if<QString>(&value))
        return *s;
    if (const bool *b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (std::holds_alternative<std::monostate>(value))
        return kAbsent;
    // A value of another type becomes a text that no row expects, so the comparison fails.
    return QStringLiteral("?");
}

// One run of the application: a fresh store, registry and handlers, then
// the migration, as the status menu does at start-up.
struct Launch
{
    Launch(const QString &file, ShortcutName::Availability availability)
        : defaults(file)
        , registry(defaults)
    {
        // Registration comes second, so it meets the store as the migration left it.
        ShortcutName::migrateCaptureAndTranslateShortcut(registry, defaults);
        // The tests look at stored entries and status only, so one empty function can fill all six
        // handler places.
        const auto nothing = [] {};
        ShortcutName::registerHandlers(registry, &context,
                                       {nothing, nothing, nothing, nothing, nothing, nothing}, availability);
    }
    // Declaration order matters: the registry is built on defaults, and members are destroyed in
    // reverse, so the registry goes first while the handlers' context and the store still exist.
    UserDefaults defaults;
    QObject context;
    GlobalShortcutRegistry registry;
};

}

class TestShortcutName : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with storedShortcuts() by the _data suffix and runs that function once
    // per row. The lists are compared by position, so the first six texts must follow the order of
    // ShortcutName::all().
    void storedShortcuts_data()
    {
        QTest::addColumn<QStringList>("seed");     // name=value written before the first launch
        QTest::addColumn<QStringList>("steps");    // launch, launch-basic, remove:NAME, reset:NAME, set:NAME=VALUE
        QTest::addColumn<QStringList>("expected"); // the six entries in table order, then the migration flag

        QTest::newRow("fresh store writes the defaults")
            << QStringList{} << QStringList{"launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, kCtrlShift1, kCtrlShiftBackspace, kShiftSuperSpace, kCtrlShiftO, "true"};
        // With both abilities off, only the second entry, table capture, stays absent. Capture &
        // Translate is still expected to hold Ctrl+Shift+1; the migration call takes no
        // availability.
        QTest::newRow("fresh store without table capture or translation")
            << QStringList{} << QStringList{"launch-basic"}
            << QStringList{kShiftSuper2, kAbsent, kCtrlShift1, kCtrlShiftBackspace, kShiftSuperSpace, kCtrlShiftO, "true"};
        // The seeded Shift+Super+1 is also the default of table capture, the second entry.
        // Afterwards the second entry holds it alone and the third has Ctrl+Shift+1.
        QTest::newRow("migration moves Capture & Translate off Shift+Super+1")
            << QStringList{"captureAndTranslateSC=" + kShiftSuper1} << QStringList{"launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, kCtrlShift1, kCtrlShiftBackspace, kShiftSuperSpace, kCtrlShiftO, "true"};
        // The first launch sets the flag, so a user who picks Shift+Super+1 again keeps it at the
        // second launch, even though entries two and three are then equal.
        QTest::newRow("migration runs once")
            << QStringList{"captureAndTranslateSC=" + kShiftSuper1}
            << QStringList{"launch", "set:captureAndTranslateSC=" + kShiftSuper1, "launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, kShiftSuper1, kCtrlShiftBackspace, kShiftSuperSpace, kCtrlShiftO, "true"};
        QTest::newRow("migration already done")
            << QStringList{"captureAndTranslateSC=" + kShiftSuper1, "flag=true"} << QStringList{"launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, kShiftSuper1, kCtrlShiftBackspace, kShiftSuperSpace, kCtrlShiftO, "true"};
        QTest::newRow("migration keeps another shortcut")
            << QStringList{"captureAndTranslateSC=" + kCtrlAlt1} << QStringList{"launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, kCtrlAlt1, kCtrlShiftBackspace, kShiftSuperSpace, kCtrlShiftO, "true"};
        QTest::newRow("migration keeps a removed shortcut removed")
            << QStringList{"captureAndTranslateSC=false"} << QStringList{"launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, "false", kCtrlShiftBackspace, kShiftSuperSpace, kCtrlShiftO, "true"};
        // Removal is stored as false and not as a missing key. An absent entry gets its default at
        // launch, as the fresh store row shows, so deleting the key would bring the shortcut back.
        QTest::newRow("removed shortcut stays removed at the next launch")
            << QStringList{} << QStringList{"launch", "remove:OpenScrivo", "launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, kCtrlShift1, kCtrlShiftBackspace, "false", kCtrlShiftO, "true"};
        QTest::newRow("reset brings a removed shortcut back")
            << QStringList{} << QStringList{"launch", "remove:clearTCHistory", "reset:clearTCHistory", "launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, kCtrlShift1, kCtrlShiftBackspace, kShiftSuperSpace, kCtrlShiftO, "true"};
        // One seed is not JSON at all and the other lacks its modifiers. Both must survive the
        // launch unchanged instead of being treated as absent and overwritten with defaults.
        QTest::newRow("unreadable entry is kept, not replaced")
            << QStringList{"openURL=Ctrl+Shift+O", "clearTCHistory={\"carbonKeyCode\":51}"} << QStringList{"launch"}
            << QStringList{kShiftSuper2, kShiftSuper1, kCtrlShift1, "{\"carbonKeyCode\":51}", kShiftSuperSpace,
                           "Ctrl+Shift+O", "true"};
    }

    void storedShortcuts()
    {
        QFETCH(QStringList, seed);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("defaults.json"));
        {
            // The inner block ends this store before the first Launch opens the same file.
            UserDefaults defaults(file);
            for (const QString &entry : seed) {
                const QString name = entry.section(QLatin1Char('='), 0, 0);
                // Taking everything after the first '=' keeps any later '=' in the value.
                const QString value = entry.section(QLatin1Char('='), 1);
                // These two words are stored as booleans, the type used for the migration flag and
                // for a removed shortcut; other text is stored as a string.
                if (value == QLatin1String("true") || value == QLatin1String("false"))
                    QVERIFY(defaults.setBool(keyFor(name), value == QLatin1String("true")));
                else
                    QVERIFY(defaults.setString(keyFor(name), value));
            }
        }

        // The last launch stays alive after the loop, because the registry checks at the end use
        // it. Each row therefore needs at least one launch step.
        std::unique_ptr<Launch> launch;
        for (const QString &step : steps) {
            if (step == QLatin1String("launch") || step == QLatin1String("launch-basic")) {
                launch.reset(); // the previous run ends before the next starts
                launch = std::make_unique<Launch>(
                    file, step == QLatin1String("launch") ? ShortcutName::Availability{true, true}
                                                          : ShortcutName::Availability{false, false});
                continue;
            }
            QVERIFY2(launch, "a step before the first launch");
            // Only the first colon splits the step.
            // "set:captureAndTranslateSC={"carbonKeyCode":18,...}" gives the operation "set", and
            // the colons inside the JSON stay in the argument.
            const QString op = step.section(QLatin1Char(':'), 0, 0);
            const QString argument = step.section(QLatin1Char(':'), 1);
            // Without an '=' the first section is the whole argument, so "remove:OpenScrivo" gives
            // the name OpenScrivo.
            const HotKeyName *name = nameFor(argument.section(QLatin1Char('='), 0, 0));
            QVERIFY2(name, qPrintable(step));
            if (op == QLatin1String("remove")) {
                QVERIFY(launch->registry.removeShortcut(*name));
            } else if (op == QLatin1String("reset")) {
                QVERIFY(launch->registry.resetToDefault(*name));
            } else {
                const auto shortcut = KeyboardShortcut::fromStoredString(argument.section(QLatin1Char('='), 1));
                QVERIFY(shortcut);
                QVERIFY(launch->registry.setShortcut(*shortcut, *name));
            }
        }

        // What reached the disk, read by a new process.
        const UserDefaults onDisk(file);
        // The last launch still exists here, so its changes must have reached the file without
        // waiting for its destructor.
        QStringList actual;
        for (const HotKeyName &name : ShortcutName::all())
            actual << describe(onDisk, keyFor(name.rawValue()));
        actual << describe(onDisk, keyFor(QStringLiteral("flag")));
        QCOMPARE(actual, expected);

        // And what the registry reads back: only well-formed entries are shortcuts.
        for (int i = 0; i < ShortcutName::all().size(); ++i) {
            const HotKeyName &name = ShortcutName::all().at(i);
            if (expected.at(i) == kAbsent)
                continue;
            const std::optional<KeyboardShortcut> read = launch->registry.shortcut(name);
            const std::optional<KeyboardShortcut> stored = KeyboardShortcut::fromStoredString(expected.at(i));
            // Both sides must first agree on whether there is a shortcut. Entries such as "false"
            // or the malformed texts pass when both are empty, and only then is a value compared.
            QCOMPARE(read.has_value(), stored.has_value());
            if (read)
                QCOMPARE(*read, *stored);
        }
    }

    // A migration flag the settings cannot read may mean the migration ran:
    // Capture & Translate keeps its shortcut, and the flag stays as it is.
    void unreadableMigrationFlagIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("defaults.json"));
        {
            UserDefaults defaults(file);
            QVERIFY(defaults.setString(keyFor(QStringLiteral("captureAndTranslateSC")), kShiftSuper1));
        }
        // The entry has a number where a boolean belongs. setBool() cannot produce that, so it is
        // written to the file directly, after the seeding store is gone.
        QVERIFY(RawDefaults::writeEntry(file, ShortcutName::didMigrateCaptureTranslateKey, R"({"bool": 1})"));
        // ignoreMessage() also demands the message: the test fails if either warning does not
        // appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Global shortcuts are not available: .+"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read; the Capture & Translate shortcut"));
        Launch launch(file, {true, true});
        const UserDefaults onDisk(file);
        QCOMPARE(describe(onDisk, keyFor(QStringLiteral("captureAndTranslateSC"))), kShiftSuper1);
        // The text was written with a space after the colon and is expected back without one, so
        // this compares the entry's content and not its spacing.
        QCOMPARE(RawDefaults::entry(file, ShortcutName::didMigrateCaptureTranslateKey), QByteArray(R"({"bool":1})"));
    }

    void withoutX11NothingIsGrabbed()
    {
        // These tests run on the offscreen platform, which has no key grabs:
        // the registry says so instead of claiming the shortcuts work.
        QTemporaryDir dir;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Global shortcuts are not available: .+"));
        // Table capture is off and translation is on, which lets one launch show both outcomes: a
        // shortcut with a handler but no key grab, and one without a handler.
        Launch launch(dir.filePath(QStringLiteral("defaults.json")), {false, true});

        using Status = GlobalShortcutRegistry::Status;
        QCOMPARE(launch.registry.status(ShortcutName::captureSC()), Status::Unavailable);
        QCOMPARE(launch.registry.status(ShortcutName::captureAndTranslateSC()), Status::Unavailable);
        QVERIFY(!launch.registry.statusMessage(ShortcutName::captureSC()).isEmpty());
        // No handler for the capture the system cannot do.
        QCOMPARE(launch.registry.status(ShortcutName::captureTableSC()), Status::NotListening);
    }
};

SCRIVO_TEST_MAIN(TestShortcutName)
#include "tst_shortcutname.moc"
