// SCRIVO_TEST_NEEDS_DISPLAY
// The recovery alerts run for real and are answered through their buttons;
// the diagnostics are read back from the clipboard by another process.
#include "BuildConfig.h"
#include "Capture/TextRecognitionRecoveryController.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

using Failure = std::function<void()>;
// Lets a std::function<void()> be a column of the QTest data tables, so a row can carry the very
// call that raises its failure.
Q_DECLARE_METATYPE(Failure)

namespace {

// What an alert looked like at the moment it was shown, copied by value so the tests can still
// check it after the box has closed. title holds the message box's main text and text its
// informative text; the window title is not recorded.
struct SeenAlert {
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers every alert that appears by clicking the button that respond names,
// once the alert runs its modal loop. respond may raise further failures while
// its alert is up.
class AlertDriver : public QObject
{
public:
    // Called from inside the alert's modal loop with the recorded copy, and returns the label of
    // the button to click. The default dismisses each alert.
    std::function<QString(const SeenAlert &)> respond = [](const SeenAlert &) { return QStringLiteral("Not Now"); };
    // In order of appearance. An alert raised on top of another comes after it.
    QList<SeenAlert> seen;
    // Labels that respond asked for but the box did not offer. The tests expect this list to be
    // empty, since such an alert was closed in another way than the test meant.
    QStringList missingButtons;

    // Filtering on the application object catches boxes the controller creates itself, to which
    // the tests have no pointer. The QApplication must already exist, and the driver must be in
    // place before a failure is raised, or nobody answers the alert.
    AlertDriver() { qApp->installEventFilter(this); }
    ~AlertDriver() override { qApp->removeEventFilter(this); }

    // Records a message box on its Show event and schedules the answer. It only watches: each path
    // returns false, so the event still reaches the box.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(object);
        if (!box || event->type() != QEvent::Show)
            return false;
        SeenAlert alert{box->text(), box->informativeText(), {}, {}, {}, box->icon()};
        for (QAbstractButton *button : box->buttons())
            alert.buttons.append(button->text());
        // The box may have no default button; the label then stays empty, and the same goes for
        // the escape button.
        if (box->defaultButton())
            alert.defaultButton = box->defaultButton()->text();
        if (box->escapeButton())
            alert.escapeButton = box->escapeButton()->text();
        // Recorded before the answer is scheduled, so when respond runs its own alert is already
        // counted, and anything beyond that size is an alert raised on top.
        seen.append(alert);
        // respond may run further modal loops before it returns, and the box could be gone by
        // then. The guarded pointer turns null in that case.
        QPointer<QMessageBox> target(box);
        // Show is delivered before the box's modal loop starts, so a click made right here would
        // come too early. A zero timer fires once that loop runs. With the box as context, the
        // call is dropped if the box is destroyed first.
        QTimer::singleShot(0, box, [this, target, alert] {
            const QString label = respond(alert);
            if (!target)
                return;
            // The label must match the button text exactly, including any mnemonic ampersand.
            for (QAbstractButton *button : target->buttons()) {
                if (button->text() == label) {
                    button->click();
                    return;
                }
            }
            // Note the miss and close the alert through its escape button. Otherwise the modal
            // loop would go on and the test would hang instead of failing.
            missingButtons.append(label);
            target->escapeButton()->click();
        });
        return false;
    }

    QStringList titles() const
    {
        QStringList result;
        for (const SeenAlert &alert : seen)
            result.append(alert.title);
        return result;
    }
};

// One shared instance serves the whole run, so its episode flag and quit handler carry over from
// test to test; init() resets the flag.
TextRecognitionRecoveryController &controller()
{
    return TextRecognitionRecoveryController::shared();
}

const QString freshStart = QStringLiteral("Text Recognition Needs a Fresh Start");
const QString screenCaptureFailed = QStringLiteral("Screen Capture Failed");
const QString permissionRequired = QStringLiteral("Screen Capture Access Required");
const QString textDomain = QStringLiteral("Scrivo.DVRecognizeText.TextRecognitionError");

// The full text expected in the fresh-start alert. The domain fills %1 and the code %2, so
// org.freedesktop.DBus.Error with 42 ends in "Error code: org.freedesktop.DBus.Error (42)".
QString freshStartText(const QString &domain, qint64 code)
{
    return QStringLiteral("The text recognition engine is taking longer than expected to complete text recognition. "
                          "Quitting and reopening Scrivo will refresh the recognition session so you can try again.\n\n"
                          "Error code: %1 (%2)")
        .arg(domain)
        .arg(code);
}

// The same ending as freshStartText, with another message before it: an invalid image ends in
// "Error code: Scrivo.DVRecognizeText.TextRecognitionError (6)".
QString screenCaptureText(const QString &domain, qint64 code)
{
    return QStringLiteral("Scrivo could not obtain a valid screenshot. Please try again.\n\nError code: %1 (%2)").arg(domain).arg(code);
}

// A capture error wrapped in a text recognition error. The alert is expected to show the outer
// domain with code 0, not the termination status 2; the standard error text turns up only in the
// copied description.
TextRecognitionError screenshotFailure()
{
    DVCaptureScreenshot::Diagnostics diagnostics;
    diagnostics.terminationStatus = 2;
    diagnostics.standardError = QStringLiteral("cannot open display");
    return TextRecognitionError::makeScreenshotFailed(DVCaptureScreenshot::CaptureError::makeProcessFailed(diagnostics));
}

// The engine's own domain and code 3 must not surface: the alert shows the text recognition domain
// with code 1. Only the engine's message is expected in the diagnostics.
TextRecognitionError recognitionFailure()
{
    return TextRecognitionError::makeVisionFailed(RecognitionStage::accurate,
                                                  {QStringLiteral("Tesseract"), 3, QStringLiteral("The engine did not start.")});
}

// Carries two engine errors, the accurate pass first and the fast pass second. The messages differ
// so that copyDiagnostics can tell which one is reported: it expects "fast failed".
TableCaptureError tableFailure()
{
    return TableCaptureError::makeRecognitionFailed({QStringLiteral("Tesseract"), 1, QStringLiteral("accurate failed")},
                                                    {QStringLiteral("Tesseract"), 2, QStringLiteral("fast failed")});
}

// The distribution's own name for itself.
QString osReleasePrettyName()
{
    QFile file(QStringLiteral("/etc/os-release"));
    // An unreadable file gives an empty name, which copyDiagnostics rejects before it compares
    // anything.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Multiline mode lets ^ and $ match at each line of the file, not just at its ends. The quotes
    // are optional, so both PRETTY_NAME="Name" and PRETTY_NAME=Name yield Name.
    const QRegularExpression line(QStringLiteral("^PRETTY_NAME=\"?([^\"]*)\"?$"), QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(file.readAll())).captured(1);
}

}

class tst_TextRecognitionRecoveryController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and also before each data row, so no row inherits the episode
    // of the one before.
    void init();

    void alertForFailure_data();
    void alertForFailure();
    void episodes_data();
    void episodes();
    void guardedAlertsNeverStack();
    void quitScrivoEndsTheApplication();
    void notNowChangesNothing();
    void copyDiagnostics_data();
    void copyDiagnostics();

private:
    // No value means the clipboard could not be read, which is kept apart from a clipboard that
    // holds empty text.
    std::optional<QString> clipboardFromAnotherProcess();

    // Times the controller asked to quit. The handler only counts, so the test process lives on to
    // check it.
    int m_quits = 0;
};

void tst_TextRecognitionRecoveryController::initTestCase()
{
    // The clipboard is read back with xclip, an X11 client, so another platform plugin would make
    // those checks meaningless.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on the private X display");
    controller().setQuitHandler([this] { ++m_quits; });
}

void tst_TextRecognitionRecoveryController::init()
{
    // A flag left set by an earlier test would suppress the fresh-start alert the next one waits
    // for.
    controller().setHasPresentedRecognitionFailureInCurrentEpisode(false);
    // copyDiagnostics changes this application-wide name, so it is put back here.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.halvern.scrivo"));
    m_quits = 0;
}

std::optional<QString> tst_TextRecognitionRecoveryController::clipboardFromAnotherProcess()
{
    // Our process serves the clipboard, so the event loop must run meanwhile.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    if (!xclip.waitForStarted(10000))
        return std::nullopt;
    // A blocking wait for the process would stop us from handing over the text xclip is asking
    // for, and both sides would wait until the timeout.
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 20000))
        return std::nullopt;
    // A failed xclip becomes no value rather than its empty output, so it cannot pass for an empty
    // clipboard.
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

void tst_TextRecognitionRecoveryController::alertForFailure_data()
{
    // An empty title marks a failure that must show no alert; text and buttons are then not
    // compared.
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");

    // The order counts: alertForFailure compares the whole list and expects the first button to be
    // the default one.
    const QStringList freshButtons{"Quit Scrivo", "Not Now", "Copy Diagnostics"};
    const QStringList screenButtons{"Not Now", "Copy Diagnostics"};
    const QString permissionText = QStringLiteral(
        "Scrivo cannot read the screen in this session. Screen capture needs an X11 session, or on Wayland the desktop's "
        "screenshot portal (xdg-desktop-portal with the portal for your desktop). Sign in to an X11 session or install "
        "the screenshot portal, then try capturing text again.");
    // Copies the error into a closure and keeps its static type, so each row goes through the
    // overload of handle() that fits its error. Nothing is raised until the test function calls
    // the closure, by which time its AlertDriver is installed.
    auto handle = [](auto error) { return Failure([error] { controller().handle(error); }); };

    QTest::newRow("screenshot failed") << handle(screenshotFailure()) << screenCaptureFailed << screenCaptureText(textDomain, 0)
                                       << screenButtons;
    QTest::newRow("invalid image") << handle(TextRecognitionError(TextRecognitionError::invalidImage)) << screenCaptureFailed
                                   << screenCaptureText(textDomain, 6) << screenButtons;
    QTest::newRow("recognition failed") << handle(recognitionFailure()) << freshStart << freshStartText(textDomain, 1)
                                        << freshButtons;
    QTest::newRow("permission denied") << handle(TextRecognitionError(TextRecognitionError::permissionDenied))
                                       << permissionRequired << permissionText << QStringList{"Not Now"};
    QTest::newRow("engine busy") << handle(TextRecognitionError::makeEngineBusy(RecognitionStage::fast)) << QString()
                                 << QString() << QStringList();
    QTest::newRow("cancelled") << handle(TextRecognitionError(TextRecognitionError::cancelled)) << QString() << QString()
                               << QStringList();
    QTest::newRow("permission prompt presented") << handle(TextRecognitionError(TextRecognitionError::permissionPromptPresented))
                                                 << QString() << QString() << QStringList();
    QTest::newRow("table recognition failed") << handle(tableFailure()) << freshStart
                                              << freshStartText(QStringLiteral("Scrivo.TableCaptureService.CaptureError"), 0)
                                              << freshButtons;
    QTest::newRow("table engine not installed") << handle(TableCaptureError(TableCaptureError::unsupportedOperatingSystem))
                                                << freshStart
                                                << freshStartText(QStringLiteral("Scrivo.TableCaptureService.CaptureError"), 1)
                                                << freshButtons;
    // Handed over directly, a capture error shows its own domain. Wrapped in a text recognition
    // error, as in the first row, it shows the outer one.
    QTest::newRow("screenshot tool did not start")
        << handle(DVCaptureScreenshot::CaptureError::makeLaunchFailed(QStringLiteral("No such file or directory")))
        << screenCaptureFailed << screenCaptureText(QStringLiteral("Scrivo.DVCaptureScreenshot.CaptureError"), 0) << screenButtons;
    QTest::newRow("screenshot without access") << handle(DVCaptureScreenshot::CaptureError(DVCaptureScreenshot::CaptureError::permissionDenied))
                                               << permissionRequired << permissionText << QStringList{"Not Now"};
    // An error of no known type is treated like a recognition failure and keeps its own domain and
    // code.
    QTest::newRow("error of another kind") << handle(ScrivoError{QStringLiteral("org.freedesktop.DBus.Error"), 42, QStringLiteral("No reply")})
                                           << freshStart << freshStartText(QStringLiteral("org.freedesktop.DBus.Error"), 42)
                                           << freshButtons;
}

void tst_TextRecognitionRecoveryController::alertForFailure()
{
    QFETCH(Failure, failure);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);

    AlertDriver driver;
    // Returns only after the alert has been answered and closed, so the results can be checked
    // straight away.
    failure();

    if (title.isEmpty()) {
        QCOMPARE(driver.seen.size(), 0);
    } else {
        QCOMPARE(driver.seen.size(), 1);
        const SeenAlert &alert = driver.seen.first();
        QCOMPARE(alert.title, title);
        QCOMPARE(alert.text, text);
        QCOMPARE(alert.buttons, buttons);
        // That is "Quit Scrivo" on the fresh-start alert and "Not Now" on the other two.
        QCOMPARE(alert.defaultButton, buttons.first());
        QCOMPARE(alert.escapeButton, QStringLiteral("Not Now"));
        QCOMPARE(alert.icon, QMessageBox::Warning);
    }
    QVERIFY(driver.missingButtons.isEmpty());
    QVERIFY(!controller().isPresentingAlert());
    // Only the fresh-start alert spends the episode; after a screenshot, permission or ignored
    // failure the flag must still be false.
    QCOMPARE(controller().hasPresentedRecognitionFailureInCurrentEpisode(), title == freshStart);
    QCOMPARE(m_quits, 0);
}

void tst_TextRecognitionRecoveryController::episodes_data()
{
    // Each step is a failure handed over, or "success" (a capture that ends
    // the episode); expected holds the alert each failure shows, "-" for none.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    const QString none = QStringLiteral("-");
    QTest::newRow("second recognition failure of an episode") << QStringList{"recognition", "recognition"}
                                                              << QStringList{freshStart, none};
    QTest::newRow("a success starts a new episode") << QStringList{"recognition", "success", "recognition"}
                                                    << QStringList{freshStart, freshStart};
    QTest::newRow("screenshot failure ignores the episode") << QStringList{"recognition", "screenshot", "screenshot"}
                                                            << QStringList{freshStart, screenCaptureFailed, screenCaptureFailed};
    QTest::newRow("screenshot failure starts no episode") << QStringList{"screenshot", "recognition"}
                                                          << QStringList{screenCaptureFailed, freshStart};
    QTest::newRow("permission alert every time") << QStringList{"recognition", "permission", "permission"}
                                                 << QStringList{freshStart, permissionRequired, permissionRequired};
    // A success adds no entry, so five steps give four results: the table failure shows the alert,
    // the next two are silent, and the table failure after the success shows it again.
    QTest::newRow("table failures share the episode") << QStringList{"table", "recognition", "other", "success", "table"}
                                                      << QStringList{freshStart, none, none, freshStart};
    QTest::newRow("ignored failures start no episode") << QStringList{"busy", "cancelled", "recognition"}
                                                       << QStringList{none, none, freshStart};
}

void tst_TextRecognitionRecoveryController::episodes()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    AlertDriver driver;
    QStringList shown;
    for (const QString &step : steps) {
        const qsizetype before = driver.seen.size();
        if (step == QLatin1String("success")) {
            // Clearing the flag is all a successful capture amounts to here.
            controller().setHasPresentedRecognitionFailureInCurrentEpisode(false);
            continue;
        }
        if (step == QLatin1String("recognition"))
            controller().handle(recognitionFailure());
        else if (step == QLatin1String("screenshot"))
            controller().handle(screenshotFailure());
        else if (step == QLatin1String("permission"))
            controller().handle(TextRecognitionError(TextRecognitionError::permissionDenied));
        else if (step == QLatin1String("table"))
            controller().handle(tableFailure());
        else if (step == QLatin1String("other"))
            controller().handle(ScrivoError{QStringLiteral("org.example"), 7, QStringLiteral("other")});
        else if (step == QLatin1String("busy"))
            controller().handle(TextRecognitionError::makeEngineBusy(RecognitionStage::accurate));
        else if (step == QLatin1String("cancelled"))
            controller().handle(TextRecognitionError(TextRecognitionError::cancelled));
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        // With at most one new alert per step, the last one seen is the one this step raised.
        QVERIFY(driver.seen.size() - before <= 1);
        shown.append(driver.seen.size() > before ? driver.seen.last().title : QStringLiteral("-"));
    }
    QCOMPARE(shown, expected);
}

// Raises failures from within respond, while an alert is still in its modal loop, so handle() is
// entered again before its outer call has returned.
void tst_TextRecognitionRecoveryController::guardedAlertsNeverStack()
{
    AlertDriver driver;
    QStringList whileUp;
    bool guardedWhileFreshStartUp = false;
    driver.respond = [&](const SeenAlert &alert) {
        // The permission alert raised below comes back through this same function. It skips this
        // branch and is just dismissed, which ends the recursion.
        if (alert.title == freshStart || alert.title == screenCaptureFailed) {
            const qsizetype before = driver.seen.size();
            // This failure and the recognition one after it must be dropped without an alert,
            // because a guarded alert is already up.
            controller().handle(screenshotFailure());
            controller().handle(recognitionFailure());
            // Only the permission alert may come on top.
            controller().handle(TextRecognitionError(TextRecognitionError::permissionDenied));
            // Writes each alert that came on top as "outer > inner".
            for (qsizetype i = before; i < driver.seen.size(); ++i)
                whileUp.append(alert.title + QStringLiteral(" > ") + driver.seen[i].title);
            // Read after the permission alert on top has closed: closing that one must not clear
            // the mark of the alert still open beneath it.
            if (alert.title == freshStart)
                guardedWhileFreshStartUp = controller().isPresentingAlert();
        }
        return QStringLiteral("Not Now");
    };

    controller().handle(recognitionFailure());
    QVERIFY(guardedWhileFreshStartUp);
    QCOMPARE(whileUp, QStringList{freshStart + " > " + permissionRequired});
    // The next comparison is to cover the screenshot alert alone.
    whileUp.clear();

    // Once it is closed the screenshot alert shows again; the fresh-start one
    // stays spent for this episode.
    controller().handle(screenshotFailure());
    QCOMPARE(whileUp, QStringList{screenCaptureFailed + " > " + permissionRequired});
    QCOMPARE(driver.titles(), (QStringList{freshStart, permissionRequired, screenCaptureFailed, permissionRequired}));
    QVERIFY(!controller().isPresentingAlert());

    // A recognition failure held back by an open screenshot alert did not
    // spend the episode.
    controller().setHasPresentedRecognitionFailureInCurrentEpisode(false);
    driver.seen.clear();
    driver.respond = [&](const SeenAlert &) {
        controller().handle(recognitionFailure());
        return QStringLiteral("Not Now");
    };
    controller().handle(screenshotFailure());
    QCOMPARE(driver.titles(), QStringList{screenCaptureFailed});
    // The flag may be set only when the alert is really shown, not when a failure merely arrives.
    QVERIFY(!controller().hasPresentedRecognitionFailureInCurrentEpisode());
    // Back to plain dismissal, or the next alert would raise another recognition failure from
    // inside itself.
    driver.respond = [](const SeenAlert &) { return QStringLiteral("Not Now"); };
    controller().handle(recognitionFailure());
    QCOMPARE(driver.titles(), (QStringList{screenCaptureFailed, freshStart}));
}

void tst_TextRecognitionRecoveryController::quitScrivoEndsTheApplication()
{
    AlertDriver driver;
    driver.respond = [](const SeenAlert &) { return QStringLiteral("Quit Scrivo"); };
    // A known text on the clipboard shows up any write that quitting should not make.
    QVERIFY(Pasteboard::general().setString(QStringLiteral("kept")));

    controller().handle(recognitionFailure());

    QCOMPARE(driver.seen.size(), 1);
    QVERIFY(driver.missingButtons.isEmpty());
    // The handler must run exactly once for one click.
    QCOMPARE(m_quits, 1);
    QCOMPARE(clipboardFromAnotherProcess(), std::optional<QString>(QStringLiteral("kept")));
}

void tst_TextRecognitionRecoveryController::notNowChangesNothing()
{
    AlertDriver driver;
    QVERIFY(Pasteboard::general().setString(QStringLiteral("kept")));

    controller().handle(recognitionFailure());
    controller().handle(screenshotFailure());
    controller().handle(TextRecognitionError(TextRecognitionError::permissionDenied));

    // The three failures are handled one after another, each alert closed before the next, so none
    // is held back. notNowChangesNothing then needs the quit count and the clipboard to be as they
    // were.
    QCOMPARE(driver.seen.size(), 3);
    QVERIFY(driver.missingButtons.isEmpty());
    QCOMPARE(m_quits, 0);
    QCOMPARE(clipboardFromAnotherProcess(), std::optional<QString>(QStringLiteral("kept")));
}

// The last three columns are whole lines of the copied report, which differ by failure;
// copyDiagnostics builds the lines before them itself.
void tst_TextRecognitionRecoveryController::copyDiagnostics_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("applicationId");
    QTest::addColumn<QString>("domainLine");
    QTest::addColumn<QString>("codeLine");
    QTest::addColumn<QString>("descriptionLine");

    QTest::newRow("from the fresh-start alert")
        << Failure([] { controller().handle(recognitionFailure()); }) << "com.halvern.scrivo"
        << "Error domain: Scrivo.DVRecognizeText.TextRecognitionError" << "Error code: 1"
        << "Description: The engine did not start.";
    QTest::newRow("from the screenshot alert, no application id")
        << Failure([] { controller().handle(screenshotFailure()); }) << ""
        << "Error domain: Scrivo.DVRecognizeText.TextRecognitionError" << "Error code: 0"
        << "Description: The screenshot service failed (cannot open display).";
    QTest::newRow("from a table failure")
        << Failure([] { controller().handle(tableFailure()); }) << "com.halvern.scrivo"
        << "Error domain: Scrivo.TableCaptureService.CaptureError" << "Error code: 0" << "Description: fast failed";
}

void tst_TextRecognitionRecoveryController::copyDiagnostics()
{
    QFETCH(Failure, failure);
    QFETCH(QString, applicationId);
    QFETCH(QString, domainLine);
    QFETCH(QString, codeLine);
    QFETCH(QString, descriptionLine);

    // Set before the failure is raised, so the report picks it up. An empty id is expected to come
    // out as "App: Unknown".
    QGuiApplication::setDesktopFileName(applicationId);
    // Overwrites what an earlier row copied, so a copy that never happens cannot pass on old text.
    QVERIFY(Pasteboard::general().setString(QStringLiteral("before")));
    AlertDriver driver;
    driver.respond = [](const SeenAlert &) { return QStringLiteral("Copy Diagnostics"); };

    failure();

    QCOMPARE(driver.seen.size(), 1);
    QVERIFY(driver.missingButtons.isEmpty());
    const QString os = osReleasePrettyName();
    QVERIFY2(!os.isEmpty(), "/etc/os-release names the distribution");
    // The order is part of the check. The version and build lines both carry BuildConfig::version.
    const QStringList lines{
        QStringLiteral("App: ") + (applicationId.isEmpty() ? QStringLiteral("Unknown") : applicationId),
        QStringLiteral("Version: ") + QLatin1String(BuildConfig::version),
        QStringLiteral("Build: ") + QLatin1String(BuildConfig::version),
        QStringLiteral("OS: ") + os,
        domainLine,
        codeLine,
        descriptionLine,
    };
    // The whole text is compared, so an extra line or a trailing newline fails as well.
    QCOMPARE(clipboardFromAnotherProcess(), std::optional<QString>(lines.join(QLatin1Char('\n'))));
    QCOMPARE(m_quits, 0);
}

SCRIVO_TEST_MAIN(tst_TextRecognitionRecoveryController)
#include "tst_TextRecognitionRecoveryController.moc"
