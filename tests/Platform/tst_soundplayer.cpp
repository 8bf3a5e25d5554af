/*
 * Starts sounds through SoundPlayer and waits for them with a time limit, then checks that sounds
 * it cannot find are refused at once. The sound file is a tone generated into a temporary folder,
 * so only the theme event depends on sounds installed on the machine.
 */
#include "Platform/Sound/SoundPlayer.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int patienceMs = 10000;

// A short 16-bit mono tone as a WAV file.
bool writeTone(const QString &path, int milliseconds)
{
    const int rate = 22050;
    // 200 ms gives 22050 * 200 / 1000 = 4410 samples, or 8820 bytes. The product is an int and
    // overflows above about 97 seconds.
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);

    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        // The length is passed because the bytes have no terminator and may hold zeros, where a
        // plain string append would stop.
        wav.append(bytes, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char bytes[2];
        qToLittleEndian(v, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    // The size counts what follows this field: 4 bytes of WAVE, 24 of format chunk and 8 of data
    // header make 36, plus the samples.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

}

// Sounds play, or stay silent without an audio device; either way the player
// never hangs and never fails its caller.
class TestSoundPlayer : public QObject
{
    Q_OBJECT

private slots:
    void startedSoundsEnd_data();
    void startedSoundsEnd();
    void unknownSoundsAreNotPlayed();
};

void TestSoundPlayer::startedSoundsEnd_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<int>("count");

    QTest::newRow("theme event") << false << 1;
    QTest::newRow("sound file") << true << 1;
    QTest::newRow("several at once") << true << 3;
}

void TestSoundPlayer::startedSoundsEnd()
{
    QFETCH(bool, fromFile);
    QFETCH(int, count);

    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeTone(tone, 200));

    // Declared after the folder, the player is destroyed first, while the tone file still exists.
    // The results of the play calls go unchecked, as a machine may have no audio device or theme
    // sound.
    SoundPlayer player;
    for (int i = 0; i < count; ++i) {
        if (fromFile)
            player.playFile(tone, QStringLiteral("Test tone"));
        else
            player.playEvent(QStringLiteral("screen-capture"), QStringLiteral("Screenshot taken"));
    }
    QVERIFY(player.waitForFinished(patienceMs));
}

void TestSoundPlayer::unknownSoundsAreNotPlayed()
{
    SoundPlayer player;
    // Must come before the call that warns; the test also fails if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("sound file .*missing\\.wav is missing")));
    QVERIFY(!player.playFile(QStringLiteral("/nonexistent/missing.wav")));
    QVERIFY(!player.playEvent(QStringLiteral("scrivo-no-such-sound")));
    // With no time to wait, this holds only if neither refused sound was left pending.
    QVERIFY(player.waitForFinished(0));
}

SCRIVO_TEST_MAIN(TestSoundPlayer)
#include "tst_soundplayer.moc"
