// SCRIVO_TEST_NEEDS_DISPLAY: the real application while the program that owns the clipboard hangs.
//
// The owner is an xclip stopped with SIGSTOP: it keeps the clipboard and
// answers nobody. Reading its text the way Qt does on the main thread holds
// that thread for 5 s or more per request, so every bound below (2 s) leaves
// a wide margin on both sides: far above what a loaded machine needs, far
// below what a wait on the owner costs.
#include "Capture/AppSettings.h"
#include "History/HistoryStore.h"
#include "Platform/Defaults/UserDefaults.h"

#include "DesktopTools.h"
#include "ForeignClipboard.h"
#include "HistoryTestTools.h"
#include "RawStore.h"
#include "ScrivoProcess.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <csignal>

namespace {

constexpr qint64 kBoundMs = 2000;
// Past Scrivo's next poll (every 0.5 s) once it runs again: it is then asking
// the hung owner, or, when it does not wait for it, has given up already.
constexpr int kPastNextPollMs = 700;
const QString kHungText = QStringLiteral("held by a program that hangs");

// The user's settings as the application left them.
UserDefaults &settings()
{
    UserDefaults::standard().reload();
    return UserDefaults::standard();
}

}

class HungClipboardOwnerTest : public QObject
{
    Q_OBJECT

    ForeignClipboard m_clipboard;

    // Hands the clipboard to an owner that hangs before Scrivo can read it:
    // Scrivo is held still while the owner copies and is stopped, so its
    // next poll asks a program that does not answer.
    bool handClipboardToHungOwner(ScrivoProcess &scrivo)
    {
        const pid_t pid = pid_t(scrivo.process().processId());
        if (::kill(pid, SIGSTOP) != 0)
            return false;
        const bool held = m_clipboard.copy(kHungText.toUtf8()) && m_clipboard.freeze();
        return ::kill(pid, SIGCONT) == 0 && held;
    }

private slots:
    void init()
    {
        ScrivoProcess::resetSettingsAndHistory();
        UserDefaults::standard().setBool(AppSettings::Keys::playSoundOnCopy, false);
    }

    void cleanup()
    {
        m_clipboard.clear();
    }

    void userNeverWaits()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        QVERIFY(handClipboardToHungOwner(scrivo));
        QTest::qWait(kPastNextPollMs);

        // The Open URLs shortcut acts at once.
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+o")}));
        QTRY_VERIFY_WITH_TIMEOUT(settings().boolForKey(AppSettings::Keys::openURLFromCopied), 30000);
        qInfo("The shortcut acted after %lld ms.", elapsed.elapsed());
        QVERIFY2(elapsed.elapsed() < kBoundMs, qPrintable(QString::number(elapsed.elapsed())));

        // A second start is answered at once and ends well; it brings the
        // popover forward, and one more start is answered at once with it open.
        for (const char *which : {"second", "third"}) {
            QProcess later;
            elapsed.restart();
            later.start(TestEnvironment::binaryPath(QStringLiteral("scrivo")), {});
            QVERIFY(later.waitForFinished(30000));
            qInfo("The %s start returned after %lld ms.", which, elapsed.elapsed());
            QVERIFY2(elapsed.elapsed() < kBoundMs, qPrintable(QString::number(elapsed.elapsed())));
            QCOMPARE(later.exitStatus(), QProcess::NormalExit);
            QCOMPARE(later.exitCode(), 0);
            QVERIFY(later.readAllStandardOutput().contains("Scrivo is already running"));
        }

        // The hung owner's copy is given up and said so; nothing is recorded for it.
        QVERIFY(scrivo.waitForLine(QStringLiteral("that copy is not in the history. The next copy is recorded as usual.")));
        QCOMPARE(HistoryTestTools::storedTitles(), QStringList{});

        // Once it runs again, the next copy is recorded.
        QVERIFY(m_clipboard.thaw());
        QVERIFY(m_clipboard.copy("copied after the hang"));
        QTRY_COMPARE_WITH_TIMEOUT(HistoryTestTools::storedTitles(), QStringList{"copied after the hang"}, 60000);
        QVERIFY(scrivo.stop());
    }

    void quitsAtOnce()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        QVERIFY(m_clipboard.copy("recorded before"));
        QTRY_COMPARE_WITH_TIMEOUT(HistoryTestTools::storedTitles(), QStringList{"recorded before"}, 60000);
        QVERIFY(handClipboardToHungOwner(scrivo));
        QTest::qWait(kPastNextPollMs);

        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(::kill(pid_t(scrivo.process().processId()), SIGTERM), 0);
        QVERIFY(scrivo.process().waitForFinished(30000));
        qInfo("SIGTERM ended Scrivo after %lld ms.", elapsed.elapsed());
        QVERIFY2(elapsed.elapsed() < kBoundMs, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(scrivo.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(scrivo.process().exitCode(), 0);
        QCOMPARE(RawStore(HistoryStore::defaultPath()).integrityProblems(), QStringList());
        QCOMPARE(HistoryTestTools::storedTitles(), QStringList{"recorded before"});
    }
};

SCRIVO_TEST_MAIN(HungClipboardOwnerTest)
#include "tst_hungclipboardowner.moc"
