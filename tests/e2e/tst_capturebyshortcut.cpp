// SCRIVO_TEST_NEEDS_DISPLAY: the real application, pressed with xdotool, read back with xclip.
#include "Capture/AppSettings.h"
#include "History/HistoryStore.h"
#include "MenuBar/ShortcutName.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"

#include "DesktopTools.h"
#include "RawStore.h"
#include "ScrivoProcess.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString captureKeys = QStringLiteral("shift+super+2");
const QString openURLKeys = QStringLiteral("ctrl+shift+o");
const QString successNotice = QStringLiteral("Text copied to Clipboard !");
const QString busyNotice = QStringLiteral("Text Recognition Is Processing");

// The region picker's stand-in: it hands over region.png as the picked
// region. While the file "hold" exists it waits, as a user still dragging.
const char *pickerScript = R"(#!/bin/sh
for out; do :; done
echo run >> "$SCRIVO_E2E_DIR/runs"
if [ -e "$SCRIVO_E2E_DIR/hold" ]; then
  touch "$SCRIVO_E2E_DIR/holding"
  while [ -e "$SCRIVO_E2E_DIR/hold" ]; do sleep 0.05; done
fi
cp "$SCRIVO_E2E_DIR/region.png" "$out"
)";

// Qt opens links with xdg-open on a desktop it does not know; this one writes them down.
const char *openerScript = R"(#!/bin/sh
printf '%s\n' "$1" >> "$SCRIVO_E2E_DIR/opened"
)";

QString historyStorePath()
{
    return HistoryStore::defaultPath();
}

// A store that does not exist yet counts as an empty history, so RawStore is only given a path
// that exists.
QStringList storedTitles()
{
    if (!QFile::exists(historyStorePath()))
        return {};
    return RawStore(historyStorePath()).titles();
}

// The key name comes from the registry itself, so the table of expected settings follows its
// naming.
QString shortcutKey(const HotKeyName &name)
{
    return GlobalShortcutRegistry::defaultsKey(name.rawValue());
}

// Expected shortcuts are encoded by KeyboardShortcut, so rows compare whole strings without
// spelling out the format here.
QString stored(int keyCode, int modifiers)
{
    return KeyboardShortcut(keyCode, modifiers).storedString();
}

// The user's settings as the application left them.
UserDefaults &settings()
{
    // The application writes its settings from another process, so values already loaded here can
    // be stale. A polling check has to call settings() on every try, not keep the reference.
    UserDefaults::standard().reload();
    return UserDefaults::standard();
}

}

class CaptureByShortcutTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString file(const QString &name) const { return m_dir->filePath(name); }

    // The picker appends its line before it looks for "hold", so a run that is still waiting is
    // counted too. No file means no run yet.
    int pickerRuns() const
    {
        QFile runs(file(QStringLiteral("runs")));
        return runs.open(QIODevice::ReadOnly) ? int(runs.readAll().count('\n')) : 0;
    }

    QStringList openedLinks() const
    {
        QFile opened(file(QStringLiteral("opened")));
        if (!opened.open(QIODevice::ReadOnly))
            return {};
        // Each link ends in a newline, so two links split into three parts; skipping empty parts
        // drops the last one.
        return QString::fromUtf8(opened.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Replaces the picture of an earlier call. This also works while the application runs, since
    // each picker run copies the file afresh.
    bool drawRegion(const QStringList &lines)
    {
        return TestImages::text(lines, {QStringLiteral("DejaVu Sans"), 20, false, 1})
            .save(file(QStringLiteral("region.png")));
    }

    bool writeScript(const QString &path, const char *text)
    {
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly) || script.write(text) < 0)
            return false;
        // Closing flushes the buffered text, so the script is complete before anything can run it.
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Returns null when the application does not start, so callers check the pointer before using
    // it. The caller owns the process object.
    std::unique_ptr<ScrivoProcess> startScrivo()
    {
        QProcessEnvironment added;
        added.insert(QStringLiteral("SCRIVO_SCREENCAPTURE"), file(QStringLiteral("picker")));
        // The scripts find their files through this variable, which reaches them by way of the
        // application's environment.
        added.insert(QStringLiteral("SCRIVO_E2E_DIR"), m_dir->path());
        // The directory with the substitute xdg-open comes first, so it is found before an
        // installed one. The usual PATH stays behind it because the scripts still need cp, touch
        // and sleep.
        added.insert(QStringLiteral("PATH"),
                     file(QStringLiteral("bin")) + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        // Set here so that the choice of link opener does not depend on the desktop the test is
        // started from.
        added.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString());
        auto scrivo = std::make_unique<ScrivoProcess>(added);
        if (!scrivo->start())
            return nullptr;
        return scrivo;
    }

private slots:
    // Qt Test calls this before each test function and before each data row, so no row sees the
    // settings of the one before.
    void init()
    {
        // Assigning a new directory deletes the previous one, and with it any leftover "hold",
        // "runs" or "opened" file.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(writeScript(file(QStringLiteral("picker")), pickerScript));
        QVERIFY(QDir().mkpath(file(QStringLiteral("bin"))));
        QVERIFY(writeScript(file(QStringLiteral("bin/xdg-open")), openerScript));
        ScrivoProcess::resetSettingsAndHistory();
    }

    void shortcutCopiesTheText()
    {
        QVERIFY(drawRegion({QStringLiteral("Scrivo reads this line")}));
        auto scrivo = startScrivo();
        QVERIFY(scrivo);

        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), captureKeys}));
        // Recognition takes a while, so only the notice is polled for. The comparisons after it
        // run once: text and history entry must be in place when the notice shows.
        QTRY_VERIFY_WITH_TIMEOUT(DesktopTools::hasVisibleWindow(successNotice), 60000);
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("Scrivo reads this line"));
        QCOMPARE(storedTitles(), QStringList{"Scrivo reads this line"});
        QCOMPARE(pickerRuns(), 1);
        QVERIFY(scrivo->stop());
        // Its own clipboard write was not recorded a second time.
        QCOMPARE(storedTitles(), QStringList{"Scrivo reads this line"});
    }

    void holdingTheShortcutStartsOneCapture()
    {
        QVERIFY(drawRegion({QStringLiteral("One capture only")}));
        auto scrivo = startScrivo();
        QVERIFY(scrivo);
        // Opening for writing creates the empty file, and the temporary QFile closes it at once.
        // It must exist before the key goes down, or the picker would finish without waiting.
        QVERIFY(QFile(file(QStringLiteral("hold"))).open(QIODevice::WriteOnly));

        // Held for a second: the server repeats the key meanwhile.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("keydown"), captureKeys, QStringLiteral("sleep"),
                                       QStringLiteral("1"), QStringLiteral("keyup"), captureKeys}));
        // The picker creates "holding" just before its waiting loop, so from here on a capture is
        // known to be in progress.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file(QStringLiteral("holding"))), 60000);
        // Key events arrive in order: once this later press has acted, the held one has been handled in full.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), openURLKeys}));
        QTRY_VERIFY_WITH_TIMEOUT(settings().boolForKey(AppSettings::Keys::openURLFromCopied), 60000);
        // The repeated key events must neither start a second picker nor count as new presses that
        // bring up the busy notice.
        QCOMPARE(pickerRuns(), 1);
        QCOMPARE(scrivo->count(QStringLiteral("Notice: ") + busyNotice), 0);

        // A new press while the capture runs says so and starts nothing.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), captureKeys}));
        QVERIFY(scrivo->waitForLine(QStringLiteral("Notice: ") + busyNotice));
        QTRY_VERIFY_WITH_TIMEOUT(DesktopTools::hasVisibleWindow(busyNotice), 60000);

        // The Open URLs shortcut pressed again puts the setting back, silently.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), openURLKeys}));
        QTRY_VERIFY_WITH_TIMEOUT(!settings().boolForKey(AppSettings::Keys::openURLFromCopied), 60000);

        // The picker checks for the file every 0.05 s; once it is gone, it copies region.png and
        // the capture goes on to its end.
        QVERIFY(QFile::remove(file(QStringLiteral("hold"))));
        QVERIFY(scrivo->waitForLine(QStringLiteral("Notice: ") + successNotice));
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("One capture only"));
        // Still one run after the capture has ended: the press made meanwhile was turned down, not
        // queued for later.
        QCOMPARE(pickerRuns(), 1);
        QCOMPARE(storedTitles(), QStringList{"One capture only"});
        QVERIFY(scrivo->stop());
    }

    // Without a tray host there is no icon, the user is told why, and the shortcuts still work.
    void worksWithoutATray()
    {
        QVERIFY(drawRegion({QStringLiteral("No tray needed")}));
        // A display of our own, without the tray host of the usual one.
        QProcess xvfb;
        // With -displayfd 1, Xvfb picks a free display number itself and writes it to standard
        // output, so no number has to be guessed.
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("800x600x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(xvfb.waitForStarted(30000));
        // An early exit of Xvfb ends the wait as well; the line read is then empty and the check
        // below fails without using up the 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine() || xvfb.state() != QProcess::Running, 60000);
        const QByteArray number = xvfb.readLine().trimmed();
        QVERIFY(!number.isEmpty());
        const QByteArray usualDisplay = qgetenv("DISPLAY");
        // Changed in the test's own environment, so that programs started from here on use the new
        // display. A number of 5 gives ":5".
        qputenv("DISPLAY", ':' + number);
        // The guard also runs when a failed check returns early, so later tests get their display
        // back. It is declared before the application object, which is therefore destroyed first,
        // while its display still exists.
        auto restore = qScopeGuard([&] {
            qputenv("DISPLAY", usualDisplay);
            xvfb.terminate();
            xvfb.waitForFinished(30000);
        });

        auto scrivo = startScrivo();
        QVERIFY(scrivo);
        QVERIFY(scrivo->output().contains(QLatin1String("No system tray is running")));
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), captureKeys}));
        QVERIFY(scrivo->waitForLine(QStringLiteral("Notice: ") + successNotice));
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("No tray needed"));
        QVERIFY(scrivo->stop());
    }

    void opensWebLinksOfCapturedText()
    {
        // Stored before the start, so the application finds the setting already on.
        settings().setBool(AppSettings::Keys::openURLFromCopied, true);
        auto scrivo = startScrivo();
        QVERIFY(scrivo);

        // Neither of these is a web link, so neither may reach the opener. A link opened from this
        // capture would show up in the list compared at the end.
        QVERIFY(drawRegion({QStringLiteral("file:///etc/hosts javascript:alert(1)")}));
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), captureKeys}));
        QVERIFY(scrivo->waitForLine(QStringLiteral("Notice: ") + successNotice));

        QVERIFY(drawRegion({QStringLiteral("See https://example.com/start, http://example.org/next")}));
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), captureKeys}));
        // The first capture has already printed this line once, so the wait is for its second
        // occurrence.
        QVERIFY(scrivo->waitForLine(QStringLiteral("Notice: ") + successNotice, 2));
        QCOMPARE(DesktopTools::clipboardText(),
                 QStringLiteral("See https://example.com/start, http://example.org/next"));
        QTRY_COMPARE_WITH_TIMEOUT(openedLinks().size(), 2, 60000);
        // Each link is handed to its own opener, so they may land in either order.
        QStringList opened = openedLinks();
        // Sorting makes the order fixed: "http:" comes before "https:" because the colon sorts
        // before "s". The comma after the first link in the text must not be part of the opened
        // address.
        opened.sort();
        QCOMPARE(opened, (QStringList{"http://example.org/next", "https://example.com/start"}));
        QVERIFY(scrivo->stop());
    }

    // Each row gives the settings stored before a start and those expected after it. Only the keys
    // listed in "after" are checked.
    void shortcutStore_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("after");

        const QString migrated = ShortcutName::didMigrateCaptureTranslateKey;
        const int shiftSuper = KeyboardShortcut::Shift | KeyboardShortcut::Command;
        const int ctrlShift = KeyboardShortcut::Control | KeyboardShortcut::Shift;
        // What a first start leaves behind: six shortcuts and the marker that the move of Capture
        // & Translate has been dealt with. The other rows expect this map with at most one value
        // changed.
        QVariantMap defaults{
            {shortcutKey(ShortcutName::captureSC()), stored(19, 768)},
            {shortcutKey(ShortcutName::captureTableSC()), stored(18, 768)},
            {shortcutKey(ShortcutName::captureAndTranslateSC()), stored(18, 4608)},
            {shortcutKey(ShortcutName::clearTCHistory()), stored(51, 4608)},
            {shortcutKey(ShortcutName::OpenScrivo()), stored(49, 768)},
            {shortcutKey(ShortcutName::openURL()), stored(31, 4608)},
            {migrated, true},
        };
        // The map is taken by value, so each row alters its own copy and the defaults stay as they
        // are.
        auto with = [](QVariantMap map, const QString &key, const QVariant &value) {
            map.insert(key, value);
            return map;
        };
        const QString translate = shortcutKey(ShortcutName::captureAndTranslateSC());
        const QString capture = shortcutKey(ShortcutName::captureSC());

        QTest::newRow("fresh store gets the defaults") << QVariantMap{} << defaults;
        QTest::newRow("Capture & Translate moves off Shift+Super+1")
            << QVariantMap{{translate, stored(18, shiftSuper)}} << defaults;
        // Here the marker is already set, so Shift+Super+1 counts as the user's own choice and is
        // left alone.
        QTest::newRow("the move runs once")
            << QVariantMap{{translate, stored(18, shiftSuper)}, {migrated, true}}
            << with(defaults, translate, stored(18, shiftSuper));
        QTest::newRow("another Capture & Translate shortcut is kept")
            << QVariantMap{{translate, stored(20, ctrlShift)}} << with(defaults, translate, stored(20, ctrlShift));
        // A removed shortcut is stored as the boolean false, which differs from a missing key: a
        // missing one would be filled with the default.
        QTest::newRow("a removed Capture & Translate stays removed")
            << QVariantMap{{translate, false}} << with(defaults, translate, false);
        QTest::newRow("a removed Capture Text stays removed")
            << QVariantMap{{capture, false}} << with(defaults, capture, false);
    }

    void shortcutStore()
    {
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, after);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // Booleans and strings go through separate setters because the check below tells the
            // two stored types apart.
            if (it.value().typeId() == QMetaType::Bool)
                QVERIFY(UserDefaults::standard().setBool(it.key(), it.value().toBool()));
            else
                QVERIFY(UserDefaults::standard().setString(it.key(), it.value().toString()));
        }
        auto scrivo = startScrivo();
        QVERIFY(scrivo);
        // Reloaded once, after the start and without polling, so defaults and the move must be
        // stored by the time start() returns. Inside this function the name hides the stored()
        // helper.
        UserDefaults &stored = settings();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const UserDefaults::Value value = stored.value(it.key());
            if (it.value().typeId() == QMetaType::Bool) {
                // The type is checked before std::get, which throws when the variant holds
                // something else; the failure message then names the key.
                QVERIFY2(std::holds_alternative<bool>(value), qPrintable(it.key()));
                QCOMPARE(std::get<bool>(value), it.value().toBool());
            } else {
                QVERIFY2(std::holds_alternative<QString>(value), qPrintable(it.key()));
                QCOMPARE(std::get<QString>(value), it.value().toString());
            }
        }
        QVERIFY(scrivo->stop());
    }
};

SCRIVO_TEST_MAIN(CaptureByShortcutTest)
#include "tst_capturebyshortcut.moc"
