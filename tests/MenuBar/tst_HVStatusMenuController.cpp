// SCRIVO_TEST_NEEDS_DISPLAY: notices are real windows, the clipboard is read back by xclip.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "Capture/TextRecognitionRecoveryController.h"
#include "FloatingAlertController.h"
#include "History/SBMItem.h"
#include "MenuBar/DVAlertDisplayViewController.h"
#include "MenuBar/HVStatusMenuController.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Settings/TranslationService.h"

#include "StdoutCapture.h"
#include "AppTestTools.h"
#include "DesktopTools.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using AppTestTools::drainMainQueue;
using AppTestTools::noticeOnScreen;

namespace {

using Kind = CopyAlertNotifiaction::Case;

// Expected texts come from the same function that DVAlertDisplayViewController offers for its
// headings, so a change of wording there needs no change in the rows below.
QString heading(Kind kind)
{
    return DVAlertDisplayViewController::headingText(kind);
}

// Matches on the object name and skips hidden windows, so a translation window that has been
// closed no longer counts.
QList<QWidget *> translationWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QLatin1String("TranslateWindowController"))
            windows.append(widget);
    }
    return windows;
}

// Runs the event loop until a timer started now for that long has fired;
// timers started earlier with shorter delays have fired by then too.
bool waitPast(int milliseconds)
{
    bool fired = false;
    // A precise timer, because Qt's default coarse timers may fire up to 5% early or late, which
    // would blur the promise about timers started earlier.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, [&fired] { fired = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    // Gives up 30 s after the timer was due, so a stalled event loop makes the function return
    // false instead of hanging the run.
    while (!fired && elapsed.elapsed() < milliseconds + 30000)
        QTest::qWait(10);
    return fired;
}

}

// Drives HVStatusMenuController without taking a screenshot: a test raises the "is recognizing"
// flags by hand, feeds a made-up result to handleTextCaptureResult, then reads what the user would
// notice: the notice on screen, the history, the clipboard and the translation windows. The
// notice, the defaults, the capability override and the translation text are shared by the
// process, so init() and cleanup() put most of them back between rows.
class HVStatusMenuControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before the controller, which keeps a raw pointer to it; members are destroyed in
    // reverse order, so the controller goes first.
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<HVStatusMenuController> m_controller;
    // Lives as long as the test object, unlike m_dir, because PATH points into it from
    // initTestCase() on.
    QTemporaryDir m_bin;

    // Keeps the order of fetchAll(), which the tests expect to be newest first: saving "first" and
    // then "second" gives {"second", "first"}.
    QStringList history()
    {
        QStringList titles;
        for (const SBMItem &e : SBMItem::fetchAll())
            titles.append(e.title);
        return titles;
    }

    // Governs the success and failure notices. The rows below show that the busy notice and the
    // progress notices appear even when this is off.
    static void setNotices(bool on)
    {
        UserDefaults::standard().setBool(AppSettings::Keys::captureSuccessNotification, on);
    }

private slots:
    void initTestCase()
    {
        // Qt opens links with xdg-open on a desktop it does not know; this one writes them down.
        QFile opener(m_bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // Appends its first argument as one line to a file named "opened" beside the script. The
        // quotes around $1 keep a link with & or ? in one piece.
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Put in front of the old PATH, so this script is found before an installed xdg-open.
        qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // A database in a new directory gives each test an empty history. The previous delegate is
        // already gone by now, since cleanup() resets it, so replacing m_dir does not remove a
        // database still in use.
        m_delegate = std::make_unique<AppDelegate>(m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite")));
        m_controller = std::make_unique<HVStatusMenuController>();
        m_controller->delegate = m_delegate.get();
        setNotices(true);
        // Stored defaults outlast a test, and handlesTheAnswer() writes this key, so a row's
        // choice would otherwise carry over to later tests.
        UserDefaults::standard().remove(AppSettings::Keys::keepLineBreaks);
        UserDefaults::standard().remove(AppSettings::Keys::openURLFromCopied);
        FloatingAlertController::shared().dismiss();
    }

    void cleanup()
    {
        // Windows left open would be counted by the next row of captureAndTranslate(). The loop
        // runs over a separate list, so closing a window does not disturb it.
        for (QWidget *window : translationWindows())
            window->close();
        Capabilities::setOverrideForTesting(std::nullopt);
        m_controller.reset();
        m_delegate.reset();
        FloatingAlertController::shared().dismiss();
    }

    void handlesTheAnswer_data()
    {
        // A QVariant can tell "no text" from "empty text": a default-constructed one is null and
        // becomes nullopt, while QVariant("") is not null and arrives as an empty string.
        QTest::addColumn<QVariant>("text"); // null: no text
        QTest::addColumn<int>("error");     // -1: no error
        QTest::addColumn<bool>("keepLineBreaks");
        QTest::addColumn<bool>("notices");
        QTest::addColumn<QString>("saved"); // also what is copied; null: nothing saved or copied
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("endsEpisode");

        const QVariant none;
        // A null string. In the "saved" column the test asks isNull() to learn that nothing was
        // saved; in the "notice" column it equals the empty string that stands for no notice.
        const QString nothing;
        const QString success = heading(Kind::captureSuccess);
        const QString failed = heading(Kind::captureFailed);
        QTest::newRow("line breaks and tabs become spaces")
            << QVariant("a\nb\tc") << -1 << false << true << QStringLiteral("a b c") << success << true;
        QTest::newRow("line breaks kept") << QVariant("a\nb\tc") << -1 << true << true << QStringLiteral("a\nb\tc")
                                          << success << true;
        // Line feeds and tabs are swapped for spaces one by one, and a carriage return is neither:
        // "a\r\nb" loses its \n to a space and keeps its \r.
        QTest::newRow("carriage returns stay") << QVariant("a\r\nb") << -1 << false << true << QStringLiteral("a\r b")
                                               << success << true;
        QTest::newRow("notices off") << QVariant("hello") << -1 << false << false << QStringLiteral("hello") << nothing
                                     << true;
        // Empty text shows the failure notice but still ends the episode, because recognition did
        // answer. The error rows below leave the episode open.
        QTest::newRow("empty text") << QVariant("") << -1 << false << true << nothing << failed << true;
        QTest::newRow("empty text, notices off") << QVariant("") << -1 << false << false << nothing << nothing << true;
        QTest::newRow("selection cancelled") << none << int(TextRecognitionError::cancelled) << false << true << nothing
                                             << failed << false;
        QTest::newRow("selection cancelled, notices off")
            << none << int(TextRecognitionError::cancelled) << false << false << nothing << nothing << false;
        // The busy notice ignores the setting, unlike the failure notice in the row above.
        QTest::newRow("engine busy, notices off") << none << int(TextRecognitionError::engineBusy) << false << false
                                                  << nothing << heading(Kind::visionBusy) << false;
        // No notice although notices are on: the permission prompt is already telling the user
        // what is wrong.
        QTest::newRow("permission prompt up") << none << int(TextRecognitionError::permissionPromptPresented) << false
                                              << true << nothing << nothing << false;
    }

    void handlesTheAnswer()
    {
        QFETCH(QVariant, text);
        QFETCH(int, error);
        QFETCH(bool, keepLineBreaks);
        QFETCH(bool, notices);
        QFETCH(QString, saved);
        QFETCH(QString, notice);
        QFETCH(bool, endsEpisode);

        UserDefaults::standard().setBool(AppSettings::Keys::keepLineBreaks, keepLineBreaks);
        setNotices(notices);
        // Known contents in both history and clipboard, so a result that must save nothing can be
        // seen to leave them untouched rather than clear them.
        m_delegate->saveItem(QStringLiteral("earlier"));
        QVERIFY(Pasteboard::general().setString(QStringLiteral("earlier")));
        // Raised beforehand, so the last check can tell an answer that lowers the flag from one
        // that leaves it alone.
        TextRecognitionRecoveryController::shared().setHasPresentedRecognitionFailureInCurrentEpisode(true);

        m_controller->isRecognizingText = true;
        m_controller->handleTextCaptureResult(
            text.isNull() ? std::nullopt : std::optional<QString>(text.toString()),
            error < 0 ? std::nullopt : std::optional<TextRecognitionError>(TextRecognitionError::Case(error)), false);

        // Checked straight after the call with no event loop between, so the flag has to be
        // lowered within handleTextCaptureResult itself.
        QVERIFY(!m_controller->isRecognizingText);
        QCOMPARE(noticeOnScreen(), notice);
        const QStringList expected = saved.isNull() ? QStringList{"earlier"} : QStringList{saved, "earlier"};
        QCOMPARE(history(), expected);
        QCOMPARE(DesktopTools::clipboardText(), saved.isNull() ? QStringLiteral("earlier") : saved);
        // The episode flag is read after the main queue has run, so a change made from a queued
        // block is seen as well.
        QVERIFY(drainMainQueue());
        QCOMPARE(TextRecognitionRecoveryController::shared().hasPresentedRecognitionFailureInCurrentEpisode(),
                 !endsEpisode);
    }

    void captureAndTranslate_data()
    {
        QTest::addColumn<bool>("canTranslate");
        QTest::addColumn<bool>("translate");
        QTest::addColumn<int>("windows");
        QTest::newRow("Capture & Translate") << true << true << 2;
        QTest::newRow("Capture & Translate, nothing to translate with") << false << true << 0;
        QTest::newRow("Capture Text") << true << false << 0;
    }

    // Each result gets a window of its own; without translation it is Capture Text.
    void captureAndTranslate()
    {
        QFETCH(bool, canTranslate);
        QFETCH(bool, translate);
        QFETCH(int, windows);
        Capabilities capabilities;
        capabilities.translation = canTranslate;
        Capabilities::setOverrideForTesting(capabilities);
        // The shared service keeps its text from row to row, and the rows without windows expect
        // it to be empty at the end.
        TranslationService::shared().translationText.clear();

        for (const QString &text : {QStringLiteral("first"), QStringLiteral("second")}) {
            // Raised again for the second result, because handling the first one lowers it.
            m_controller->isRecognizingText = true;
            m_controller->handleTextCaptureResult(text, std::nullopt, translate);
            QCOMPARE(noticeOnScreen(), heading(Kind::captureSuccess));
        }
        QCOMPARE(history(), (QStringList{"second", "first"}));
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("second"));
        QCOMPARE(translationWindows().size(), windows);
        // Two windows are open but the service holds one text, that of the latest result.
        QCOMPARE(TranslationService::shared().translationText, windows ? QStringLiteral("second") : QString());
    }

    void busyRule_data()
    {
        QTest::addColumn<int>("showing"); // -1: no notice
        QTest::addColumn<QString>("after");

        QTest::newRow("no notice") << -1 << heading(Kind::visionBusy);
        QTest::newRow("recognizing text") << int(Kind::recognizingText) << heading(Kind::recognizingText);
        QTest::newRow("recognizing table") << int(Kind::recognizingTable) << heading(Kind::recognizingTable);
        // Unlike the progress notices above, an outcome notice does not tell the user that
        // recognition is under way, so the busy notice takes its place.
        QTest::newRow("an outcome notice") << int(Kind::copied) << heading(Kind::visionBusy);
    }

    // A second Capture Text while one runs starts nothing and says so,
    // unless a notice already says recognition is under way.
    void busyRule()
    {
        QFETCH(int, showing);
        QFETCH(QString, after);
        if (showing >= 0)
            FloatingAlertController::shared().show(Kind(showing), false);
        m_controller->isRecognizingText = true;
        m_controller->captureText(false);
        QCOMPARE(noticeOnScreen(), after);
        QVERIFY(m_controller->isRecognizingText);
        // Nothing was started: no screenshot, no answer.
        QVERIFY(drainMainQueue());
        // Had a capture been started, its answer would have gone through handleTextCaptureResult,
        // which lowers this flag.
        QVERIFY(m_controller->isRecognizingText);
        QVERIFY(!m_controller->textRecognitionProgressWorkItem);
    }

    void progressNotice_data()
    {
        QTest::addColumn<bool>("tableRuns");
        QTest::addColumn<bool>("tableScheduled");
        QTest::addColumn<bool>("textNoticeUp"); // the text's notice came due before its answer
        QTest::addColumn<QString>("after");

        const QString table = heading(Kind::recognizingTable);
        QTest::newRow("quick answer") << false << false << false << QString();
        QTest::newRow("slow answer") << false << false << true << QString();
        // No table notice was scheduled here, so none may appear even though a table is running.
        // In the last two rows one was scheduled, and it has to outlive the text's answer.
        QTest::newRow("quick answer while a table runs") << true << false << false << QString();
        QTest::newRow("slow answer while a table runs") << true << false << true << QString();
        QTest::newRow("quick answer, table notice pending") << true << true << false << table;
        QTest::newRow("slow answer, table notice due") << true << true << true << table;
    }

    // After the text is copied no notice says its recognition goes on; a
    // table capture that still runs keeps its own notice.
    void progressNotice()
    {
        QFETCH(bool, tableRuns);
        QFETCH(bool, tableScheduled);
        QFETCH(bool, textNoticeUp);
        QFETCH(QString, after);
        // With notices on, the success notice would cover the screen and hide whether a progress
        // notice was left behind or brought back.
        setNotices(false);

        m_controller->isRecognizingTable = tableRuns;
        m_controller->isRecognizingText = true;
        // Scheduled before the text's notice, so when both come due the text's is the later one
        // and covers the table's. The answer then has to bring the table's back.
        if (tableScheduled)
            m_controller->scheduleRecognitionProgress(Kind::recognizingTable);
        m_controller->scheduleRecognitionProgress(Kind::recognizingText);
        if (textNoticeUp)
            QTRY_COMPARE_WITH_TIMEOUT(noticeOnScreen(), heading(Kind::recognizingText), 30000);
        m_controller->handleTextCaptureResult(QStringLiteral("done"), std::nullopt, false);
        // Waits 300 ms beyond the progress delay, so a text notice that was not cancelled would
        // have appeared by now, and a pending table notice has had time to come up.
        QVERIFY(waitPast(HVStatusMenuController::recognitionProgressDelayMilliseconds + 300));
        QCOMPARE(noticeOnScreen(), after);
        QCOMPARE(history(), QStringList{"done"});

        m_controller->finishTableRecognition();
        QCOMPARE(noticeOnScreen(), QString());
    }

    void progressNoticeStaysUntilTheAnswer()
    {
        m_controller->isRecognizingText = true;
        m_controller->scheduleRecognitionProgress(Kind::recognizingText);
        QTRY_COMPARE_WITH_TIMEOUT(noticeOnScreen(), heading(Kind::recognizingText), 30000);
        // No automatic dismissal is pending, so the progress notice stays up until the answer
        // replaces it.
        QVERIFY(!FloatingAlertController::shared().dismissWorkItem());
        m_controller->handleTextCaptureResult(QStringLiteral("done"), std::nullopt, false);
        QCOMPARE(noticeOnScreen(), heading(Kind::captureSuccess));
    }

    void opensWebLinksOnly()
    {
        // The script appends, so links written down earlier would add to the count.
        QFile::remove(m_bin.filePath(QStringLiteral("opened")));
        StdoutCapture out;
        // Three candidates: the first must lose the comma behind it, the second has an empty part
        // in its host name and must be reported instead of opened, the third follows a line break
        // and carries a query.
        HVStatusMenuController::openDetectedURLs(
            QStringLiteral("a https://a.example/1, broken http://a..b then\nhttp://b.example/2?x=1&y=2"));
        const QString opened = m_bin.filePath(QStringLiteral("opened"));
        // Returns an empty list while the file does not exist yet, so the wait below can poll it
        // until the scripts have run.
        auto lines = [&opened] {
            QFile file(opened);
            if (!file.open(QIODevice::ReadOnly))
                return QStringList();
            return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 2, 30000);
        // Each link is started on its own, so they may land in either order.
        QStringList seen = lines();
        // Sorted, "http:" comes before "https:" because ':' is lower than 's'.
        seen.sort();
        QCOMPARE(seen, (QStringList{"http://b.example/2?x=1&y=2", "https://a.example/1"}));
        QCOMPARE(out.lines(), QStringList{"Problem in opening URL"});
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc has to be included at
// the end for its meta-object code to be built.
SCRIVO_TEST_MAIN(HVStatusMenuControllerTest)
#include "tst_HVStatusMenuController.moc"
