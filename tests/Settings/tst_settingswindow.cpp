// SCRIVO_TEST_NEEDS_DISPLAY
// The settings window as the application delegate opens it, on the private
// display with a window manager, driven by clicks on its tab items.
#include "AppDelegate.h"
#include "GeneralSettingsSwiftUIView.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Settings/DVAboutTabViewController.h"
#include "Settings/DVGeneralTabViewController.h"
#include "Settings/DVShortcutTabViewController.h"
#include "Settings/MainWindowController.h"
#include "Settings/ShortcutSettingsView.h"
#include "Settings/ViewController.h"
#include "MenuBar/SoftwareUpdateService.h"

#include "DesktopTools.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <memory>

namespace {

// Drives one settings window, owned by a single delegate built in initTestCase(), through opening,
// tab clicks, key presses and closing. A test first opens the window with openSettings() or
// presentSettings(), then reaches the tabs through content(), which needs that window to exist.
// Colours and focus marks are judged from pixels of grabbed images, sizes from the window itself
// once waitUntilFitted() sees the tab settle. After a test, cleanup() puts back the light palette
// and closes the window, but the window object lives on, so state left in it reaches the next
// test. The last test needs no window and checks the size arithmetic alone.
constexpr int kTimeout = 20000;

// The colour the tab item or header shows at a spot of its own margin, away from icon and label.
QRgb colourAt(QWidget *view, QWidget *part)
{
    // Grabbing the whole view, not the part alone, keeps what lies behind a transparent part in
    // the picture. The part has to be a descendant of the view, because mapTo() converts only
    // towards a parent.
    const QImage image = view->grab().toImage();
    return image.pixel(part->mapTo(view, QPoint(3, 3)));
}

// Reduces a colour to 0 (black) to 255 (white), so that shades can be ordered whatever their hue.
int lightness(QRgb colour)
{
    return QColor(colour).lightness();
}

// A dark desktop theme's colours.
QPalette darkPalette()
{
    // Roles not set below keep the colours of the default palette. setColor() without a group
    // fills active, inactive and disabled alike, so the colours hold when the window loses
    // activation.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Link, QColor(0x6a, 0xb0, 0xf3));
    return dark;
}

// How many pixels differ between two grabs of the same place.
int differingPixels(const QImage &a, const QImage &b)
{
    // Images of unequal size cannot be compared pixel by pixel, so they count as wholly different:
    // a 26 by 26 grab against another size gives 676.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    // The comparison yields 0 or 1, which is added to the count. The loops rely on the equal sizes
    // checked above to stay inside both images.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

}

class tst_SettingsWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the delegate, so it is destroyed after it and a window manager is there as
    // long as the delegate's window can be.
    WindowManager m_windowManager;
    std::unique_ptr<AppDelegate> m_delegate;
    // Fusion's standard palette, taken once in initTestCase() and given back to the window after
    // tests that darken it.
    QPalette m_lightPalette;

    // Null while the delegate holds no window, which openSettings() and cleanup() test for.
    // content() does not test, so it may be used only after an opening.
    MainWindowController *window() const
    {
        return qobject_cast<MainWindowController *>(m_delegate->windowController.get());
    }
    ViewController *content() const { return window()->contentViewController(); }

    // Opens the settings as the popover's gear does and waits until the window is on screen.
    void openSettings()
    {
        m_delegate->openSettings();
        // The order of the conditions matters: the native handle exists only once the window has
        // been shown, so existence and visibility are tested before it is dereferenced. Exposure
        // is awaited because a visible widget may not yet be mapped on the display.
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible() && window()->windowHandle()->isExposed(), kTimeout);
    }

    void closeSettings()
    {
        // The wait makes sure that a following openSettings() shows a hidden window again and does
        // not find the old one still up.
        window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window()->isVisible(), kTimeout);
    }

    // The content area has settled on the size that shows all of the tab.
    void waitUntilFitted(QScrollArea *tab)
    {
        // A scroll bar maximum of 0 means that the viewport is at least as tall as the form, so
        // nothing is left to scroll. Fitting may take several rounds of events with the window
        // manager, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(tab->isVisible() && tab->verticalScrollBar()->maximum() == 0, kTimeout);
        QVERIFY(window()->width() >= 560 && window()->height() >= 360);
    }

    // The corner point lies in the item's margin, so the click shows that the whole item reacts
    // and not just its icon or label. The event is delivered before the call returns, so callers
    // can check the current tab on the next line.
    void click(QWidget *tabItem) { QTest::mouseClick(tabItem, Qt::LeftButton, {}, QPoint(4, 4)); }

    // Chosen item shaded, the others as clear as the header behind them.
    void verifyHighlighted(QWidget *chosen, bool dark)
    {
        ViewController *view = content();
        // The header is the reference for both appearances: a chosen item is darker than it in
        // light colours and lighter than it in dark ones.
        const int header = lightness(colourAt(view, view->headerBackgroundView()));
        // Items not chosen must match the header exactly, which also catches a highlight left
        // behind on the tab that was chosen before.
        for (QWidget *item : view->stackViewTabs()) {
            const int shade = lightness(colourAt(view, item));
            if (item != chosen)
                QCOMPARE(shade, header);
            else if (dark)
                QVERIFY2(shade > header, qPrintable(QStringLiteral("%1 vs %2").arg(shade).arg(header)));
            else
                QVERIFY2(shade < header, qPrintable(QStringLiteral("%1 vs %2").arg(shade).arg(header)));
        }
    }

private slots:
    void initTestCase()
    {
        // The window manager has to run before the first window is mapped, since frames,
        // activation and resizing depend on it.
        QVERIFY(m_windowManager.start());
        // The same look on every machine.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        m_lightPalette = QApplication::style()->standardPalette();
        QApplication::setPalette(m_lightPalette);
        // With both capabilities forced on, the tabs do not vary with what is installed on the
        // machine. The override is set before the delegate is built, so anything read during its
        // construction already sees it.
        Capabilities everything;
        everything.tableCapture = true;
        everything.translation = true;
        Capabilities::setOverrideForTesting(everything);
        // The database lives in the temporary directory, so a run neither reads nor changes the
        // data of the user who starts it.
        m_delegate = std::make_unique<AppDelegate>(m_dir.filePath(QStringLiteral("Dupelo.sqlite")));
        // The edition with the update button.
        m_delegate->edition = Edition::direct;
    }

    void cleanupTestCase()
    {
        // The delegate goes first, while the override it was built under still stands. The null
        // option then lifts the override.
        m_delegate.reset();
        Capabilities::setOverrideForTesting(std::nullopt);
    }

    void cleanup()
    {
        // Runs after each test function and data row, failed ones included. The palette is set on
        // the window object, which survives closing, so a dark palette would otherwise carry over
        // into the next test.
        if (window())
            window()->setPalette(m_lightPalette);
        if (window() && window()->isVisible())
            closeSettings();
    }

    void opensOnGeneralAndSwitchesTabsByClicks()
    {
        openSettings();
        ViewController *view = content();
        QCOMPARE(window()->windowTitle(), QStringLiteral("Scrivo"));
        QVERIFY(window()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window()->minimumSize(), QSize(560, 360));
        QCOMPARE(view->currentTab(), DVTabs::General);
        // Tabs are built on demand: right after opening only General exists, and the other two are
        // null until they are first chosen.
        QVERIFY(view->generalVC() && !view->shortcutVC() && !view->aboutVC());
        waitUntilFitted(view->generalVC()->settingsView());
        verifyHighlighted(view->generalStackViewTab(), false);
        // The window manager tells the frame's size after mapping the window.
        QTRY_VERIFY_WITH_TIMEOUT(window()->frameGeometry().top() < window()->geometry().top(), kTimeout);
        // Both values are the yardstick for later steps: the corner must stay put while the size
        // changes, and the size must come back with the General tab.
        const QPoint topLeft = window()->frameGeometry().topLeft();
        const QSize generalSize = window()->size();

        StdoutCapture out;
        const struct {
            QWidget *item;
            DVTabs tab;
        } steps[] = {{view->shortcutStackViewTab(), DVTabs::ShortcutKeys}, {view->aboutStackViewTab(), DVTabs::About}};
        // Shortcuts comes first and About second, so afterwards both controllers exist and the
        // visibility checks below can dereference them.
        for (const auto &step : steps) {
            click(step.item);
            QCOMPARE(view->currentTab(), step.tab);
            verifyHighlighted(step.item, false);
        }
        QVERIFY(!view->generalVC()->isVisible());
        QVERIFY(!view->shortcutVC()->isVisible());
        // The About content is small: the content area keeps its minimum.
        QTRY_COMPARE_WITH_TIMEOUT(window()->size(), QSize(560, 360), kTimeout);
        // The window grows and shrinks below its top edge.
        QCOMPARE(window()->frameGeometry().topLeft(), topLeft);

        // Back to General: the same form, with what was done in it.
        DVGeneralTabViewController *general = view->generalVC();
        // The form is hidden at this point, but findChild() searches the object tree whatever is
        // visible.
        auto *qr = general->findChild<QCheckBox *>(QStringLiteral("detectQRCodesToggle"));
        QVERIFY(qr);
        const bool qrBefore = qr->isChecked();
        click(view->generalStackViewTab());
        // The same pointer shows that the tab was kept and not built anew, which is what lets its
        // form keep changes.
        QCOMPARE(view->generalVC(), general);
        waitUntilFitted(general->settingsView());
        QCOMPARE(window()->size(), generalSize);
        // The box is flipped, the tab left and shown again. Comparing with the opposite of the
        // starting value works whichever way the setting began.
        QTest::mouseClick(qr, Qt::LeftButton);
        QCOMPARE(qr->isChecked(), !qrBefore);
        click(view->shortcutStackViewTab());
        waitUntilFitted(view->shortcutVC()->settingsView());
        click(view->generalStackViewTab());
        QCOMPARE(qr->isChecked(), !qrBefore);

        // Five clicks give four lines: Shortcuts, General, Shortcuts and General print one, while
        // the click on About prints nothing.
        QCOMPARE(out.lines(), (QStringList{QStringLiteral("Shortcut Stack view clicked!"),
                                           QStringLiteral("General Stack view clicked!"),
                                           QStringLiteral("Shortcut Stack view clicked!"),
                                           QStringLiteral("General Stack view clicked!")}));
    }

    void tabItemsTakeSpaceFromTheKeyboard()
    {
        openSettings();
        ViewController *view = content();
        // About is used because the window opens on General, so a changed tab can only come from
        // the key.
        view->aboutStackViewTab()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->aboutStackViewTab(), Qt::Key_Space);
        QCOMPARE(view->currentTab(), DVTabs::About);
    }

    void clickingTheShownTabOnlyHighlightsIt()
    {
        openSettings();
        ViewController *view = content();
        // The first fitting has to be over before the window is resized, or a late one would
        // replace the new size and fail the test for the wrong reason.
        waitUntilFitted(view->generalVC()->settingsView());
        // A size of the user's own, which no refit may undo.
        const QSize chosen = window()->size() + QSize(40, 30);
        window()->resize(chosen);
        // The native handle's size is awaited because the widget's own size can change before the
        // window system has answered.
        QTRY_COMPARE_WITH_TIMEOUT(window()->windowHandle()->size(), chosen, kTimeout);

        StdoutCapture out;
        click(view->generalStackViewTab());
        // Gives a queued refit its chance to run, so that the size check below would notice it.
        QCoreApplication::processEvents();
        QCOMPARE(out.lines(), QStringList{QStringLiteral("General Stack view clicked!")});
        // The view still sits in the container and is visible, so the click has not taken it out.
        QCOMPARE(view->generalVC()->parentWidget(), view->tabDetailsContainerView());
        QVERIFY(view->generalVC()->isVisible());
        QCOMPARE(window()->size(), chosen);
        verifyHighlighted(view->generalStackViewTab(), false);
    }

    void reopeningStartsOnGeneralAgain()
    {
        openSettings();
        ViewController *view = content();
        waitUntilFitted(view->generalVC()->settingsView());
        const QSize generalSize = window()->size();
        // Leaving on About makes the reopening prove two things: the tab goes back to General, and
        // the size grows again from the 560 by 360 that About settles on.
        click(view->aboutStackViewTab());
        QTRY_COMPARE_WITH_TIMEOUT(window()->size(), QSize(560, 360), kTimeout);
        closeSettings();

        openSettings();
        QCOMPARE(m_delegate->windowController.get(), static_cast<QWidget *>(window()));
        QCOMPARE(view->currentTab(), DVTabs::General);
        // The About controller outlives the closing, so it can be asked, but it must no longer be
        // shown.
        QVERIFY(!view->aboutVC()->isVisible());
        waitUntilFitted(view->generalVC()->settingsView());
        QCOMPARE(window()->size(), generalSize);
        verifyHighlighted(view->generalStackViewTab(), false);
    }

    void opensOnTheTabAskedFor()
    {
        m_delegate->presentSettings(DVTabs::About);
        QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible() && window()->windowHandle()->isExposed(), kTimeout);
        QCOMPARE(content()->currentTab(), DVTabs::About);
        QVERIFY(content()->aboutVC()->isVisible());
        verifyHighlighted(content()->aboutStackViewTab(), false);
    }

    void coloursFollowTheAppearanceAtTheNextClickOrShowing()
    {
        openSettings();
        ViewController *view = content();
        QTRY_VERIFY_WITH_TIMEOUT(view->generalVC()->isVisible(), kTimeout);
        const int lightHeader = lightness(colourAt(view, view->headerBackgroundView()));
        // The light header is paler than the window behind it.
        QVERIFY(lightHeader > lightness(colourAt(view, view->tabDetailsContainerView())));

        // Only the window background and its text are darkened here, and these two are enough to
        // turn the shading around.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::WindowText, Qt::white);
        // As a dark desktop theme would (the application palette only spreads in a running event loop).
        window()->setPalette(dark);
        // Nothing watches the appearance: the old highlight stays until a click.
        verifyHighlighted(view->generalStackViewTab(), false);
        click(view->shortcutStackViewTab());
        verifyHighlighted(view->shortcutStackViewTab(), true);

        // The header follows at the next showing: darker than the window behind it.
        closeSettings();
        // Reopening also goes back to General, so the highlight is expected there and not on
        // Shortcuts, which was clicked last.
        openSettings();
        verifyHighlighted(view->generalStackViewTab(), true);
        QVERIFY(lightness(colourAt(view, view->headerBackgroundView()))
                < lightness(colourAt(view, view->tabDetailsContainerView())));
    }

    // Walking the window with Tab, every control the keyboard reaches looks
    // different while it has the keyboard than while the one before it has.
    void everyControlTheKeyboardReachesShowsIt_data()
    {
        // The tab travels as an int, so the enum needs no metatype registration, and the test
        // casts it back.
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("dark");
        const struct {
            const char *name;
            DVTabs tab;
        } tabs[] = {{"General", DVTabs::General}, {"Shortcuts", DVTabs::ShortcutKeys}, {"About", DVTabs::About}};
        for (const auto &tab : tabs) {
            QTest::addRow("%s, light", tab.name) << int(tab.tab) << false;
            QTest::addRow("%s, dark", tab.name) << int(tab.tab) << true;
        }
    }

    void everyControlTheKeyboardReachesShowsIt()
    {
        QFETCH(int, tab);
        QFETCH(bool, dark);
        m_delegate->presentSettings(DVTabs(tab));
        QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible() && window()->windowHandle()->isExposed(), kTimeout);
        if (dark)
            window()->setPalette(darkPalette());
        // Qt reports a focus widget only while one of its windows is active, and the walk below
        // depends on it.
        window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window()->isActiveWindow(), kTimeout);
        // Away from every control, so that none shows a hover.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));

        QWidget *first = content()->generalStackViewTab();
        first->setFocus(Qt::TabFocusReason);
        QList<QWidget *> road{first};
        // The limit of 100 ends the walk if the focus chain does not come back to its start.
        for (int step = 0; step < 100; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            // The focus must stay within the window: a null or foreign widget would leave the next
            // key press without a proper target.
            QVERIFY(now && window()->isAncestorOf(now));
            // Coming back to the first item closes the circle, and it is not added a second time.
            if (now == first)
                break;
            // A control met twice before the start is a loop that skips the rest: General,
            // Shortcuts, About, Shortcuts fails at the second Shortcuts.
            QVERIFY2(!road.contains(now), qPrintable(now->objectName()));
            road.append(now);
        }
        // The three tab items and the tab's own controls.
        QVERIFY(road.size() > 3);

        for (int i = 0; i < road.size(); ++i) {
            QWidget *control = road[i];
            // Adding the size before the modulo keeps the index from going negative: with 5
            // controls, i = 0 gives (0 + 5 - 1) % 5 = 4, the last one.
            QWidget *before = road[(i + road.size() - 1) % road.size()];
            // Three pixels are added on each side, so a 20 by 20 control is grabbed as 26 by 26
            // and a focus frame drawn just outside it is included.
            const QRect around(control->mapTo(window(), QPoint(-3, -3)), control->size() + QSize(6, 6));
            // The baseline has the keyboard on the previous control, so the window is active in
            // both grabs. The Tab reason matters because a style may draw its focus frame only for
            // keyboard navigation.
            before->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QImage without = window()->grab(around).toImage();
            control->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QImage with = window()->grab(around).toImage();
            const QString name = QStringLiteral("%1 \"%2\" (%3)")
                                     .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName(),
                                          control->accessibleName());
            // Fewer than 8 changed pixels count as no visible mark. The class, object and
            // accessible names tell which control failed.
            QVERIFY2(differingPixels(without, with) >= 8, qPrintable(name));
        }
    }

    // The answer opens above the window it was asked from, as its dialog.
    void updateAnswerIsADialogOfTheWindow()
    {
        m_delegate->presentSettings(DVTabs::About);
        QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible() && window()->windowHandle()->isExposed(), kTimeout);
        auto *check = content()->aboutVC()->findChild<QPushButton *>(QStringLiteral("checkForUpdatesButton"));
        QVERIFY(check && check->isVisible());
        QTest::mouseClick(check, Qt::LeftButton);
        // This build names no feed, so the answer says why it cannot check.
        QMessageBox *answer = nullptr;
        // The box appears some time after the click, so each poll searches again and stores what
        // it finds. The pointer is tested before isVisible() is called on it.
        QTRY_VERIFY_WITH_TIMEOUT((answer = window()->findChild<QMessageBox *>(QStringLiteral("updateError")))
                                     && answer->isVisible(),
                                 kTimeout);
        // A dialog is its own top-level window, so its parent tells which window it belongs to.
        QCOMPARE(answer->window()->parentWidget(), static_cast<QWidget *>(window()));
        answer->button(QMessageBox::Ok)->click();
        // Waiting until the box can no longer be found, rather than until it is hidden, requires
        // that it is deleted or detached after the answer.
        QTRY_VERIFY_WITH_TIMEOUT(!window()->findChild<QMessageBox *>(QStringLiteral("updateError")), kTimeout);
    }

    void fittedContentSize_data()
    {
        QTest::addColumn<QSize>("initial");
        QTest::addColumn<QSize>("fitting");
        QTest::addColumn<QSize>("chrome");
        QTest::addColumn<QRect>("screen"); // a null rectangle: no screen
        QTest::addColumn<QSize>("expected");
        const QRect large(0, 0, 1920, 1080);
        // The larger of each dimension is 210 by 100, and the header makes it 210 by 170. Both lie
        // under the minimum, which wins.
        QTest::newRow("small tab keeps the minimum") << QSize(200, 100) << QSize(210, 90) << QSize(0, 70) << large
                                                     << QSize(560, 360);
        // Width comes from the fitting size and height from the initial one: 620 by 400, plus 70
        // of chrome, gives 620 by 470.
        QTest::newRow("content and header") << QSize(600, 400) << QSize(620, 380) << QSize(0, 70) << large
                                             << QSize(620, 470);
        // A negative difference must not shrink the content: subtracting 5 would give 595 by 395.
        QTest::newRow("negative chrome counts as none") << QSize(600, 400) << QSize(600, 400) << QSize(-5, -5)
                                                        << large << QSize(600, 400);
        // 1500 + 70 = 1570 exceeds the limit of nine tenths of the screen height, 1080 * 0.9 =
        // 972.
        QTest::newRow("taller than the screen allows")
            << QSize(600, 1500) << QSize(600, 1500) << QSize(0, 70) << large << QSize(600, 972);
        // The limit is applied after the minimum: 560 by 360 is cut to nine tenths of 500 by 300,
        // which is 450 by 270.
        QTest::newRow("small screen wins over the minimum")
            << QSize(200, 100) << QSize(200, 100) << QSize(0, 70) << QRect(0, 0, 500, 300) << QSize(450, 270);
        // Without a screen neither the 0.9 limit nor any other cap applies, so 2000 + 70 stays as
        // it is.
        QTest::newRow("no screen, no limit") << QSize(3000, 2000) << QSize(10, 10) << QSize(0, 70) << QRect()
                                             << QSize(3000, 2070);
    }

    void fittedContentSize()
    {
        QFETCH(QSize, initial);
        QFETCH(QSize, fitting);
        QFETCH(QSize, chrome);
        QFETCH(QRect, screen);
        QFETCH(QSize, expected);
        // The data table marks a missing screen with a null rectangle, and the function under test
        // expects an empty optional instead.
        const std::optional<QRect> visible = screen.isNull() ? std::nullopt : std::optional<QRect>(screen);
        QCOMPARE(ViewController::fittedContentSize(initial, fitting, chrome, visible), expected);
    }
};

SCRIVO_TEST_MAIN(tst_SettingsWindow)
#include "tst_settingswindow.moc"
