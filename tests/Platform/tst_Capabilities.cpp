// What this installation can do, probed for real, and the answer tests put in.

#include "TestEnvironment.h"

#include "Platform/Capabilities/Capabilities.h"

#include <QTemporaryDir>

// Probes the installation through detect(), then replaces the answer current() gives. The first
// two tests point an environment variable at an empty folder, so a capability has to follow the
// data on disk. Variables and the override hold for the whole process, so each test takes its own
// back.
class TestCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void tableCaptureFollowsTheLanguageData()
    {
        // Without this success first, the failure below would prove nothing about the folder.
        QVERIFY(Capabilities::detect().tableCapture);

        QTemporaryDir empty;
        qputenv("TESSDATA_PREFIX", empty.path().toLocal8Bit());
        const Capabilities withoutData = Capabilities::detect();
        qunsetenv("TESSDATA_PREFIX");
        QVERIFY(!withoutData.tableCapture);
    }

    void translationNeedsAnApertiumPair()
    {
        QTemporaryDir data;
        qputenv("APERTIUM_DATADIR", data.path().toLocal8Bit());
        QVERIFY(!Capabilities::detect().translation);
        qunsetenv("APERTIUM_DATADIR");
    }

    void testsPutInTheirOwnAnswer()
    {
        Capabilities none;
        Capabilities::setOverrideForTesting(none);
        QVERIFY(!Capabilities::current().tableCapture);
        Capabilities both;
        both.tableCapture = true;
        both.translation = true;
        Capabilities::setOverrideForTesting(both);
        QVERIFY(Capabilities::current().translation);
        // Clearing the override makes current() agree with a real probe again.
        Capabilities::setOverrideForTesting(std::nullopt);
        QCOMPARE(Capabilities::current().tableCapture, Capabilities::detect().tableCapture);
    }
};

SCRIVO_TEST_MAIN(TestCapabilities)
#include "tst_Capabilities.moc"
