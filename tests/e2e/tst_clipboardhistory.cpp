// SCRIVO_TEST_NEEDS_DISPLAY: the real application records what other programs copy.
#include "Capture/AppSettings.h"
#include "History/HistoryStore.h"
#include "Platform/Defaults/UserDefaults.h"

#include "CountedMimeData.h"
#include "DesktopTools.h"
#include "HistoryTestTools.h"
#include "RawStore.h"
#include "ScrivoProcess.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

class ClipboardHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScrivoProcess::resetSettingsAndHistory();
    }

    // Each copy below is read once by the application before the next one
    // is made, so a text it passed over would show up before the next text.
    void recordsWhatOtherProgramsCopy()
    {
        ScrivoProcess scrivo;
        QVERIFY(scrivo.start());

        QVERIFY(DesktopTools::copyReadOnce(QStringLiteral("alpha")));
        QTRY_COMPARE_WITH_TIMEOUT(HistoryTestTools::storedTitles(), QStringList{"alpha"}, 60000);
        // The same text again is not a new entry.
        QVERIFY(DesktopTools::copyReadOnce(QStringLiteral("alpha")));
        QVERIFY(DesktopTools::copyReadOnce(QStringLiteral("beta")));
        QVERIFY(DesktopTools::copyReadOnce(QStringLiteral("gamma")));
        QTRY_COMPARE_WITH_TIMEOUT(HistoryTestTools::storedTitles(), (QStringList{"alpha", "beta", "gamma"}), 60000);

        // A recent entry copied again moves to the top.
        QVERIFY(DesktopTools::copyReadOnce(QStringLiteral("alpha")));
        QTRY_COMPARE_WITH_TIMEOUT(HistoryTestTools::storedTitles(), (QStringList{"beta", "gamma", "alpha"}), 60000);

        // A password manager's secret is never stored; its text is not even asked for.
        auto *secret = new CountedMimeData;
        secret->setText(QStringLiteral("hunter2"));
        secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        QGuiApplication::clipboard()->setMimeData(secret, QClipboard::Clipboard);
        QTRY_VERIFY_WITH_TIMEOUT(secret->requests > 0, 60000);
        QCOMPARE(secret->textRequests, 0);
        QVERIFY(DesktopTools::copyReadOnce(QStringLiteral("delta")));
        QTRY_COMPARE_WITH_TIMEOUT(HistoryTestTools::storedTitles(), (QStringList{"beta", "gamma", "alpha", "delta"}), 60000);

        QVERIFY(scrivo.stop());
        QCOMPARE(HistoryTestTools::storedTitles(), (QStringList{"beta", "gamma", "alpha", "delta"}));
    }
};

SCRIVO_TEST_MAIN(ClipboardHistoryTest)
#include "tst_clipboardhistory.moc"
