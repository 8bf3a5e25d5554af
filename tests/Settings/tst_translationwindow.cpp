// SCRIVO_TEST_NEEDS_DISPLAY
// The translation window as the text capture opens it: real windows on the
// private X display under a window manager, clicked and typed at with
// xdotool, translating with the real Apertium.
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Translation/ApertiumTranslator.h"
#include "Platform/Translation/TranslationPopover.h"
#include "Settings/MySwiftUIView.h"
#include "Settings/TranslateWindowController.h"
#include "Settings/TranslationService.h"
#include "Settings/TranslationViewController.h"
#include "DesktopTools.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>

namespace {

// xdotool works in screen coordinates, so the widget's point is mapped to global first. Without a
// point, the click lands in the middle of the widget. QPoint(0, 0) counts as null, so the top-left
// pixel cannot be asked for. The result tells whether xdotool succeeded, not whether the widget
// reacted, so callers poll for the effect.
bool clickOn(const QWidget *widget, QPoint at = {})
{
    const QPoint global = widget->mapToGlobal(at.isNull() ? widget->rect().center() : at);
    return DesktopTools::xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()), QStringLiteral("click"),
                    QStringLiteral("1")});
}

// Needs the Apertium program and the mode files of both directions. The one from Spanish is looked
// up as the US variant, spa-eng_US. Tests that depend on real translations skip when this is false
// instead of failing.
bool hasEnglishSpanish()
{
    const QString modes = ApertiumTranslator::dataDirectory() + QStringLiteral("/modes/");
    return !ApertiumTranslator::program().isEmpty() && QFile::exists(modes + QStringLiteral("eng-spa.mode"))
        && QFile::exists(modes + QStringLiteral("spa-eng_US.mode"));
}

// A window made the way the capture flow makes one: text first, then the controller.
struct OpenWindow {
    // Closing the window ends both the window and its controller, and these pointers then turn
    // null. The raw view and popover pointers below give no such sign, so they must not be used
    // once the window has been closed.
    QPointer<QWidget> window;
    QPointer<TranslateWindowController> controller;
    MySwiftUIView *view = nullptr;
    TranslationPopover *popover = nullptr;
};

// Hands the text over through the shared service and returns right after showWindow(), without
// waiting. Callers wait for the window to be exposed and for the panel to appear before they click
// or measure.
OpenWindow openWindow(const QString &text)
{
    // The view takes its text from the shared service while it builds itself, so the text has to
    // be there before the controller exists. It stays in the service afterwards and is what a
    // later rebuild of an older window picks up.
    TranslationService::shared().translationText = text;
    // Created without a parent and not deleted here: the controller goes away when its window
    // closes, which the first window test checks.
    auto *controller = new TranslateWindowController;
    controller->showWindow();
    OpenWindow open;
    open.window = controller->window();
    open.controller = controller;
    open.view = controller->contentViewController()->translationView();
    open.popover = open.view->translationPopover();
    return open;
}

}

// The class is declared in a .cpp file, so its Q_OBJECT code comes from the .moc include at the
// end. Qt Test finds the private slots by name and runs the tests in the order they are declared
// here.
class tst_TranslationWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    // Has to stay ahead of the tests that open a window: those leave their text in the shared
    // service, and the check for an empty start would then fail.
    void serviceIsOneObjectThatStartsEmpty();
    void windowShowsHandedOverTextWithPanelOpenAndTranslated();
    void translateButtonClosesThenOpensThePanel();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row, with cleanup() after each row.
    void panelClosesByItselfAndTheButtonOpensItAgain_data();
    void panelClosesByItselfAndTheButtonOpensItAgain();
    void longTextScrollsAndKeepsEveryLine();
    void panelNeverCoversTheWindowsControls_data();
    void panelNeverCoversTheWindowsControls();
    void twoCapturesTwoWindowsAndARebuildReadsTheLatest();
    void targetChoiceAmongThePairsOfTheDetectedSource();
    void withoutAPairThePanelSaysWhatToInstall_data();
    void withoutAPairThePanelSaysWhatToInstall();

private:
    WindowManager m_windowManager;
    // Windows opened by the current test. An entry turns null when its window is destroyed, which
    // is how cleanup() knows that a window is really gone.
    QList<QPointer<QWidget>> m_windows;
    // Returns its argument so that it can wrap openWindow() in one expression. Registering the
    // window straight away matters because a failed QVERIFY returns from the test at once, and
    // cleanup() must still find the window.
    OpenWindow track(OpenWindow open)
    {
        m_windows << open.window;
        return open;
    }
};

void tst_TranslationWindow::initTestCase()
{
    // xdotool sends its clicks and keys to an X display, so under another platform plugin they
    // would not reach these windows.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the private X display");
    // The tests rely on a window manager for activating windows and for the title bar that the
    // placement checks measure.
    QVERIFY2(m_windowManager.start(), "openbox manages the private display");
    // The default locale decides which English variant is offered first, so it is fixed here
    // instead of being taken from the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void tst_TranslationWindow::cleanupTestCase()
{
    m_windowManager.stop();
}

// Runs after each test or data row, also after a failed or skipped one, so that no window, panel
// or capability override leaks into the next.
void tst_TranslationWindow::cleanup()
{
    Capabilities::setOverrideForTesting(std::nullopt);
    for (const QPointer<QWidget> &window : std::as_const(m_windows))
        if (window)
            window->close();
    // The windows may be destroyed only once the event loop runs, which the polling does. With an
    // empty list all_of is true, so tests that opened no window pass at once.
    QTRY_VERIFY(std::all_of(m_windows.cbegin(), m_windows.cend(), [](const QPointer<QWidget> &w) { return w.isNull(); }));
    m_windows.clear();
}

void tst_TranslationWindow::serviceIsOneObjectThatStartsEmpty()
{
    QVERIFY(TranslationService::shared().translationText.isEmpty());
    QCOMPARE(&TranslationService::shared(), &TranslationService::shared());
}

void tst_TranslationWindow::windowShowsHandedOverTextWithPanelOpenAndTranslated()
{
    if (!hasEnglishSpanish())
        QSKIP("Apertium with the English-Spanish pairs is not installed (scripts/install-deps installs them)");
    const QString text = QStringLiteral("The cat is sleeping on the big table.");
    const OpenWindow open = track(openWindow(text));
    QVERIFY(QTest::qWaitForWindowExposed(open.window));
    QCOMPARE(open.window->windowTitle(), QStringLiteral("Translation"));

    // The content fills hostingView edge to edge, 400 px wide.
    TranslationViewController *content = open.controller->contentViewController();
    QVERIFY(open.window->isAncestorOf(content));
    QCOMPARE(open.view->parentWidget(), content->hostingView());
    QCOMPARE(open.view->geometry(), content->hostingView()->rect());
    QCOMPARE(open.view->width(), 400);

    QLabel *label = open.view->textView();
    QCOMPARE(label->text(), text);
    // Captured text may contain something like <b>, which a label left to detect the format could
    // take for markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    QVERIFY(open.view->translationVisible());

    // Open at once, attached under the text with the arrow at its middle.
    QTRY_VERIFY(open.popover->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(open.popover));
    // Polled because the panel may still be moving into place after it is shown. QRect::bottom()
    // is the last row inside the rectangle, one less than top plus height, so the two pixels of
    // tolerance also cover a tip that sits just below it.
    QTRY_VERIFY(qAbs(open.popover->arrowTip().x() - open.popover->anchorRect().center().x()) <= 2
                && qAbs(open.popover->arrowTip().y() - open.popover->anchorRect().bottom()) <= 2);
    // The anchor has to hug the text itself, not the whole view: one short sentence takes fewer
    // than three lines even if it wraps.
    QVERIFY(open.popover->anchorRect().height() < label->fontMetrics().lineSpacing() * 3);

    QCOMPARE(open.popover->sourceLanguageLabel()->text(), QStringLiteral("English"));
    QCOMPARE(open.popover->targetChooser()->currentText(), QStringLiteral("Spanish"));
    // Apertium does the work, so the wait is up to 30 seconds instead of the default five of the
    // polling macros.
    QTRY_COMPARE_WITH_TIMEOUT(open.popover->translationView()->toPlainText(),
                              QStringLiteral("El gato está durmiendo en la mesa grande."), 30000);
    QVERIFY(open.popover->messageLabel()->isHidden());

    // The panel follows its window.
    const QPoint before = open.popover->pos();
    // The starting position is read after the arrow check above, when the panel has settled. A
    // panel at 500,300 must end at 560,340.
    open.window->move(open.window->pos() + QPoint(60, 40));
    QTRY_COMPARE(open.popover->pos(), before + QPoint(60, 40));

    // Closing the window ends it with its panel.
    QPointer<TranslationPopover> popover = open.popover;
    // The panel was put into a QPointer beforehand because the raw pointer in the struct would
    // dangle after this. cleanup() later finds the window entry null and skips it.
    open.window->close();
    QTRY_VERIFY(open.window.isNull() && open.controller.isNull() && popover.isNull());
}

void tst_TranslationWindow::translateButtonClosesThenOpensThePanel()
{
    const OpenWindow open = track(openWindow(QStringLiteral("The weather was cold, so we stayed at home.")));
    QVERIFY(QTest::qWaitForWindowExposed(open.window));
    QTRY_VERIFY(open.popover->isVisible());

    // A press elsewhere in the window closes the panel by itself, so the button has to cope with a
    // click that arrives while the panel is open: the click must end with it closed, not reopened.
    QVERIFY(clickOn(open.view->translateButton()));
    QTRY_VERIFY(!open.popover->isVisible());
    QVERIFY(!open.view->translationVisible());

    QVERIFY(clickOn(open.view->translateButton()));
    QTRY_VERIFY(open.popover->isVisible());
    QVERIFY(open.view->translationVisible());
}

void tst_TranslationWindow::panelClosesByItselfAndTheButtonOpensItAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("press elsewhere in the window") << "press";
    QTest::newRow("press on the text") << "text";
    QTest::newRow("another application takes the focus") << "focus";
}

void tst_TranslationWindow::panelClosesByItselfAndTheButtonOpensItAgain()
{
    QFETCH(QString, how);
    const OpenWindow open = track(openWindow(QStringLiteral("The weather was cold, so we stayed at home.")));
    QVERIFY(QTest::qWaitForWindowExposed(open.window));
    QTRY_VERIFY(open.popover->isVisible());
    // Losing the focus means something only if the application had it first, so the focus row
    // needs this wait.
    QTRY_VERIFY(QGuiApplication::applicationState() == Qt::ApplicationActive);

    QProcess other;
    // Ends the helper program however the test returns, including through a failed QVERIFY. The
    // guard is declared after the process and so runs before its destructor. In the rows that
    // start nothing, both calls have no effect.
    const auto endOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(10000);
    });
    if (how == QLatin1String("escape")) {
        // xdotool sends the key to whatever has the focus. Either the window or the panel may hold
        // it, and Escape has to work from both.
        QTRY_VERIFY(open.window->isActiveWindow() || open.popover->isActiveWindow());
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    } else if (how == QLatin1String("press")) {
        // On the window, away from the text and the button.
        QVERIFY(clickOn(open.window, QPoint(open.window->width() - 10, open.window->height() - 10)));
    } else if (how == QLatin1String("text")) {
        QVERIFY(clickOn(open.view->textView()));
    } else {
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("scrivo-other-application"),
                                                 QStringLiteral("-geometry"), QStringLiteral("+900+700"), QStringLiteral("other")});
        QVERIFY(other.waitForStarted(10000));
        // With --sync, xdotool waits until a matching window exists, and the anchors in the
        // pattern demand the exact title.
        const QString id = DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                                               QStringLiteral("^scrivo-other-application$")});
        QVERIFY(!id.isEmpty());
        // The search may print several ids, one per line. Section -1 keeps what follows the last
        // newline, so a lone id passes through whole.
        QVERIFY(DesktopTools::xdotool({QStringLiteral("windowactivate"), id.section(QLatin1Char('\n'), -1)}));
    }
    // The view's own state has to follow a panel that closed by itself. If it stayed true, the
    // next click on the button would switch it off, and opening the panel would take two clicks.
    QTRY_VERIFY(!open.view->translationVisible());
    QTRY_VERIFY(!open.popover->isVisible());

    QVERIFY(clickOn(open.view->translateButton()));
    QTRY_VERIFY(open.view->translationVisible());
    QTRY_VERIFY(open.popover->isVisible());
}

void tst_TranslationWindow::longTextScrollsAndKeepsEveryLine()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Line %1 of a very long capture that goes on and on past the width of the window").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    const OpenWindow open = track(openWindow(text));
    QVERIFY(QTest::qWaitForWindowExposed(open.window));

    QLabel *label = open.view->textView();
    QCOMPARE(label->text(), text);
    QScrollBar *scrollBar = open.view->scrollView()->verticalScrollBar();
    // The maximum is above zero once the laid-out text is taller than the viewport, which may take
    // a few turns of the event loop.
    QTRY_VERIFY(scrollBar->maximum() > 0);
    QVERIFY(scrollBar->isVisible());
    // Every line is laid out, wrapped rather than cut.
    QVERIFY(label->height() >= 150 * label->fontMetrics().lineSpacing());
    // A label exactly as wide as the viewport leaves nothing to scroll sideways, so long lines
    // have to wrap.
    QCOMPARE(label->width(), open.view->scrollView()->viewport()->width());

    // The panel points at the part of the text that is on screen, from
    // outside it: the text fills the view down to the window's controls.
    QTRY_VERIFY(open.popover->isVisible());
    // The panel is a window of its own, so its arrow can be compared with the view only in screen
    // coordinates.
    const QRect viewport(open.view->scrollView()->viewport()->mapToGlobal(QPoint(0, 0)),
                         open.view->scrollView()->viewport()->size());
    const QRect button(open.view->translateButton()->mapToGlobal(QPoint(0, 0)), open.view->translateButton()->size());
    // An arrow on top means the panel hangs below, and its tip must then be under the translate
    // button. Otherwise the panel sits above, and the tip must not reach below the top of the
    // window frame.
    QTRY_VERIFY(open.popover->arrowOnTop() ? open.popover->arrowTip().y() > button.bottom()
                                           : open.popover->arrowTip().y() <= open.window->frameGeometry().top());
    QVERIFY(open.popover->arrowTip().x() >= viewport.left() && open.popover->arrowTip().x() <= viewport.right());

    scrollBar->setValue(scrollBar->maximum());
    // The visible region is in the label's own coordinates. For a label 3000 pixels high the last
    // row is 2999, and 2998 is still accepted.
    QTRY_VERIFY(label->visibleRegion().boundingRect().bottom() >= label->height() - 2);
}

void tst_TranslationWindow::panelNeverCoversTheWindowsControls_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("atScreenBottom");
    // The line counts move the end of the text from the top of the window down to beyond its view.
    // The rows at the screen's bottom also take away the room below the window.
    QTest::newRow("one line") << 1 << false;
    QTest::newRow("four lines") << 4 << false;
    QTest::newRow("eight lines") << 8 << false;
    QTest::newRow("twelve lines") << 12 << false;
    QTest::newRow("scrolling text") << 150 << false;
    QTest::newRow("one line, window at the screen's bottom") << 1 << true;
    QTest::newRow("eight lines, window at the screen's bottom") << 8 << true;
    QTest::newRow("scrolling text, window at the screen's bottom") << 150 << true;
}

// Wherever the text ends and wherever the window is, the panel leaves the
// translate button and the scroll bar free, stays on screen, never lies over
// the text and points at it.
void tst_TranslationWindow::panelNeverCoversTheWindowsControls()
{
    QFETCH(int, lines);
    QFETCH(bool, atScreenBottom);
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("Line %1 of the capture").arg(i);
    const OpenWindow open = track(openWindow(text.join(QLatin1Char('\n'))));
    QVERIFY(QTest::qWaitForWindowExposed(open.window));
    const QRect screen = open.window->screen()->availableGeometry();
    if (atScreenBottom) {
        // The frame is taller than the window once the window manager has added its title bar.
        // Moving before that would use too small a height and leave the window's lower edge off
        // the screen.
        QTRY_VERIFY(open.window->frameGeometry().height() > open.window->height());
        // move() places the frame's top-left corner, so the frame's height is what counts. With a
        // last screen row of 1079 and a frame 500 high, the top goes to 580 and the last frame row
        // is 580 + 500 - 1 = 1079.
        const QPoint bottom(open.window->x(), screen.bottom() + 1 - open.window->frameGeometry().height());
        open.window->move(bottom);
        QTRY_COMPARE(open.window->frameGeometry().bottom(), screen.bottom());
    }
    QTRY_VERIFY(open.popover->isVisible());

    QWidget *button = open.view->translateButton();
    QScrollBar *scrollBar = open.view->scrollView()->verticalScrollBar();
    auto global = [](const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    // Reads the geometry afresh at each call, so polling it follows the panel until it comes to
    // rest.
    auto placedWell = [&] {
        const QRect panel = open.popover->geometry();
        const QRect anchor = open.popover->anchorRect();
        const QPoint tip = open.popover->arrowTip();
        // The window manager's title bar, with the window's close button.
        const QRect frame = open.window->frameGeometry();
        // geometry() leaves out the frame while frameGeometry() includes it. With a frame top of
        // 100 and a content top of 124, the title bar is rows 100 to 123.
        const QRect titleBar(frame.topLeft(), QPoint(frame.right(), open.window->geometry().top() - 1));
        // The scroll bar counts only while it is shown, since a hidden one still has a geometry.
        // The panel must lie wholly below or wholly above the anchor, and the tip must fall within
        // the anchor's width.
        return !panel.intersects(global(button)) && !panel.intersects(titleBar) && !(scrollBar->isVisible() && panel.intersects(global(scrollBar)))
            && screen.contains(panel) && (panel.top() > anchor.bottom() || panel.bottom() < anchor.top())
            && tip.x() >= anchor.left() && tip.x() <= anchor.right();
    };
    QTRY_VERIFY2(placedWell(), qPrintable(QStringLiteral("panel %1,%2 %3x%4")
                                               .arg(open.popover->x())
                                               .arg(open.popover->y())
                                               .arg(open.popover->width())
                                               .arg(open.popover->height())));
    // Longer texts away from the screen's bottom may open on either side, so for them the general
    // placement check above is enough.
    if (lines <= 4) {
        // Room under a short text, inside the window: right under it.
        QVERIFY(open.popover->arrowOnTop());
        QVERIFY(qAbs(open.popover->arrowTip().y() - open.popover->anchorRect().bottom()) <= 2);
    } else if (atScreenBottom) {
        // No room below the window: it opens above it, clear of the title bar, pointing down at the text.
        QVERIFY(!open.popover->arrowOnTop());
        QVERIFY(open.popover->geometry().bottom() < open.window->frameGeometry().top());
    }
}

void tst_TranslationWindow::twoCapturesTwoWindowsAndARebuildReadsTheLatest()
{
    const QString first = QStringLiteral("The first capture of the day.");
    const QString second = QStringLiteral("The second capture of the day.");
    // Both windows go through the same shared service, so opening the second replaces the first
    // text there. The first window must still show what it was built with.
    const OpenWindow one = track(openWindow(first));
    const OpenWindow two = track(openWindow(second));
    QVERIFY(QTest::qWaitForWindowExposed(one.window));
    QVERIFY(QTest::qWaitForWindowExposed(two.window));
    QVERIFY(one.window != two.window);
    QCOMPARE(one.view->textView()->text(), first);
    QCOMPARE(two.view->textView()->text(), second);
    QCOMPARE(one.popover->text(), first);

    // Each window has its own state; building the first one again reads the shared text.
    one.view->setTranslationVisible(false);
    // Hiding the panel of the first window rebuilds that view, which now finds the second text in
    // the service, and its panel takes the same text. The second window's panel stays open.
    QVERIFY(two.view->translationVisible());
    QCOMPARE(one.view->textView()->text(), second);
    QCOMPARE(one.popover->text(), second);
}

void tst_TranslationWindow::targetChoiceAmongThePairsOfTheDetectedSource()
{
    if (!hasEnglishSpanish())
        QSKIP("Apertium with the English-Spanish pairs is not installed (scripts/install-deps installs them)");
    // The US locale is needed just while the window is being built. It is put back before the
    // first check, because a failing check would return and leave it set for the tests that
    // follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const OpenWindow open = track(openWindow(QStringLiteral("El color de la casa es bonito. Mi vecino organiza el centro.")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QVERIFY(QTest::qWaitForWindowExposed(open.window));
    QTRY_VERIFY(open.popover->isVisible());

    QComboBox *chooser = open.popover->targetChooser();
    QCOMPARE(open.popover->sourceLanguageLabel()->text(), QStringLiteral("Spanish"));
    // Only the directions from Spanish, the user's own variant first.
    QCOMPARE(chooser->count(), 2);
    QCOMPARE(chooser->itemText(0), QStringLiteral("English (US)"));
    QCOMPARE(chooser->itemText(1), QStringLiteral("English"));
    // "color", "organizes" and "center" show that the US direction was really used, not merely
    // listed first.
    QTRY_COMPARE_WITH_TIMEOUT(open.popover->translationView()->toPlainText(),
                              QStringLiteral("The color of the house is beautiful. My neighbor organizes the center."), 30000);

    // The key press goes to the active window and there to the focused widget, so the panel is
    // activated first and the chooser focused after that. Down then moves from the US entry to the
    // next one.
    open.popover->activateWindow();
    QTRY_VERIFY(open.popover->isActiveWindow());
    chooser->setFocus();
    QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
    QTRY_COMPARE(chooser->currentText(), QStringLiteral("English"));
    // The new choice must start a fresh translation on its own, and the British spellings prove
    // that it did. The panel has to stay open meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(open.popover->translationView()->toPlainText(),
                              QStringLiteral("The colour of the house is beautiful. My neighbour organises the centre."), 30000);
    QVERIFY(open.popover->isVisible());
}

void tst_TranslationWindow::withoutAPairThePanelSaysWhatToInstall_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("translationInstalled");
    // Pieces of text that the message must contain. The rest of its wording is free to change.
    QTest::addColumn<QStringList>("mentions");

    // The missing installation is simulated through the capability override, so this row also runs
    // on a machine that has Apertium.
    QTest::newRow("no Apertium pair at all")
        << "The cat is sleeping on the big table." << false
        << QStringList{QStringLiteral("sudo apt install apertium apertium-eng-spa"), QStringLiteral("start Scrivo again")};
    QTest::newRow("no pair from the detected language")
        << "Das Wetter war kalt, also blieben wir zu Hause und lasen den ganzen Nachmittag Bücher." << true
        << QStringList{QStringLiteral("translates from German"), QStringLiteral("apertium-eng-spa")};
}

void tst_TranslationWindow::withoutAPairThePanelSaysWhatToInstall()
{
    QFETCH(QString, text);
    QFETCH(bool, translationInstalled);
    QFETCH(QStringList, mentions);
    if (translationInstalled && !hasEnglishSpanish())
        QSKIP("Apertium with the English-Spanish pairs is not installed (scripts/install-deps installs them)");
    // Starts from the real capabilities and changes one field, so the others stay as they are on
    // this machine. The override must be in place before the window is opened, and cleanup()
    // removes it.
    Capabilities capabilities = Capabilities::current();
    capabilities.translation = translationInstalled;
    Capabilities::setOverrideForTesting(capabilities);

    const OpenWindow open = track(openWindow(text));
    QVERIFY(QTest::qWaitForWindowExposed(open.window));
    QTRY_VERIFY(open.popover->isVisible());
    QLabel *message = open.popover->messageLabel();
    QVERIFY(message->isVisible());
    for (const QString &words : mentions)
        QVERIFY2(message->text().contains(words), qPrintable(message->text()));
    // Without a usable pair the message takes the place of the translation: no target can be
    // chosen, the result view is hidden and no translation is running.
    QVERIFY(!open.popover->targetChooser()->isEnabled());
    QVERIFY(!open.popover->translationView()->isVisible());
    QVERIFY(!open.popover->isTranslating());
    // The panel grew to hold the whole message.
    QVERIFY(open.popover->geometry().contains(QRect(message->mapTo(open.popover, QPoint(0, 0)), message->size()).translated(open.popover->pos())));
}

SCRIVO_TEST_MAIN(tst_TranslationWindow)
#include "tst_translationwindow.moc"
