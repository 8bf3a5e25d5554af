// The region picker, run as the app runs it, on the private X display and
// driven by xdotool. SCRIVO_TEST_NEEDS_DISPLAY

#include "TestEnvironment.h"
#include "TestImages.h"
#include "X11Grabs.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <memory>

namespace {

// Upper bound in milliseconds for waits on the picker and the screen. They end as soon as their
// condition holds, so the length costs time only when something fails.
constexpr int patienceMs = 20000;

// What else happens around a drag.
enum Setup {
    // Each value is a bit of its own and is tested with &; 0 stands for a plain drag with -x on
    // one screen.
    clickFirst = 1, // a plain click before the drag
    withSound = 2, // no -x
    screenChanges = 4, // the screen is repainted while the picker is up
    twoScreens = 8, // the display is split into two monitors side by side
};

// Every pixel of the screen gets its own colour; the variant changes them all.
QRgb patternPixel(int x, int y, int variant)
{
    // Red and green carry the low 8 bits of x and y, blue the next 3 bits of each and 2 bits of
    // variant. Colours are therefore unique up to 2048 x 2048: (700, 100) in variant 0 is red 188,
    // green 100, blue 64.
    const int high = ((x >> 8) & 7) << 5 | ((y >> 8) & 7) << 2 | (variant & 3);
    return qRgb(x & 0xff, y & 0xff, high);
}

QImage patternImage(const QSize &size, int variant)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // RGB32 stores one QRgb per pixel, so rows can be written directly; at screen size that is
        // 1.3 million pixels.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = patternPixel(x, y, variant);
    }
    return image;
}

// What the user has on screen when the picker is called: a full-screen
// window painting the pattern.
class PatternWindow : public QWidget
{
public:
    // Bypassing the window manager keeps it from moving or framing the window, so image
    // coordinates equal screen coordinates.
    explicit PatternWindow(const QRect &screenGeometry)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        // paintEvent covers the whole window, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Has to come before setVariant, which draws the image at the current size.
        setGeometry(screenGeometry);
        setVariant(0);
    }

    void setVariant(int variant)
    {
        m_variant = variant;
        m_image = patternImage(size(), variant);
        // Only schedules a paint; whoever needs the new pixels on the display has to repaint or
        // wait.
        update();
    }
    int variant() const { return m_variant; }
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
    int m_variant = 0;
};

// Reads one pixel of the root window, and so whatever is on top there, other programs' windows
// included. Without usable data it returns 0, which matches no pattern pixel because those have
// alpha 255.
QRgb displayPixel(const QPoint &p)
{
    xcb_connection_t *c = X11Grabs::connection();
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, X11Grabs::rootWindow(), int16_t(p.x()), int16_t(p.y()), 1, 1, ~0u),
        nullptr);
    QRgb pixel = 0;
    if (reply && xcb_get_image_data_length(reply) >= 4) {
        // Depth 24 in 32 bits per pixel, blue first.
        const uint8_t *data = xcb_get_image_data(reply);
        pixel = qRgb(data[2], data[1], data[0]);
    }
    free(reply);
    return pixel;
}

// Splits the display into two screens side by side, as two monitors do.
bool useTwoScreens(bool two)
{
    // Results are ignored here, since after a split that failed halfway one of the monitors may
    // not exist.
    if (!two) {
        QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("scrivo-left")});
        QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("scrivo-right")});
        return true;
    }
    // Size in pixels and millimetres, then the offset: two halves 640 px wide, the second starting
    // at x 640. The left one takes the output called screen, the right one is a monitor without an
    // output.
    return QProcess::execute(QStringLiteral("xrandr"),
                             {QStringLiteral("--setmonitor"), QStringLiteral("scrivo-left"),
                              QStringLiteral("640/170x1024/270+0+0"), QStringLiteral("screen")})
        == 0
        && QProcess::execute(QStringLiteral("xrandr"),
                             {QStringLiteral("--setmonitor"), QStringLiteral("scrivo-right"),
                              QStringLiteral("640/170x1024/270+640+0"), QStringLiteral("none")})
        == 0;
}

bool xdotool(const QStringList &arguments)
{
    // Blocks until xdotool has ended, without running this process's event loop. A failed start or
    // a crash is not 0 either.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Asked of the server directly: the picker only waits about a second for a
// held keyboard, so this must notice its window quickly.
bool pickerWindowShown()
{
    xcb_connection_t *c = X11Grabs::connection();
    // Only direct children of the root are searched, so a window inside a window manager's frame
    // would not be found.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, X11Grabs::rootWindow()), nullptr);
    if (!tree)
        return false;
    bool shown = false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
        // A window can vanish after the tree was read; its missing reply then counts as not
        // viewable.
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable)
            continue;
        // The length is in units of 4 bytes, so up to 256 bytes of the title are read, more than
        // the expected name needs.
        xcb_get_property_reply_t *name = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        shown = name
            && QByteArray(static_cast<const char *>(xcb_get_property_value(name)), xcb_get_property_value_length(name))
                == "Scrivo region picker";
        free(name);
    }
    free(tree);
    return shown;
}

// Puts the whole drag into a single xdotool call, whose commands run in order with button 1 held
// down between the two moves.
QStringList dragScript(const QPoint &from, const QPoint &to)
{
    return {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("mousedown"), QStringLiteral("1"),
            QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
            QStringLiteral("mouseup"), QStringLiteral("1")};
}

}

// Runs scrivo-screencapture as a child process over a known pattern and checks its file, exit code
// and standard error. Qt Test calls init before and cleanup after every data row, so each row
// starts with an empty folder, pattern variant 0 and no picker running. The exit codes expected
// are 0 for a saved region, 1 when the user backs out and 2 when the picker cannot start or get
// its input.
class TestScreenCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void takesTheDraggedRegion_data();
    void takesTheDraggedRegion();
    void backsOutWithoutAFile_data();
    void backsOutWithoutAFile();
    void waitsForInputHeldByAnotherProgram_data();
    void waitsForInputHeldByAnotherProgram();
    void refusesToStart_data();
    void refusesToStart();

private:
    void startPicker(const QStringList &arguments, const QStringList &environment = {});
    bool waitUntilReady();
    bool waitForExit();
    bool screenShowsPattern();
    // Lies in the folder of the current row, so it must not be kept beyond that row.
    QString outputPath() const { return m_dir->filePath(QStringLiteral("region.png")); }

    // Made once and shared by all rows; init brings its pattern back to variant 0.
    std::unique_ptr<PatternWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Used again for every row, which works only because cleanup leaves it not running.
    QProcess m_picker;
    bool m_twoScreens = false;
};

void TestScreenCapture::initTestCase()
{
    // The grabs and the pixel checks use Qt's X11 connection, which only the xcb platform has.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The cases' coordinates are for the display that scripts/with-display makes.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
    m_window = std::make_unique<PatternWindow>(QGuiApplication::primaryScreen()->geometry());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

bool TestScreenCapture::screenShowsPattern()
{
    // A few points spread over the display, read back from the X server.
    const QImage &pattern = m_window->image();
    // The first and last point are opposite corners of the display, and (150, 120) lies inside the
    // region (100, 100, 200, 150) that several rows drag.
    for (const QPoint &p : {QPoint(0, 0), QPoint(150, 120), QPoint(640, 512), QPoint(1279, 1023)}) {
        if (displayPixel(p) != pattern.pixel(p))
            return false;
    }
    return true;
}

void TestScreenCapture::init()
{
    // Replacing the pointer deletes the folder of the row before, with whatever it still held.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A row in which the screen changes leaves variant 1 behind. The repaint is only scheduled
    // here; the wait below lets it happen.
    if (m_window->variant() != 0)
        m_window->setVariant(0);
    // Also shows that no overlay of an earlier run is left on screen.
    QTRY_VERIFY_WITH_TIMEOUT(screenShowsPattern(), patienceMs);
}

// Also runs after a failed row, so the picker may still be up, a grab still held and the display
// still split.
void TestScreenCapture::cleanup()
{
    if (m_picker.state() != QProcess::NotRunning) {
        m_picker.kill();
        m_picker.waitForFinished(patienceMs);
    }
    // Letting go without holding a grab has no effect, so no flag is needed for it.
    X11Grabs::ungrab();
    if (m_twoScreens) {
        useTwoScreens(false);
        m_twoScreens = false;
    }
}

void TestScreenCapture::startPicker(const QStringList &arguments, const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps a platform set for the test process from being passed on to the picker.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString &entry : environment) {
        // An entry NAME=value sets a variable, a bare NAME removes it. Only the first equals sign
        // splits, so the one inside unix:path=... stays in the value.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0)
            env.remove(entry);
        else
            env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    m_picker.setProcessEnvironment(env);
    m_picker.start(TestEnvironment::binaryPath(QStringLiteral("scrivo-screencapture")), arguments);
    // A failure here returns from this helper only. The caller goes on and fails in its own wait,
    // because the picker is not running.
    QVERIFY2(m_picker.waitForStarted(patienceMs), qPrintable(m_picker.errorString()));
}

// The picker counts as ready once another client holds both keyboard and pointer. Input sent by
// xdotool before that could end up in a different window.
bool TestScreenCapture::waitUntilReady()
{
    QDeadlineTimer deadline(patienceMs);
    while (!deadline.hasExpired()) {
        // Looked at before the grabs, so a picker that died is reported with its message at once
        // instead of after the whole wait.
        if (m_picker.state() == QProcess::NotRunning) {
            qWarning("The picker ended early: %s", m_picker.readAllStandardError().constData());
            return false;
        }
        // The probe itself holds free input for a moment, so the picker may have to try again; the
        // pause below leaves it room to do so.
        if (X11Grabs::inputHeldElsewhere())
            return true;
        QTest::qWait(20);
    }
    return false;
}

bool TestScreenCapture::waitForExit()
{
    // Gives false for a process already seen to have ended, so the event loop should not run
    // between the picker's exit and this call.
    if (m_picker.waitForFinished(patienceMs))
        return true;
    qWarning("The picker is still running: %s", m_picker.readAllStandardError().constData());
    return false;
}

void TestScreenCapture::takesTheDraggedRegion_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("setup");

    const QRect region(100, 100, 200, 150);
    const QPoint from(100, 100);
    // The point of release is not part of the region: from 100 to 300 are 200 columns, 100 to 299.
    const QPoint to(300, 250);
    QTest::newRow("drag") << from << to << region << QString() << 0;
    QTest::newRow("drag up and to the left") << to << from << region << QString() << 0;
    // At the screen's edge the last pixel does count, as the pointer cannot go past it: 1279 -
    // 1100 + 1 = 180 columns and 1023 - 900 + 1 = 124 rows.
    QTest::newRow("drag into the corner takes the last row and column")
        << QPoint(1100, 900) << QPoint(1279, 1023) << QRect(1100, 900, 180, 124) << QString() << 0;
    // The cast gives the value the type its column was declared with, which Qt Test compares.
    QTest::newRow("a click before the drag is not a region") << from << to << region << QString() << int(clickFirst);
    QTest::newRow("with the capture sound and no audio device") << from << to << region << QString() << int(withSound);
    QTest::newRow("the screen changes while picking") << from << to << region << QString() << int(screenChanges);
    // Coordinates and region stay the same at each scale, since xdotool and the pattern both work
    // in physical pixels. A picture in logical pixels would be 100 x 75 at scale 2.
    QTest::newRow("scale 2: physical pixels") << from << to << region << QStringLiteral("2") << 0;
    QTest::newRow("scale 1.5: physical pixels") << from << to << region << QStringLiteral("1.5") << 0;
    // The second screen starts at x 640, so this drag begins 60 px into it.
    QTest::newRow("two screens: a region on the second")
        << QPoint(700, 100) << QPoint(900, 250) << QRect(700, 100, 200, 150) << QString() << int(twoScreens);
    // The drag runs left from 700 to 500 and is cut off at the border: columns 640 to 699 remain,
    // 60 px wide.
    QTest::newRow("two screens: a drag across stays on its first screen")
        << QPoint(700, 100) << QPoint(500, 250) << QRect(640, 100, 60, 150) << QString() << int(twoScreens);
    QTest::newRow("two screens at scale 2")
        << QPoint(700, 100) << QPoint(900, 250) << QRect(700, 100, 200, 150) << QStringLiteral("2") << int(twoScreens);
}

void TestScreenCapture::takesTheDraggedRegion()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, region);
    QFETCH(QString, scale);
    QFETCH(int, setup);

    if (setup & twoScreens) {
        // Set before the split is tried, so that cleanup also undoes one that failed halfway.
        m_twoScreens = true;
        QVERIFY(useTwoScreens(true));
    }
    // Taken before the picker starts, so variant 0 is expected even when the screen changes later:
    // what counts is the picture at the time of the call.
    const QImage expected = m_window->image().copy(region);
    QStringList arguments{QStringLiteral("-i")};
    if (!(setup & withSound))
        arguments << QStringLiteral("-x");
    arguments << outputPath();
    QStringList environment;
    if (!scale.isEmpty())
        environment << QStringLiteral("QT_SCALE_FACTOR=") + scale;
    startPicker(arguments, environment);
    QVERIFY(waitUntilReady());

    if (setup & screenChanges) {
        m_window->setVariant(1);
        // Paints at once, where setVariant alone would wait for the event loop.
        m_window->repaint();
        // The reply comes only after the server has handled what was sent before it on this
        // connection, so the repaint is through before the drag begins.
        free(xcb_get_input_focus_reply(X11Grabs::connection(), xcb_get_input_focus(X11Grabs::connection()), nullptr));
    }
    if (setup & clickFirst) {
        // A press and release at one spot outside the region. It must not end the picker, or the
        // drag below would find nothing to act on.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("60"),
                         QStringLiteral("click"), QStringLiteral("1")}));
    }
    QVERIFY(xdotool(dragScript(from, to)));

    QVERIFY(waitForExit());
    // Kept in a variable, because reading empties the buffer and the text is wanted as the failure
    // message.
    const QByteArray standardError = m_picker.readAllStandardError();
    QCOMPARE(m_picker.exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_picker.exitCode() == 0, standardError.constData());

    QImageReader reader(outputPath());
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved = reader.read().convertToFormat(QImage::Format_RGB32);
    const QString difference = TestImages::differenceAsDrawn(saved, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Only the finished file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("region.png")});
}

void TestScreenCapture::backsOutWithoutAFile_data()
{
    // Each row is the argument list of one xdotool call.
    QTest::addColumn<QStringList>("script");

    QTest::newRow("Escape") << QStringList{QStringLiteral("key"), QStringLiteral("Escape")};
    QTest::newRow("right click") << QStringList{QStringLiteral("mousemove"), QStringLiteral("200"),
                                                QStringLiteral("200"), QStringLiteral("click"), QStringLiteral("3")};
    // The button is released after Escape, so that no pressed button is carried into the next row.
    QTest::newRow("Escape while dragging")
        << QStringList{QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100"),
                       QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                       QStringLiteral("250"), QStringLiteral("200"), QStringLiteral("key"), QStringLiteral("Escape"),
                       QStringLiteral("mouseup"), QStringLiteral("1")};
    QTest::newRow("right click while dragging")
        << QStringList{QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100"),
                       QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                       QStringLiteral("250"), QStringLiteral("200"), QStringLiteral("click"), QStringLiteral("3"),
                       QStringLiteral("mouseup"), QStringLiteral("1")};
    // The click selects no region; the Escape after it ends the picker.
    QTest::newRow("a click without a drag, then Escape")
        << QStringList{QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300"),
                       QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("Escape")};
}

void TestScreenCapture::backsOutWithoutAFile()
{
    QFETCH(QStringList, script);

    startPicker({QStringLiteral("-i"), QStringLiteral("-x"), outputPath()});
    QVERIFY(waitUntilReady());
    QVERIFY(xdotool(script));

    QVERIFY(waitForExit());
    QCOMPARE(m_picker.exitStatus(), QProcess::NormalExit);
    // Backing out is no error, so nothing may be printed, and exit code 1 sets it apart from the 2
    // of a failure.
    QCOMPARE(m_picker.readAllStandardError(), QByteArray());
    QCOMPARE(m_picker.exitCode(), 1);
    // Hidden entries and folders are listed too, so a temporary file left behind would show.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestScreenCapture::waitsForInputHeldByAnotherProgram_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("letGo");
    QTest::addColumn<QString>("message");

    // The message stays empty because this row ends with Escape and not with an error.
    QTest::newRow("keyboard let go while the picker waits") << true << true << QString();
    QTest::newRow("keyboard held on") << true << false << QStringLiteral("Another program holds the keyboard");
    QTest::newRow("pointer held on") << false << false << QStringLiteral("Another program holds the pointer");
}

void TestScreenCapture::waitsForInputHeldByAnotherProgram()
{
    QFETCH(bool, keyboard);
    QFETCH(bool, letGo);
    QFETCH(QString, message);

    // Taken on the test's own connection before the picker starts, so that to the picker another
    // client holds the input.
    QCOMPARE(keyboard ? X11Grabs::grabKeyboard() : X11Grabs::grabPointer(), uint8_t(XCB_GRAB_STATUS_SUCCESS));
    startPicker({QStringLiteral("-i"), QStringLiteral("-x"), outputPath()});

    if (letGo) {
        // As when the keys of the shortcut that started the picker are let go
        // a moment after it shows: held on past its first tries, let go well
        // within the second it waits.
        QDeadlineTimer deadline(patienceMs);
        while (!pickerWindowShown() && !deadline.hasExpired())
            QTest::qWait(5);
        // Asked once more, since the loop may also have ended by running out of time.
        QVERIFY(pickerWindowShown());
        QTest::qWait(300);
        X11Grabs::ungrab();
        QVERIFY(waitUntilReady());
        // Reaches the picker only because it got the keyboard after all; its exit code 1 below
        // confirms that.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(waitForExit());
        QCOMPARE(m_picker.readAllStandardError(), QByteArray());
        QCOMPARE(m_picker.exitCode(), 1);
    } else {
        QVERIFY(waitForExit());
        // Released only after the picker has ended, because letting go earlier could still give it
        // the input it was waiting for.
        X11Grabs::ungrab();
        const QString standardError = QString::fromLocal8Bit(m_picker.readAllStandardError());
        QCOMPARE(m_picker.exitCode(), 2);
        QVERIFY2(standardError.contains(message), qPrintable(standardError));
    }
    QVERIFY(!QFile::exists(outputPath()));
}

void TestScreenCapture::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("message");

    // OUT and DIR stand in for real paths: the rows are built before init makes the folder, so
    // refusesToStart fills them in.
    const QString out = QStringLiteral("OUT");
    // Bare names, which startPicker removes from the environment.
    const QStringList noDisplay{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                QStringLiteral("XDG_SESSION_TYPE")};
    QTest::newRow("no arguments") << QStringList() << QStringList() << QStringLiteral("pass -i");
    QTest::newRow("no -i") << QStringList{out} << QStringList() << QStringLiteral("pass -i");
    QTest::newRow("no path") << QStringList{QStringLiteral("-i"), QStringLiteral("-x")} << QStringList()
                             << QStringLiteral("No output path given");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("-i"), QStringLiteral("-s"), out} << QStringList()
                                    << QStringLiteral("Unknown option \"-s\"");
    // The second path becomes region.png2 and so differs from the first.
    QTest::newRow("two paths") << QStringList{QStringLiteral("-i"), out, out + QStringLiteral("2")} << QStringList()
                               << QStringLiteral("Only one output path");
    QTest::newRow("empty path") << QStringList{QStringLiteral("-i"), QString()} << QStringList()
                                << QStringLiteral("output path is empty");
    // Names a subfolder that nothing creates.
    QTest::newRow("missing folder") << QStringList{QStringLiteral("-i"), QStringLiteral("DIR/missing/region.png")}
                                    << QStringList() << QStringLiteral("does not exist");
    QTest::newRow("path is a folder") << QStringList{QStringLiteral("-i"), QStringLiteral("DIR")} << QStringList()
                                      << QStringLiteral("is a folder");
    QTest::newRow("no display") << QStringList{QStringLiteral("-i"), out} << noDisplay
                                << QStringLiteral("No display");
    QTest::newRow("unreachable X display") << QStringList{QStringLiteral("-i"), out}
                                           << QStringList{QStringLiteral("DISPLAY=:9987")}
                                           << QStringLiteral("Cannot connect to the X display \":9987\"");
    // DISPLAY is not removed in this row, so the X display is still on offer while the picker is
    // expected to stop at the session bus.
    QTest::newRow("Wayland without a session bus")
        << QStringList{QStringLiteral("-i"), out}
        << QStringList{QStringLiteral("WAYLAND_DISPLAY=scrivo-test-wayland"),
                       QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/scrivo-test-bus")}
        << QStringLiteral("No session bus");
}

void TestScreenCapture::refusesToStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, message);

    // QFETCH made a local copy of the list, so the placeholders can be replaced in place.
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("OUT"), outputPath());
        argument.replace(QStringLiteral("DIR"), m_dir->path());
    }
    startPicker(arguments, environment);
    // No input is sent: the picker has to end by itself.
    QVERIFY(waitForExit());
    const QString standardError = QString::fromLocal8Bit(m_picker.readAllStandardError());
    QCOMPARE(m_picker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_picker.exitCode(), 2);
    QVERIFY2(standardError.contains(message), qPrintable(standardError));
    // Not even an empty output file may be left by a refused start.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// Supplies a main that sets up private HOME and XDG folders before the QApplication exists; the
// picker inherits them through the environment startPicker copies.
SCRIVO_TEST_MAIN(TestScreenCapture)
#include "tst_screencapture.moc"
