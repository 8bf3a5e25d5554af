// SCRIVO_TEST_NEEDS_DISPLAY
// The floating notice as a real window on the private X display, with a
// window manager that, like a desktop's, focuses windows when they appear.
#include "FloatingAlertController.h"
#include "MenuBar/DVAlertDisplayViewController.h"
#include "DesktopTools.h"
#include "TestEnvironment.h"
#include "TestImages.h"
#include "WindowManager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Counts the pointer motion that reaches any of our windows.
class MotionCounter : public QObject
{
public:
    int moves = 0;
    // Installed on the application, the filter sees events before their receivers do. Returning
    // false passes each one on, so counting changes nothing for the windows.
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // Qt delivers a mouse move to the QWindow first and then to widgets inside it. Only the
        // window's event is counted, so one motion is not counted again for the widgets.
        if (event->type() == QEvent::MouseMove && receiver->isWindowType())
            ++moves;
        return false;
    }
};

}

// The tests share one FloatingAlertController, so init dismisses the notice before each of them.
// Showing with true starts a countdown that hides the notice; showing with false leaves it up
// until it is dismissed or replaced. Tests that check the absence of a reaction use
// settleWithPointerMoveOver, which gives earlier events time to arrive.
class tst_FloatingAlertController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void showsKind_data();
    void showsKind();
    void noticeOrigin_data();
    void noticeOrigin();
    void showsLowInTheMiddleOfTheScreenUnderThePointer();
    void secondShowReplacesAndRestartsCountdown();
    void progressNoticeCancelsPendingHide();
    void dismissWithNothingShownDoesNothing();
    void neverTakesFocusNorClosesPopup();

private:
    // Moves the real pointer over target and waits until one of our windows
    // sees the move: every X event that came before it has then been handled.
    [[nodiscard]] bool settleWithPointerMoveOver(QWidget *target);

    // Started in initTestCase and stopped in cleanupTestCase, so a single window manager serves
    // all the tests here.
    WindowManager m_windowManager;
    // Counts the calls of settleWithPointerMoveOver; its parity chooses the side of the target's
    // centre the pointer goes to.
    int m_barrierStep = 0;
};

void tst_FloatingAlertController::initTestCase()
{
    // Focus, window properties and the pointer are checked with X tools, which tell nothing about
    // these windows on another platform plugin.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the private X display");
    QVERIFY2(m_windowManager.start(), "openbox manages the private display");
}

void tst_FloatingAlertController::cleanupTestCase()
{
    FloatingAlertController::shared().dismiss();
    m_windowManager.stop();
}

void tst_FloatingAlertController::init()
{
    // window() can be asked even when no notice was shown yet, so this also works before the first
    // test.
    FloatingAlertController::shared().dismiss();
    QTRY_VERIFY(!FloatingAlertController::shared().window()->isVisible());
}

bool tst_FloatingAlertController::settleWithPointerMoveOver(QWidget *target)
{
    // Whichever window gets the move (the popup grabs the pointer while open).
    MotionCounter counter;
    // The filter has to be in place before the pointer moves, or the motion could be handled
    // uncounted.
    qApp->installEventFilter(&counter);
    // X reports no motion when the pointer is sent to where it already is. Odd calls aim 5 pixels
    // right of the centre and even calls 5 pixels left, so repeating a target still moves it: on a
    // widget 300 wide, x is 155, then 145.
    const QPoint spot = target->mapToGlobal(QPoint(target->width() / 2 + (++m_barrierStep % 2 ? 5 : -5), target->height() / 2));
    DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(spot.x()), QString::number(spot.y())});
    // Runs the event loop until the motion arrives. After 20 seconds the result is false, and
    // callers treat that as a failure.
    const bool moved = QTest::qWaitFor([&] { return counter.moves > 0; }, 20000);
    qApp->removeEventFilter(&counter);
    return moved;
}

void tst_FloatingAlertController::showsKind_data()
{
    // Kind and format travel as plain integers and are turned back into enum values in showsKind.
    // A format of -1 marks a notice without a table format.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("imageDescription");

    const QString table = QStringLiteral(":/symbols/tablecells.png");
    const QString failure = QStringLiteral(":/images/capture_failed.png");
    const QString tick = QStringLiteral(":/images/tick_right.png");
    const QString magnifier = QStringLiteral(":/symbols/doc.text.magnifyingglass.png");
    const struct {
        TableCopyFormat::Case format;
        const char *title;
    } formats[] = {{TableCopyFormat::richTable, "Rich Table"}, {TableCopyFormat::html, "HTML"}, {TableCopyFormat::tsv, "TSV"},
                   {TableCopyFormat::csv, "CSV"},             {TableCopyFormat::markdown, "Markdown"}, {TableCopyFormat::json, "JSON"}};
    // One data row per copy format, with the format's title in both the row name and the expected
    // subtitle, such as "Table copied as CSV. Press Ctrl+V to paste."
    for (const auto &f : formats)
        QTest::addRow("table captured as %s", f.title)
            << int(CopyAlertNotifiaction::tableCaptureSuccess) << int(f.format) << "Table Captured"
            << QStringLiteral("Table copied as %1. Press Ctrl+V to paste.").arg(QLatin1String(f.title)) << table << "Table captured";

    QTest::newRow("text captured") << int(CopyAlertNotifiaction::captureSuccess) << -1 << "Text copied to Clipboard !"
                                   << "Press Ctrl+V to paste it anywhere." << ":/symbols/text.viewfinder.png" << "Text captured";
    // The line feed belongs to the expected subtitle. The picture has no description here, unlike
    // those of the captured and recognizing notices.
    QTest::newRow("no text") << int(CopyAlertNotifiaction::captureFailed) << -1 << "No text Detected !"
                             << "Please make sure that the text you've\nselected is detectable." << failure << "";
    QTest::newRow("no table") << int(CopyAlertNotifiaction::tableCaptureFailed) << -1 << "Table Capture Failed"
                              << "No table was detected in the selected area." << failure << "";
    QTest::newRow("copied from history") << int(CopyAlertNotifiaction::copied) << -1 << "Text copied from Clipboard !"
                                         << "Press Ctrl+V to paste it anywhere." << tick << "";
    QTest::newRow("deleted") << int(CopyAlertNotifiaction::delete_) << -1 << "Deleted !"
                             << "Your copied text has been removed from the history!" << failure << "";
    QTest::newRow("recognizing text") << int(CopyAlertNotifiaction::recognizingText) << -1 << "Recognizing text…"
                                      << "This may take a moment." << magnifier << "Recognizing text";
    QTest::newRow("recognizing table") << int(CopyAlertNotifiaction::recognizingTable) << -1 << "Recognizing table…"
                                       << "This may take a moment." << table << "Recognizing table";
    // Shares its picture and description with the notice for recognizing text, so only the heading
    // and subtitle tell the two apart.
    QTest::newRow("engine busy") << int(CopyAlertNotifiaction::visionBusy) << -1 << "Text Recognition Is Processing"
                                 << "Text recognition is already in progress. Please wait while we get things ready for you."
                                 << magnifier << "Recognizing text";
}

void tst_FloatingAlertController::showsKind()
{
    QFETCH(int, kind);
    QFETCH(int, format);
    QFETCH(QString, heading);
    QFETCH(QString, subtitle);
    QFETCH(QString, image);
    QFETCH(QString, imageDescription);

    // A negative format selects the plain constructor. Otherwise the notice is built from the
    // format alone, and the kind column, which is tableCaptureSuccess in those rows, is not used.
    const CopyAlertNotifiaction notice = format < 0
        ? CopyAlertNotifiaction(CopyAlertNotifiaction::Case(kind))
        : CopyAlertNotifiaction::makeTableCaptureSuccess(TableCopyFormat::Case(format));
    FloatingAlertController &controller = FloatingAlertController::shared();
    // Shown without a countdown, so the notice cannot hide itself while its parts are being
    // checked.
    controller.show(notice, false);

    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    QVERIFY(controller.currentType() == notice);
    DVAlertDisplayViewController *view = controller.alertController();
    QCOMPARE(view->heading()->text(), heading);
    QCOMPARE(view->subTitle()->text(), subtitle);
    QCOMPARE(view->heading()->textFormat(), Qt::PlainText);
    QCOMPARE(view->subTitle()->textFormat(), Qt::PlainText);
    const QImage expected(image);
    // A picture that fails to load gives a null image. Testing for that first names the missing
    // resource instead of reporting a drawing difference.
    QVERIFY2(!expected.isNull(), qPrintable(image));
    // The helper returns a description of the difference, and an empty string means the pictures
    // match.
    const QString difference = TestImages::differenceAsDrawn(view->imageView()->pixmap().toImage(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(view->imageView()->accessibleDescription(), imageDescription);
    // The size is fixed, so the longest subtitle must not make the window grow.
    QCOMPARE(controller.window()->size(), FloatingAlertController::noticeSize);
}

void tst_FloatingAlertController::noticeOrigin_data()
{
    QTest::addColumn<QRect>("visibleFrame");
    QTest::addColumn<QPoint>("origin");

    // These rows agree with a notice 200 wide, centred across, whose top edge lies 250 below the
    // middle of the frame: x = (1280 - 200) / 2 = 540 and y = 512 + 250 = 762.
    QTest::newRow("whole screen") << QRect(0, 0, 1280, 1024) << QPoint(540, 762);
    // The frame's own offset counts: its middle is at 32 + 524 = 556, so y is 556 + 250 = 806.
    QTest::newRow("below a top panel") << QRect(0, 32, 1920, 1048) << QPoint(860, 806);
    // Here x is 1280 + (1920 - 200) / 2 = 2140; leaving out the left edge would put the notice on
    // the neighbouring screen.
    QTest::newRow("screen right of another") << QRect(1280, 0, 1920, 1080) << QPoint(2140, 790);
    // Negative coordinates follow the same sum: -900 + 450 + 250 = -200.
    QTest::newRow("screen above another") << QRect(0, -900, 1600, 900) << QPoint(700, -200);
    // The middle plus 250 would be y = 500, just past the bottom edge. The notice is moved up to
    // 450, which leaves 50 for its height.
    QTest::newRow("short screen keeps the notice inside") << QRect(0, 0, 1024, 500) << QPoint(412, 450);
    // Centring a 200 wide notice in a frame 150 wide would start at x = 75, outside it. When the
    // notice does not fit, the frame's top left corner wins, so its beginning stays visible.
    QTest::newRow("notice larger than the screen") << QRect(100, 50, 150, 40) << QPoint(100, 50);
}

void tst_FloatingAlertController::noticeOrigin()
{
    QFETCH(QRect, visibleFrame);
    QFETCH(QPoint, origin);
    QCOMPARE(FloatingAlertController::noticeOrigin(visibleFrame), origin);
}

void tst_FloatingAlertController::showsLowInTheMiddleOfTheScreenUnderThePointer()
{
    QCOMPARE(DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("40")}), QString());
    // The pointer is moved by another process, so its position is polled until Qt reports it. The
    // screen looked up next depends on it.
    QTRY_COMPARE(QCursor::pos(), QPoint(40, 40));
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    QVERIFY(screen);

    FloatingAlertController &controller = FloatingAlertController::shared();
    controller.show(CopyAlertNotifiaction::copied, true);
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    const QRect expected(FloatingAlertController::noticeOrigin(screen->availableGeometry()), FloatingAlertController::noticeSize);
    // The window manager may place the window a little after it is exposed, hence the retries.
    // Comparing the frame geometry with the bare notice size also proves that no title bar or
    // border was added.
    QTRY_COMPARE(controller.window()->frameGeometry(), expected);
    QVERIFY(screen->availableGeometry().contains(controller.window()->frameGeometry()));
}

void tst_FloatingAlertController::secondShowReplacesAndRestartsCountdown()
{
    FloatingAlertController &controller = FloatingAlertController::shared();
    controller.show(CopyAlertNotifiaction::copied, true);
    // A QPointer turns null if the controller deletes the timer, so it can still be examined after
    // the second show without touching freed memory.
    QPointer<const QTimer> first = controller.dismissWorkItem();
    QVERIFY(first && first->isActive());
    QCOMPARE(first->interval(), FloatingAlertController::autoDismissMilliseconds);
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));

    controller.show(CopyAlertNotifiaction::delete_, true);
    const QTimer *second = controller.dismissWorkItem();
    // If the first timer was deleted, first.data() is null and the comparison still holds, even if
    // the new timer happens to get the old address.
    QVERIFY(second && second != first.data());
    QVERIFY(second->isActive());
    QCOMPARE(second->interval(), FloatingAlertController::autoDismissMilliseconds);
    // Either outcome will do: the first timer was deleted, or it exists but has stopped. If it
    // were still running, it would hide the second notice too early.
    QVERIFY2(!first || !first->isActive(), "the first countdown was cancelled");
    QCOMPARE(controller.alertController()->heading()->text(), QStringLiteral("Deleted !"));
    QVERIFY(controller.currentType() == CopyAlertNotifiaction(CopyAlertNotifiaction::delete_));

    // The notice hides itself, and a later busy check then sees no notice.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.window()->isVisible(), 20000);
    // Hiding through the countdown has to clear the notice type and the timer as well, leaving the
    // same state as a call to dismiss.
    QVERIFY(!controller.currentType());
    QVERIFY(!controller.dismissWorkItem());
}

void tst_FloatingAlertController::progressNoticeCancelsPendingHide()
{
    FloatingAlertController &controller = FloatingAlertController::shared();
    controller.show(CopyAlertNotifiaction::captureSuccess, true);
    QPointer<const QTimer> outcome = controller.dismissWorkItem();
    QVERIFY(outcome);

    // A progress notice has no countdown of its own. Were the earlier one left running, it would
    // hide this notice in the middle of the recognition.
    controller.show(CopyAlertNotifiaction::recognizingTable, false);
    QVERIFY(!controller.dismissWorkItem());
    QVERIFY2(!outcome || !outcome->isActive(), "the outcome notice's countdown was cancelled");
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    QVERIFY(controller.currentType() == CopyAlertNotifiaction(CopyAlertNotifiaction::recognizingTable));

    controller.dismiss();
    // Checked without waiting: dismiss has to hide the window and forget the type before it
    // returns.
    QVERIFY(!controller.window()->isVisible());
    QVERIFY(!controller.currentType());
}

void tst_FloatingAlertController::dismissWithNothingShownDoesNothing()
{
    FloatingAlertController &controller = FloatingAlertController::shared();
    // The first call already finds nothing shown, because init has dismissed the notice, and the
    // second repeats that state.
    controller.dismiss();
    controller.dismiss();
    QVERIFY(!controller.window()->isVisible());
    QVERIFY(!controller.currentType());
    QVERIFY(!controller.dismissWorkItem());

    // Still usable afterwards.
    controller.show(CopyAlertNotifiaction::visionBusy, true);
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    QVERIFY(controller.dismissWorkItem());
}

void tst_FloatingAlertController::neverTakesFocusNorClosesPopup()
{
    // Stands in for the application the user is about to paste into.
    QWidget editor;
    editor.setWindowTitle(QStringLiteral("editor"));
    auto *field = new QLineEdit(&editor);
    field->resize(280, 30);
    editor.setGeometry(80, 80, 300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    field->setFocus();
    // xdotool prints the focused X window as a decimal number, so the editor's window id is kept
    // as text in the same form.
    const QString editorWindow = QString::number(editor.winId());
    // This is the starting point for the later comparisons: the X server itself has to name the
    // editor as focused before a notice appears.
    QTRY_COMPARE(DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}), editorWindow);

    FloatingAlertController &controller = FloatingAlertController::shared();
    // The same window is used for the notices that follow, so one pointer serves the whole test.
    QWidget *notice = controller.window();
    // Records even a brief loss of focus, which the checks made after each notice would miss if
    // the focus had already returned.
    bool noticeFocused = false;
    auto watch = connect(qApp, &QGuiApplication::focusWindowChanged, this, [&](QWindow *window) {
        // The signal passes null when no window of the application has the focus. The handle is
        // looked up at each signal, since the native window may not exist before the first show.
        if (window && window == notice->windowHandle())
            noticeFocused = true;
    });

    // A notice over a focused window leaves the keyboard where it is.
    controller.show(CopyAlertNotifiaction::captureSuccess, false);
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    // What the desktop is told: a notification that takes no input.
    const QString properties = DesktopTools::output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(notice->winId()),
                                                                 QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("WM_HINTS")});
    QVERIFY2(properties.contains(QLatin1String("= _NET_WM_WINDOW_TYPE_NOTIFICATION")), qPrintable(properties));
    QVERIFY2(properties.contains(QLatin1String("accepts input or input focus: False")), qPrintable(properties));
    // A focus change caused by the notice would reach the application as an event. Waiting for a
    // later pointer motion ensures it has been handled, so the checks below do not pass merely by
    // being early.
    QVERIFY(settleWithPointerMoveOver(&editor));
    QVERIFY(editor.isActiveWindow());
    QVERIFY(!notice->isActiveWindow());
    // Asks the X server as well, since the application's own idea of the active window could
    // differ from it.
    QCOMPARE(DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}), editorWindow);

    // An open popup stays open while a notice appears, and again when it is replaced.
    controller.dismiss();
    QWidget popup(nullptr, Qt::Popup);
    // Placed inside the editor's area: 20 + 220 stays within its width of 300 and 60 + 120 within
    // its height of 200.
    popup.setGeometry(editor.geometry().left() + 20, editor.geometry().top() + 60, 220, 120);
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    for (CopyAlertNotifiaction kind : {CopyAlertNotifiaction(CopyAlertNotifiaction::recognizingText),
                                       CopyAlertNotifiaction::makeTableCaptureSuccess(TableCopyFormat::csv)}) {
        controller.show(kind, true);
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        // The popup would be closed by an event that arrives after the notice is shown, so its
        // visibility is checked only once the pointer motion has come through.
        QVERIFY(settleWithPointerMoveOver(&popup));
        QVERIFY2(popup.isVisible(), "the popup was closed by the notice");
        // Being visible is not enough: Qt must also still treat it as the open popup, the one that
        // receives the input.
        QCOMPARE(QApplication::activePopupWidget(), &popup);
        QVERIFY(!notice->isActiveWindow());
    }
    // A Qt popup on X grabs input without taking the X focus, so the server has to name the editor
    // still.
    QCOMPARE(DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}), editorWindow);
    QVERIFY2(!noticeFocused, "the notice took the keyboard focus");
    // The handler refers to local variables of this test, so it is disconnected before they go out
    // of scope.
    disconnect(watch);
    popup.close();
}

SCRIVO_TEST_MAIN(tst_FloatingAlertController)
#include "tst_FloatingAlertController.moc"
