// SCRIVO_TEST_NEEDS_DISPLAY
// Layer styling of views, the custom switch and the capture-button view, as
// real windows on the private X display, clicked with xdotool.
#include "MenuBar/DVTakeSCMenuItemView.h"
#include "MenuBar/HVHorizontalLine.h"
#include "MenuBar/UISwitch.h"
#include "MenuBar/ViewLayer.h"
#include "MenuBar/ViewStyling.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>

namespace {

// Moves the pointer and clicks the left button in one xdotool run, in screen coordinates. True
// means that the tool ended normally with status 0, not that a widget has handled the click, so
// callers wait for the effect with QTRY_COMPARE.
bool clickAt(const QPoint &global)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                                               QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(20000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// Aims at the middle of the widget, for a 26 × 16 switch the point (12, 7). The widget's window
// must be on screen for the click to reach it.
bool clickOn(const QWidget *widget)
{
    return clickAt(widget->mapToGlobal(widget->rect().center()));
}

// Renders the widget with its children into an image, which also works for one that was never
// shown. The point is in widget coordinates and matches the image's pixels at a device pixel ratio
// of 1.
QColor pixel(QWidget *widget, const QPoint &at)
{
    return widget->grab().toImage().pixelColor(at);
}

// Allows a difference of 8 in each channel and ignores alpha: a red of 208 still matches 200, 209
// does not. Drawn pixels are compared this way, while stored colours are compared exactly.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

// Sets just the window and text colours, the pair that the rows below vary to make an appearance
// light or dark.
QPalette palette(const QColor &window, const QColor &text)
{
    QPalette result;
    result.setColor(QPalette::Window, window);
    result.setColor(QPalette::WindowText, text);
    return result;
}

// Counts calls, so that a click that arrives twice would also be noticed.
class CountingDelegate : public DVTakeSCDelegate
{
public:
    int calls = 0;
    void takeScreenshot() override { ++calls; }
};

}

// The tests set a style through ViewStyling or a property and then check it twice where that
// matters: as the value read back, and as pixels of the rendered widget, since some getters do not
// return what was set. Tests that click need a window that is exposed first; the others render
// widgets without showing them.
class tst_ViewStyling : public QObject
{
    Q_OBJECT

private slots:
    void backgroundReadsAsSetAndClearWhenNeverStyled();
    void interfaceFilePropertiesStyleAnyWidget();
    void borderIsDrawnOverChildrenAndReadsAsNone();
    void cornerRadiusClipsChildren_data();
    void cornerRadiusClipsChildren();
    void backgroundFollowsAppearanceAtTheCall_data();
    void backgroundFollowsAppearanceAtTheCall();
    void horizontalLineIsDrawnInTheBackgroundColour();

    void switchStartsOffWithItsGeometry();
    void switchRadiusOverrideAndDefault();
    void clickingTheSwitchAnimatesThenCallsBack();
    void twoQuickChangesEachCallBackWithTheStateAtTheEnd();

    void captureButtonViewLayoutAndDelegate();
};

void tst_ViewStyling::backgroundReadsAsSetAndClearWhenNeverStyled()
{
    QWidget view;
    view.resize(20, 20);
    QCOMPARE(ViewStyling::backgroundColor(&view), QColor(Qt::transparent));
    // Checked after the colour has been read, so it also shows that reading does not give a view a
    // layer.
    QVERIFY(!ViewLayer::of(&view));

    ViewStyling::setBackgroundColor(&view, QColor(10, 200, 30));
    QCOMPARE(ViewStyling::backgroundColor(&view), QColor(10, 200, 30));
    QVERIFY(near(pixel(&view, {10, 10}), QColor(10, 200, 30)));
}

void tst_ViewStyling::interfaceFilePropertiesStyleAnyWidget()
{
    // What uic writes for dynamic properties of an interface file.
    QLabel view;
    view.resize(30, 30);
    // QLabel declares none of these properties, so setProperty() stores them as dynamic ones, and
    // the styling has to pick them up from there.
    view.setProperty("backgroundColor", QColor(200, 20, 20));
    view.setProperty("brdrWidth", 4.0);
    view.setProperty("brdrColor", QColor(20, 20, 200));
    view.setProperty("cornerRadius", 0.0);
    QCOMPARE(ViewStyling::backgroundColor(&view), QColor(200, 20, 20));
    // A corner radius of 0 still switches clipping on; setting the property is what counts, not
    // its size.
    QVERIFY(ViewLayer::of(&view)->masksToBounds());
    QVERIFY(near(pixel(&view, {15, 15}), QColor(200, 20, 20)));
    // With a border 4 wide, x = 1 lies in it, while the point (15, 15) above lies well inside.
    QVERIFY(near(pixel(&view, {1, 15}), QColor(20, 20, 200)));
}

void tst_ViewStyling::borderIsDrawnOverChildrenAndReadsAsNone()
{
    QWidget view;
    view.resize(40, 40);
    ViewStyling::setBrdrWidth(&view, 5);
    ViewStyling::setBrdrColor(&view, QColor(0, 0, 255));
    // A child added after the border still lies under it.
    auto *child = new QWidget(&view);
    child->setGeometry(view.rect());
    ViewStyling::setBackgroundColor(child, QColor(255, 0, 0));

    // The getters report no border although one 5 wide was set. That it is really there shows in
    // the pixels below: it covers x from 0 to 4 and from 35 to 39, so 2 and 37 are blue and the
    // middle shows the child.
    QCOMPARE(ViewStyling::brdrWidth(&view), 0.0);
    QCOMPARE(ViewStyling::brdrColor(&view), QColor(Qt::transparent));
    QVERIFY(near(pixel(&view, {2, 20}), QColor(0, 0, 255)));
    QVERIFY(near(pixel(&view, {37, 20}), QColor(0, 0, 255)));
    QVERIFY(near(pixel(&view, {20, 20}), QColor(255, 0, 0)));
}

void tst_ViewStyling::cornerRadiusClipsChildren_data()
{
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<bool>("cornerShowsChild");

    // The sampled corner pixel lies 1 in from each edge of the view. With a radius of 12 that is
    // about 15 from the centre of the arc at (12, 12), so it is cut off; with radius 0 it shows
    // the child.
    QTest::newRow("rounded") << qreal(12) << false;
    QTest::newRow("zero still clips to bounds") << qreal(0) << true;
}

void tst_ViewStyling::cornerRadiusClipsChildren()
{
    QFETCH(qreal, radius);
    QFETCH(bool, cornerShowsChild);
    QWidget window;
    window.resize(80, 80);
    ViewStyling::setBackgroundColor(&window, QColor(255, 255, 255));
    auto *view = new QWidget(&window);
    view->setGeometry(20, 20, 40, 40);
    ViewStyling::setCornerRadius(view, radius);
    // The child reaches past the view on every side.
    auto *child = new QWidget(view);
    // In window coordinates the child spans 10 to 69 and the view 20 to 59. The point (15, 40)
    // checked below is therefore covered by the child but outside the view, and stays white only
    // if the child is clipped.
    child->setGeometry(-10, -10, 60, 60);
    ViewStyling::setBackgroundColor(child, QColor(255, 0, 0));

    QVERIFY(ViewLayer::of(view)->masksToBounds());
    QCOMPARE(ViewStyling::cornerRadius(view), radius);
    const QImage image = window.grab().toImage();
    QVERIFY(near(image.pixelColor(40, 40), QColor(255, 0, 0)));
    QVERIFY(near(image.pixelColor(15, 40), QColor(255, 255, 255)));
    QCOMPARE(near(image.pixelColor(21, 21), QColor(255, 0, 0)), cornerShowsChild);
}

void tst_ViewStyling::backgroundFollowsAppearanceAtTheCall_data()
{
    QTest::addColumn<QPalette>("appearance");
    QTest::addColumn<bool>("dark");

    // In the dark rows the text is lighter than the window, in the light rows darker; the
    // high-contrast pairs are the extremes of both.
    QTest::newRow("light") << palette(QColor(236, 236, 236), QColor(20, 20, 20)) << false;
    QTest::newRow("dark") << palette(QColor(40, 40, 40), QColor(230, 230, 230)) << true;
    QTest::newRow("high-contrast dark") << palette(Qt::black, Qt::white) << true;
    QTest::newRow("high-contrast light") << palette(Qt::white, Qt::black) << false;
}

void tst_ViewStyling::backgroundFollowsAppearanceAtTheCall()
{
    QFETCH(QPalette, appearance);
    QFETCH(bool, dark);
    QWidget window;
    // Set on the window, not on the view, which inherits it. The palette must be in place before
    // setBackground(), which chooses its colour at the call.
    window.setPalette(appearance);
    auto *view = new QWidget(&window);
    const QColor darkColour(10, 20, 30), lightColour(200, 210, 220);
    ViewStyling::setBackground(view, darkColour, lightColour, 0.5);

    QColor expected = dark ? darkColour : lightColour;
    // The opacity is applied to the expected colour in the same way, because this comparison is
    // exact.
    expected.setAlphaF(0.5f);
    QCOMPARE(ViewStyling::backgroundColor(view), expected);
    // Read once: a later change of appearance leaves it as it is.
    window.setPalette(dark ? palette(Qt::white, Qt::black) : palette(Qt::black, Qt::white));
    QCOMPARE(ViewStyling::backgroundColor(view), expected);
}

void tst_ViewStyling::horizontalLineIsDrawnInTheBackgroundColour()
{
    QWidget window;
    window.resize(60, 9);
    ViewStyling::setBackgroundColor(&window, Qt::white);
    auto *line = new HVHorizontalLine(&window);
    line->setGeometry(window.rect());
    // Before it has a colour the line leaves the white window as it is.
    QVERIFY(near(window.grab().toImage().pixelColor(30, 4), Qt::white));

    ViewStyling::setBackgroundColor(line, QColor(0, 0, 0));
    const QImage image = window.grab().toImage();
    // Both ends and the middle are sampled, so a line that stops short of an edge fails.
    for (int x : {0, 30, 59})
        QVERIFY(near(image.pixelColor(x, 4), Qt::black));
}

// The sizes follow from the height of 16 and the outline of 2: the knob is 16 - 2 × 2 = 12 wide
// and starts at (2, 2). Corner radii are half the height, 8 for the track and 6 for the knob,
// which makes the ends round and the knob a circle.
void tst_ViewStyling::switchStartsOffWithItsGeometry()
{
    UISwitch toggle;
    QVERIFY(!toggle.isOn());
    QVERIFY(toggle.hasToggleBorder());
    QCOMPARE(toggle.outlineWidth(), 2.0);
    QCOMPARE(toggle.size(), QSize(26, 16));
    QCOMPARE(toggle.backVw()->geometry(), QRect(0, 0, 26, 16));
    QCOMPARE(toggle.circle()->geometry(), QRect(2, 2, 12, 12));
    QCOMPARE(ViewStyling::backgroundColor(toggle.backVw()), QColor::fromRgbF(0, 0, 0, 0.3f));
    QCOMPARE(ViewStyling::backgroundColor(toggle.circle()), QColor(Qt::white));
    QVERIFY(!ViewLayer::of(toggle.backVw())->masksToBounds());
    QCOMPARE(ViewLayer::of(toggle.backVw())->borderWidth(), 2.0);
    QCOMPARE(ViewLayer::of(toggle.backVw())->cornerRadius(), 8.0);
    QCOMPARE(ViewLayer::of(toggle.circle())->cornerRadius(), 6.0);
}

// Without an override radius() gives the knob's radius, (16 - 2 × 2) / 2 = 6. A value that is set
// applies to the track, and the knob gets it less the outline: 4 for the track, 4 - 2 = 2 for the
// knob.
void tst_ViewStyling::switchRadiusOverrideAndDefault()
{
    UISwitch toggle;
    QCOMPARE(toggle.radius(), 6.0);
    toggle.setRadius(4);
    QCOMPARE(toggle.radius(), 4.0);
    QCOMPARE(ViewLayer::of(toggle.backVw())->cornerRadius(), 4.0);
    QCOMPARE(ViewLayer::of(toggle.circle())->cornerRadius(), 2.0);
    // As an interface file resets it.
    QVERIFY(toggle.metaObject()->property(toggle.metaObject()->indexOfProperty("radius")).reset(&toggle));
    // After the reset the radius is derived again, so it also follows the outline below: (16 - 2 ×
    // 3) / 2 = 5, with a knob 10 wide.
    QCOMPARE(toggle.radius(), 6.0);

    toggle.setOutlineWidth(3);
    QCOMPARE(toggle.radius(), 5.0);
    QCOMPARE(toggle.circle()->geometry(), QRect(3, 3, 10, 10));
}

void tst_ViewStyling::clickingTheSwitchAnimatesThenCallsBack()
{
    QWidget window;
    window.resize(80, 40);
    auto *toggle = new UISwitch(&window);
    toggle->move(20, 12);
    toggle->setFillColor(QColor(0, 160, 0));
    toggle->setOutlineColor(QColor(160, 160, 160));
    QList<bool> told;
    toggle->callback = [&](bool on) { told << on; };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(clickOn(toggle));
    // The callback comes when the animation has ended, so waiting for it also means that the
    // geometry and colours checked next are final.
    QTRY_COMPARE(told, QList<bool>{true});
    QVERIFY(toggle->isOn());
    QVERIFY(toggle->acceptsInput());
    // The knob sits at the right end and the border fills the track.
    QCOMPARE(toggle->circle()->geometry(), QRect(12, 2, 12, 12));
    // x = 3 lies outside the 2 wide outline of a switch that is off, so the fill colour there
    // shows that the border has grown inwards. After the second click x = 1 is sampled, inside the
    // thin outline.
    QVERIFY(near(pixel(toggle->backVw(), {3, 8}), QColor(0, 160, 0)));

    QVERIFY(clickOn(toggle));
    QTRY_COMPARE(told, (QList<bool>{true, false}));
    QCOMPARE(toggle->circle()->geometry(), QRect(2, 2, 12, 12));
    QVERIFY(near(pixel(toggle->backVw(), {1, 8}), QColor(160, 160, 160)));
}

// Both changes are made before the event loop runs again. Each one still gets its callback, but
// the callback reports the state at the time it is called, so both say false and not true, then
// false.
void tst_ViewStyling::twoQuickChangesEachCallBackWithTheStateAtTheEnd()
{
    UISwitch toggle;
    QList<bool> told;
    toggle.callback = [&](bool on) { told << on; };
    toggle.setIsOn(true);
    toggle.setIsOn(false);
    // Input is refused while an animation runs and accepted again after the last callback.
    QVERIFY(!toggle.acceptsInput());
    QTRY_COMPARE(told.size(), 2);
    QCOMPARE(told, (QList<bool>{false, false}));
    QVERIFY(toggle.acceptsInput());
    QCOMPARE(toggle.circle()->geometry(), QRect(2, 2, 12, 12));
    QCOMPARE(ViewLayer::of(toggle.backVw())->borderWidth(), 2.0);
}

void tst_ViewStyling::captureButtonViewLayoutAndDelegate()
{
    QWidget window;
    window.resize(400, 80);
    auto *view = new DVTakeSCMenuItemView(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(view->geometry(), QRect(0, 0, 400, 80));
    QCOMPARE(ViewStyling::backgroundColor(view), QColor(Qt::transparent));
    QCOMPARE(view->button()->text(), QStringLiteral("Capture Text"));
    QCOMPARE(view->button()->width(), 100);
    QCOMPARE(view->button()->x(), 16);
    // The middle of the 80 high window is at 40; one pixel either way is allowed for rounding of
    // whole-number geometry.
    QVERIFY(qAbs(view->button()->geometry().center().y() - 40) <= 1);
    // QRect::right() is the last column inside the button, 16 + 100 - 1 = 115, so the label must
    // start at 131 or later.
    QVERIFY(view->shortcutLabel()->x() >= view->button()->geometry().right() + 16);
    QVERIFY(view->shortcutLabel()->width() >= 60);
    QVERIFY(qAbs(view->shortcutLabel()->geometry().center().y() - 40) <= 1);

    // Held here as the only strong reference, so that the test decides when the delegate goes
    // away.
    auto delegate = std::make_shared<CountingDelegate>();
    view->delegate = delegate;
    QVERIFY(clickOn(view->button()));
    // xdotool can return before the window has handled the click, so the count is waited for.
    QTRY_COMPARE(delegate->calls, 1);

    // Held weakly: once the delegate is gone a click reaches no one.
    QSignalSpy clicked(view->button(), &QPushButton::clicked);
    // Releases the last strong reference. The spy then shows that the second click did reach the
    // button, so that the test does not pass merely because the click missed.
    delegate.reset();
    QVERIFY(clickOn(view->button()));
    QTRY_COMPARE(clicked.size(), 1);
}

SCRIVO_TEST_MAIN(tst_ViewStyling)
#include "tst_viewstyling.moc"
