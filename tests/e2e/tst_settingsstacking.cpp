// SCRIVO_TEST_NEEDS_DISPLAY: the real application's settings window among other windows, with a window manager.
#include "Capture/AppSettings.h"
#include "Platform/Defaults/UserDefaults.h"

#include "DesktopTools.h"
#include "ScrivoProcess.h"
#include "ScrivoWindows.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QFile>
#include <QtTest>

namespace {

constexpr int kTimeout = 60000;

bool press(const QString &keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), keys});
}

// The settings window's id: the application's window that is neither the popover nor a dialog.
QString settingsWindow()
{
    for (const QString &id : ScrivoWindows::visibleIds()) {
        if (ScrivoWindows::geometryOf(id).width() >= 560)
            return id;
    }
    return {};
}

QString updateAnswer()
{
    return DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                            QStringLiteral("--name"), QStringLiteral("^Software Update$")})
        .section(QLatin1Char('\n'), 0, 0);
}

}

class SettingsStackingTest : public QObject
{
    Q_OBJECT

    WindowManager m_windowManager;

private slots:
    void initTestCase()
    {
        QVERIFY(m_windowManager.start());
        QFile::remove(UserDefaults::standardFilePath());
        UserDefaults::standard().reload();
        UserDefaults::standard().setBool(AppSettings::Keys::onboardingShown, true);
    }

    // Opened from the popover's gear, the settings window is an ordinary
    // window, not kept above other programs; what it opens itself, the
    // update answer, is its dialog and comes above it.
    void settingsWindowIsOrdinaryAndItsUpdateAnswerAboveIt()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());
        QVERIFY(press(QStringLiteral("shift+super+space")));
        QRect popover;
        QTRY_VERIFY_WITH_TIMEOUT(!(popover = ScrivoWindows::popover()).isEmpty(), kTimeout);
        const QPoint gear = ScrivoWindows::gear(popover);
        QVERIFY(DesktopTools::xdotool({QStringLiteral("mousemove"), QString::number(gear.x()), QString::number(gear.y()),
                                       QStringLiteral("click"), QStringLiteral("1")}));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = settingsWindow()).isEmpty(), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(ScrivoWindows::popover().isEmpty(), kTimeout);
        // Managed, and in no state that keeps it above other windows.
        QString state;
        QTRY_VERIFY_WITH_TIMEOUT((state = ScrivoWindows::property(settings, QStringLiteral("_NET_WM_STATE")))
                                     .startsWith(QLatin1String("_NET_WM_STATE(ATOM) =")),
                                 kTimeout);
        QVERIFY2(!state.contains(QLatin1String("_NET_WM_STATE_ABOVE")), qPrintable(state));
        QVERIFY(ScrivoWindows::stackingOrder().contains(settings));

        // The keyboard starts on the first tab item: on to About, then to Check for Updates.
        QTRY_COMPARE_WITH_TIMEOUT(DesktopTools::output(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}),
                                  settings, kTimeout);
        for (const char *key : {"Tab", "Tab", "space", "Tab", "Tab", "space"})
            QVERIFY(press(QString::fromLatin1(key)));
        QString answer;
        QTRY_VERIFY_WITH_TIMEOUT(!(answer = updateAnswer()).isEmpty(), kTimeout);
        QVERIFY2(ScrivoWindows::property(answer, QStringLiteral("WM_TRANSIENT_FOR"))
                     .endsWith(QStringLiteral("0x%1").arg(settings.toULongLong(), 0, 16)),
                 qPrintable(ScrivoWindows::property(answer, QStringLiteral("WM_TRANSIENT_FOR"))));
        QStringList stacking;
        QTRY_VERIFY_WITH_TIMEOUT((stacking = ScrivoWindows::stackingOrder()).indexOf(answer) > stacking.indexOf(settings),
                                 kTimeout);
        QVERIFY(stacking.indexOf(settings) >= 0);
        QVERIFY(scrivo.stop());
    }
};

SCRIVO_TEST_MAIN(SettingsStackingTest)
#include "tst_settingsstacking.moc"
