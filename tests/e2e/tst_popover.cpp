// SCRIVO_TEST_NEEDS_DISPLAY: the real application's popover, opened and used with xdotool under the private display.
#include "Capture/AppSettings.h"
#include "History/HistoryStore.h"
#include "MenuBar/DVAlertDisplayViewController.h"
#include "Platform/Defaults/UserDefaults.h"

#include "DesktopTools.h"
#include "ForeignClipboard.h"
#include "RawStore.h"
#include "ScrivoProcess.h"
#include "ScrivoWindows.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QtTest>

namespace {

// Drives the running application from outside: keys and clicks go in through xdotool, and the
// results are read from window rectangles, the clipboard and the history store. init() clears the
// stored state before each test, which then starts its own process. rowCentre() and quitButton()
// turn the popover's rectangle into points to click, so they have to follow its layout.
// storedTitles() lists entries oldest first, the popover newest first, and the list is empty while
// no store file exists. Since the application reacts in its own time, its effects are polled for
// with a time limit.
QStringList storedTitles()
{
    if (!QFile::exists(HistoryStore::defaultPath()))
        return {};
    return RawStore(HistoryStore::defaultPath()).titles();
}

// Another visible window of the application, larger than the tray icon: the alert or the settings.
QRect otherWindow()
{
    // A width of exactly 304 identifies the popover, and the limit of 100 rules out the tray icon.
    // The result is empty when nothing matches, so callers can wait for isEmpty() to turn either
    // way.
    for (const QRect &window : ScrivoWindows::visible()) {
        if (window.width() != 304 && window.width() > 100)
            return window;
    }
    return {};
}

// The tray icon's window, embedded in trayer.
QString trayIconWindow()
{
    const QString ids =
        DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("scrivo")});
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The class search can return several windows, so the icon is told by its size: 24 by 24
        // passes, a popover 304 wide does not.
        const QRect geometry = ScrivoWindows::geometryOf(id);
        if (geometry.width() > 8 && geometry.width() <= 64 && geometry.height() > 8 && geometry.height() <= 64)
            return id;
    }
    return {};
}

bool press(const QString &keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), keys});
}

bool clickAt(const QPoint &point)
{
    return DesktopTools::xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                                  QStringLiteral("click"), QStringLiteral("1")});
}

bool moveTo(const QPoint &point)
{
    return DesktopTools::xdotool(
        {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

// Where things are in a popover of that size with that many entries (at most nine shown),
// measured from its bottom edge: the footer is 75 high, the list ends 11 above it.
int rowCentre(const QRect &popover, int entries, int row)
{
    const int shown = std::min(entries, 9);
    // Rows are 25 high with gaps of 3 between them: two entries give 53, nine give 249.
    const int listHeight = 25 * shown + 3 * (shown - 1);
    // QRect::bottom() is the last pixel inside, hence the + 1. Row 0 is at the top, and a row
    // takes 28 with its gap, its middle 12 below its start. With bottom() 999 and two entries the
    // list starts at 861, so row 0 is clicked at 873 and row 1 at 901.
    return popover.bottom() + 1 - 75 - 1 - 10 - listHeight + 28 * row + 12;
}

QPoint quitButton(const QRect &popover)
{
    return QPoint(popover.left() + 16 + 12, popover.bottom() - 20);
}

}

class PopoverTest : public QObject
{
    Q_OBJECT

    // Other programs copy the texts, oldest first; the application records each.
    void recordCopies(const QStringList &texts)
    {
        QStringList expected = storedTitles();
        for (const QString &text : texts) {
            QVERIFY(DesktopTools::copyReadOnce(text));
            // The expected list grows by one for each text, so the texts must not be stored
            // already. Waiting after each copy keeps the next one from replacing it on the
            // clipboard before it is recorded.
            expected.append(text);
            QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), expected, 60000);
        }
    }

    // The shortcut toggles the popover, so it has to be closed when this is called. The loop
    // stands where a QTRY macro would, because those return without a value and do not compile in
    // a function with a result; after 30 seconds the empty rectangle tells of the failure.
    QRect openByShortcut()
    {
        if (!press(QStringLiteral("shift+super+space")))
            return {};
        QElapsedTimer elapsed;
        elapsed.start();
        while (ScrivoWindows::popover().isEmpty() && elapsed.elapsed() < 30000)
            QTest::qWait(50);
        return ScrivoWindows::popover();
    }

private slots:
    void init()
    {
        ScrivoProcess::resetSettingsAndHistory();
        // Puts the pointer at the same place before each test, so that none starts with it resting
        // where the last one clicked.
        DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("300")});
    }

    void shortcutSecondStartAndClickOutside()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());

        const QRect opened = openByShortcut();
        QVERIFY(!opened.isEmpty());
        // Above the tray at the bottom of the screen, inside it.
        QVERIFY(QRect(0, 0, 1280, 1024).contains(opened));
        QVERIFY(opened.bottom() < 1024 - 30);
        QVERIFY(press(QStringLiteral("shift+super+space")));
        QTRY_VERIFY_WITH_TIMEOUT(ScrivoWindows::popover().isEmpty(), 30000);

        QProcess second;
        second.start(TestEnvironment::binaryPath(QStringLiteral("scrivo")), {});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()).trimmed(),
                 QStringLiteral("Scrivo is already running and now shows its popover."));
        QTRY_VERIFY_WITH_TIMEOUT(!ScrivoWindows::popover().isEmpty(), 30000);

        QVERIFY(clickAt(QPoint(100, 100)));
        QTRY_VERIFY_WITH_TIMEOUT(ScrivoWindows::popover().isEmpty(), 30000);
        QVERIFY(scrivo.stop());
    }

    void trayIconOpensAndCloses()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        QString icon;
        QTRY_VERIFY_WITH_TIMEOUT(!(icon = trayIconWindow()).isEmpty(), 30000);
        // With --window the coordinates count from the icon's corner. The point 8, 8 lies inside
        // it, as trayIconWindow() accepts only windows larger than 8 in both directions.
        const QStringList click{QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("8"),
                                QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1")};
        QVERIFY(DesktopTools::xdotool(click));
        QTRY_VERIFY_WITH_TIMEOUT(!ScrivoWindows::popover().isEmpty(), 30000);
        // The popover opens at the icon.
        const QRect iconGeometry = ScrivoWindows::geometryOf(icon);
        QVERIFY(qAbs(ScrivoWindows::popover().bottom() + 1 - iconGeometry.top()) <= 1);
        QVERIFY(DesktopTools::xdotool(click));
        QTRY_VERIFY_WITH_TIMEOUT(ScrivoWindows::popover().isEmpty(), 30000);
        QVERIFY(scrivo.stop());
    }

    // A click on a row copies that entry; the remove button, there while the pointer is on the row, deletes it.
    void rowsCopyAndRemove()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        recordCopies({QStringLiteral("first & only"), QStringLiteral("second")});

        QRect shown = openByShortcut();
        QVERIFY(!shown.isEmpty());
        // Newest first: "second", then "first & only".
        QVERIFY(clickAt(QPoint(shown.left() + 100, rowCentre(shown, 2, 1))));
        QTRY_VERIFY_WITH_TIMEOUT(ScrivoWindows::popover().isEmpty(), 30000);
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("first & only"));
        QVERIFY(DesktopTools::hasVisibleWindow(
            DVAlertDisplayViewController::headingText(CopyAlertNotifiaction::copied)));
        // The copied entry becomes the newest one.
        QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), (QStringList{"second", "first & only"}), 60000);

        shown = openByShortcut();
        QVERIFY(!shown.isEmpty());
        // By now "first & only" has moved to the top, so row 1 is "second", the entry about to be
        // removed.
        const int y = rowCentre(shown, 2, 1);
        QVERIFY(moveTo(QPoint(shown.left() + 100, y)));
        QTest::qWait(300);
        // The button is found from the right edge: 304 - 11 - 9 - 6 puts the click 278 from the
        // left.
        QVERIFY(clickAt(QPoint(shown.left() + 304 - 11 - 9 - 6, y)));
        QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), QStringList{"first & only"}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(ScrivoWindows::popover().isEmpty(), 30000);
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("first & only"));
        QVERIFY(scrivo.stop());
        // Read again after the end, as quitting may write the store once more and must not bring
        // the removed entry back.
        QCOMPARE(storedTitles(), QStringList{"first & only"});
    }

    // Ctrl+Shift+Backspace asks first: Escape (Cancel) keeps everything, Enter (Clear) empties the store.
    void clearHistoryAsksFirst()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        recordCopies({QStringLiteral("one")});
        // Held on the clipboard by another program for as long as the test runs.
        ForeignClipboard holder;
        QVERIFY(holder.copyText(QStringLiteral("two")));
        QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), (QStringList{"one", "two"}), 60000);

        QVERIFY(press(QStringLiteral("ctrl+shift+BackSpace")));
        // Escape must not be sent before the question is up, or it would not be there to take the
        // key.
        QTRY_VERIFY_WITH_TIMEOUT(!otherWindow().isEmpty(), 30000);
        QVERIFY(press(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(otherWindow().isEmpty(), 30000);
        QCOMPARE(storedTitles(), (QStringList{"one", "two"}));
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("two"));

        QVERIFY(press(QStringLiteral("ctrl+shift+BackSpace")));
        QTRY_VERIFY_WITH_TIMEOUT(!otherWindow().isEmpty(), 30000);
        QVERIFY(press(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(storedTitles(), QStringList(), 30000);
        // Clearing empties the clipboard as well, even though another program put the text there.
        QCOMPARE(DesktopTools::clipboardText(), QString());
        QVERIFY(scrivo.stop());
    }

    void gearOpensTheSettings()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        const QRect shown = openByShortcut();
        QVERIFY(!shown.isEmpty());
        QVERIFY(clickAt(ScrivoWindows::gear(shown)));
        QTRY_VERIFY_WITH_TIMEOUT(ScrivoWindows::popover().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!otherWindow().isEmpty(), 30000);
        QVERIFY(scrivo.stop());
    }

    void quitEndsTheProcess()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        recordCopies({QStringLiteral("kept")});
        const QRect shown = openByShortcut();
        QVERIFY(!shown.isEmpty());
        QVERIFY(clickAt(quitButton(shown)));
        QTRY_COMPARE_WITH_TIMEOUT(scrivo.process().state(), QProcess::NotRunning, 60000);
        QCOMPARE(scrivo.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(scrivo.process().exitCode(), 0);
        // The store is checked only after the process is gone, so this is what quitting left on
        // disk.
        QCOMPARE(RawStore(HistoryStore::defaultPath()).integrityProblems(), QStringList());
        QCOMPARE(storedTitles(), QStringList{"kept"});
    }
};

SCRIVO_TEST_MAIN(PopoverTest)
#include "tst_popover.moc"
