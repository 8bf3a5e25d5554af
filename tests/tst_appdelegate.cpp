/*
 * Checks that an AppDelegate does not silently lose unsaved history when the application ends, be
 * it through terminate(), a signal or the event loop quitting. Tests with pending history start
 * with leavePending(), which puts a file where the store's folder belongs so that one entry stays
 * unsaved; calling unblockStore() afterwards lets the next save work. RawStore then reads the
 * titles back from the database path, while ModalAlertWatcher presses a button in the alert and
 * notes what it showed. One more test covers the settings window, which is made late and reused.
 */
#include "AppDelegate.h"
#include "History/SBMItem.h"
#include "Platform/Session/SignalPipe.h"

#include "ModalAlertWatcher.h"
#include "RawStore.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <functional>
#include <unistd.h>

class AppDelegateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies in a scrivo folder that init() does not create, which leaves room for blockStore() to
    // put a file of that name there.
    QString m_path;

    QString storeFolder() const { return QFileInfo(m_path).absolutePath(); }

    // A file where the store's folder must be: nothing can be saved.
    void blockStore()
    {
        // Opening fails once a folder of that name exists, so this has to run before a save has
        // made one.
        QFile blocker(storeFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    void unblockStore() { QVERIFY(QFile::remove(storeFolder())); }

    // Leaves one entry that could not be saved in the delegate's working set.
    void leavePending(AppDelegate &delegate)
    {
        blockStore();
        StdoutCapture out;
        delegate.saveItem(QStringLiteral("pending"));
        QVERIFY(delegate.persistentContainer().hasChanges());
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite"));
    }

    void terminatesAtOnceWithNothingPending()
    {
        AppDelegate delegate(m_path);
        // The QPointer turns null when the timer is deleted, so the check below proves that
        // terminate() has deleted it by the time it returns.
        QPointer<QTimer> timer = new QTimer;
        timer->start(10);
        delegate.clipboardTimer = timer;
        ModalAlertAnswer answer;
        ModalAlertWatcher watcher(&answer);
        QSignalSpy terminated(&delegate, &AppDelegate::terminated);
        QVERIFY(delegate.terminate());
        QCOMPARE(terminated.count(), 1);
        QVERIFY(!timer);
        // An alert opened late from the event loop would still be counted.
        QTest::qWait(100);
        QCOMPARE(answer.shown, 0);
    }

    void savesPendingHistoryBeforeTerminating()
    {
        AppDelegate delegate(m_path);
        leavePending(delegate);
        unblockStore();
        QVERIFY(delegate.terminate());
        QCOMPARE(RawStore(m_path).titles(), QStringList{QStringLiteral("pending")});
    }

    void asksWhenPendingHistoryCannotBeSaved_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("terminates");
        QTest::newRow("quit anyway") << QStringLiteral("Quit anyway") << true;
        QTest::newRow("cancel") << QStringLiteral("Cancel") << false;
    }

    void asksWhenPendingHistoryCannotBeSaved()
    {
        QFETCH(QString, press);
        QFETCH(bool, terminates);
        AppDelegate delegate(m_path);
        leavePending(delegate);

        ModalAlertAnswer answer;
        answer.press = press;
        // Starts as true so that the check below fails if the alert never runs whileShown.
        bool repeatedRequest = true;
        // A signal arriving while the user decides does not end the application under the alert.
        answer.whileShown = [&] { repeatedRequest = delegate.terminate(); };
        ModalAlertWatcher watcher(&answer);
        QSignalSpy terminated(&delegate, &AppDelegate::terminated);
        QCOMPARE(delegate.terminate(), terminates);
        QCOMPARE(terminated.count(), terminates ? 1 : 0);

        QCOMPARE(answer.shown, 1);
        QVERIFY(!repeatedRequest);
        QCOMPARE(answer.text, QStringLiteral("Could not save changes while quitting. Quit anyway?"));
        QVERIFY2(answer.informativeText.startsWith(QStringLiteral(
                     "Quitting now will lose any changes you have made since the last successful save")),
                 qPrintable(answer.informativeText));
        // What went wrong and where.
        QVERIFY2(answer.informativeText.contains(storeFolder()), qPrintable(answer.informativeText));
        QCOMPARE(answer.buttons, (QStringList{QStringLiteral("Quit anyway"), QStringLiteral("Cancel")}));

        // After Cancel the entry is still in the working set, so a later terminate() saves it once
        // the folder can be made.
        if (!terminates) {
            QVERIFY(delegate.persistentContainer().hasChanges());
            unblockStore();
            QVERIFY(delegate.terminate());
            QCOMPARE(RawStore(m_path).titles(), QStringList{QStringLiteral("pending")});
        }
    }

    void endsWithoutAskingWhenTheSessionAllowsNoQuestions()
    {
        AppDelegate delegate(m_path);
        leavePending(delegate);
        ModalAlertAnswer answer;
        ModalAlertWatcher watcher(&answer);
        // Made after leavePending(), so whatever the failed save there prints is not counted among
        // the lines.
        StdoutCapture out;
        // The function passed in says that no question may be asked. terminate() then returns true
        // although the entry stays unsaved, and reports the failure as one line on standard
        // output.
        QVERIFY(delegate.terminate([] { return false; }));
        QCOMPARE(answer.shown, 0);
        QCOMPARE(out.lines().size(), 1);
        QVERIFY2(out.lines().first().startsWith(QLatin1String("Could not save changes while quitting: ")),
                 qPrintable(out.lines().first()));
    }

    void signalsTakeTheSamePath_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalsTakeTheSamePath()
    {
        QFETCH(int, signalNumber);
        AppDelegate delegate(m_path);
        // Has to exist before kill(), since either signal would by default end the test process
        // itself.
        SignalPipe pipe({SIGTERM, SIGINT});
        QVERIFY(pipe.isActive());
        bool terminated = false;
        connect(&pipe, &SignalPipe::received, &delegate, [&](int) { terminated = delegate.terminate(); });
        leavePending(delegate);
        unblockStore();

        QCOMPARE(::kill(::getpid(), signalNumber), 0);
        // The flag may be set only once the event loop runs, so this waits instead of checking at
        // once.
        QTRY_VERIFY(terminated);
        QCOMPARE(RawStore(m_path).titles(), QStringList{QStringLiteral("pending")});
    }

    void settingsWindowIsMadeOnceAndReused()
    {
        AppDelegate delegate(m_path);
        int made = 0;
        // The first attempt cannot make the window; the next request tries again.
        delegate.setSettingsWindowFactory([&]() -> QWidget * { return ++made == 1 ? nullptr : new QWidget; });

        delegate.tabToLoad = DVTabs::About;
        delegate.openSettings();
        // openSettings() only schedules the work; the factory runs once the event loop does.
        QCOMPARE(made, 0);
        QTRY_COMPARE(made, 1);
        QVERIFY(!delegate.windowController);
        QCOMPARE(delegate.tabToLoad, DVTabs::General);

        delegate.openSettings();
        QTRY_VERIFY(delegate.windowController);
        QWidget *window = delegate.windowController.get();
        QTRY_VERIFY(window->isVisible());
        // Brought to the front, but never kept above other programs.
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        // Closing only hides the widget, as Qt does unless told to delete it, so the delegate's
        // pointer stays good.
        window->close();
        delegate.tabToLoad = DVTabs::ShortcutKeys;
        delegate.openSettings();
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(delegate.windowController.get(), window);
        // One failed attempt and one window; the reopening adds none.
        QCOMPARE(made, 2);
        QCOMPARE(delegate.tabToLoad, DVTabs::General);
    }

    // Runs the event loop to its end, so it comes last.
    void anEndingPastTerminateStillSaves()
    {
        AppDelegate delegate(m_path);
        leavePending(delegate);
        unblockStore();
        // quit() does nothing before exec() has started, so it waits for the first turn of the
        // loop.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(RawStore(m_path).titles(), QStringList{QStringLiteral("pending")});
    }
};

SCRIVO_TEST_MAIN(AppDelegateTest)
#include "tst_appdelegate.moc"
