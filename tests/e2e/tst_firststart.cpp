// SCRIVO_TEST_NEEDS_DISPLAY: the real application's first starts, with a window manager, driven with xdotool.
#include "Capture/AppSettings.h"
#include "History/HistoryStore.h"
#include "Platform/Defaults/UserDefaults.h"

#include "CountedMimeData.h"
#include "DesktopTools.h"
#include "HistoryTestTools.h"
#include "RawStore.h"
#include "ScrivoProcess.h"
#include "ScrivoWindows.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QtTest>

namespace {

constexpr int kTimeout = 60000;

// The onboarding window's id, once it is on screen; the only window the application shows then.
QString onboardingWindow()
{
    QString id;
    QTest::qWaitFor([&] { return !(id = ScrivoWindows::visibleIds().value(0)).isEmpty(); }, kTimeout);
    return id;
}

bool onboardingShownStored()
{
    UserDefaults::standard().reload();
    return UserDefaults::standard().boolForKey(AppSettings::Keys::onboardingShown);
}

bool press(const QString &window, const QString &keys)
{
    return DesktopTools::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window})
        && DesktopTools::xdotool({QStringLiteral("key"), keys});
}

}

class FirstStartTest : public QObject
{
    Q_OBJECT

    WindowManager m_windowManager;

private slots:
    void initTestCase()
    {
        QVERIFY(m_windowManager.start());
        QDir(QFileInfo(HistoryStore::defaultPath()).absolutePath()).removeRecursively();
        // Nothing stored: a first start.
        QFile::remove(UserDefaults::standardFilePath());
        UserDefaults::standard().reload();
    }

    // The first start shows onboarding in a window titled Scrivo that cannot
    // be maximised, and leaves alone what the user had copied before: it
    // stays on the clipboard and out of the history. Closed with the window
    // manager's close, onboarding is not complete and comes back at the next start.
    void firstStartShowsOnboardingAndKeepsTheClipboard()
    {
        auto *copied = new CountedMimeData;
        copied->setText(QStringLiteral("copied before Scrivo started"));
        QGuiApplication::clipboard()->setMimeData(copied, QClipboard::Clipboard);

        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        const QString window = onboardingWindow();
        QVERIFY(!window.isEmpty());
        QCOMPARE(ScrivoWindows::property(window, QStringLiteral("_NET_WM_NAME")),
                 QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Scrivo\""));
        // Motif hints: flags, functions, decorations; neither offers maximising.
        const QString motif = ScrivoWindows::property(window, QStringLiteral("_MOTIF_WM_HINTS"));
        const QStringList hints = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','));
        QVERIFY2(hints.size() >= 3, qPrintable(motif));
        bool ok = false;
        const uint flags = hints[0].trimmed().toUInt(&ok, 16);
        const uint functions = hints[1].trimmed().toUInt(&ok, 16);
        const uint decorations = hints[2].trimmed().toUInt(&ok, 16);
        QVERIFY2((flags & 0x1) && !(functions & 0x10), qPrintable(motif));
        QVERIFY2((flags & 0x2) && !(decorations & 0x40), qPrintable(motif));
        // The window manager agrees: it offers closing and minimising, not maximising.
        QString allowed;
        QTRY_VERIFY_WITH_TIMEOUT((allowed = ScrivoWindows::property(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")))
                                     .contains(QLatin1String("_NET_WM_ACTION_CLOSE")),
                                 kTimeout);
        QVERIFY2(!allowed.contains(QLatin1String("MAXIMIZE")), qPrintable(allowed));
        QVERIFY(allowed.contains(QLatin1String("_NET_WM_ACTION_MINIMIZE")));

        // The clipboard monitor has left the text where it was, unread.
        QCOMPARE(copied->textRequests, 0);
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("copied before Scrivo started"));
        QVERIFY(DesktopTools::copyReadOnce(QStringLiteral("copied after the start")));
        QTRY_COMPARE_WITH_TIMEOUT(HistoryTestTools::storedTitles(), QStringList{QStringLiteral("copied after the start")}, kTimeout);

        // Alt+F4 is the window manager's close, as its close button is.
        QVERIFY(press(window, QStringLiteral("alt+F4")));
        QTRY_VERIFY_WITH_TIMEOUT(ScrivoWindows::visibleIds().isEmpty(), kTimeout);
        QCOMPARE(scrivo.process().state(), QProcess::Running);
        QVERIFY(!onboardingShownStored());
        QVERIFY(scrivo.stop());

        ScrivoProcess again;
        QVERIFY(again.start());
        QVERIFY(!onboardingWindow().isEmpty());
        QVERIFY(again.stop());
        QCOMPARE(HistoryTestTools::storedTitles(), QStringList{QStringLiteral("copied after the start")});
    }

    // Its last button closes it, opens the popover and records onboarding as
    // complete: the next start shows no onboarding.
    void finishingOpensThePopoverAndEndsOnboarding()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        const QString window = onboardingWindow();
        QVERIFY(!window.isEmpty());
        // Enter goes from page to page, then presses the last page's button.
        for (int page = 1; page <= 4; ++page)
            QVERIFY(press(window, QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(!ScrivoWindows::popover().isEmpty(), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(ScrivoWindows::visible().size(), 1, kTimeout);
        // Recorded right after the popover opens, which a loaded machine lets the test see first.
        QTRY_VERIFY_WITH_TIMEOUT(onboardingShownStored(), kTimeout);
        QVERIFY(scrivo.stop());

        ScrivoProcess again;
        QVERIFY(again.start());
        // Start-up shows onboarding before the shortcuts are ready; give the window manager a moment.
        QTest::qWait(1000);
        QCOMPARE(ScrivoWindows::visibleIds(), QStringList());
        QVERIFY(again.stop());
    }
};

SCRIVO_TEST_MAIN(FirstStartTest)
#include "tst_firststart.moc"
