/*
 * Asks for bundled sounds by name and checks the WAV file that is written out for them, down to
 * its header fields. Where no file can be given, the path is empty and play() returns false. The
 * order of the tests counts: the first needs the sounds folder not to exist yet, and Qt Test runs
 * the slots as they are declared.
 */
#include "Platform/Files/PrivateTemporaryDirectory.h"
#include "Platform/Sound/BundledSound.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>

class BundledSoundTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the sound is written out once it can be, not before.
    void unwritableFolderGivesNoSound()
    {
        // A plain file with the folder's name keeps the folder from being created.
        const QString sounds = PrivateTemporaryDirectory::path() + QStringLiteral("/sounds");
        QFile blocker(sounds);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(BundledSound::filePath(QStringLiteral("copy-sound")), QString());
        QVERIFY(!BundledSound::play(QStringLiteral("copy-sound")));
        QVERIFY(QFile::remove(sounds));
        // The same call succeeds once the way is free, so an earlier failure must not be
        // remembered.
        QVERIFY(!BundledSound::filePath(QStringLiteral("copy-sound")).isEmpty());
    }

    // A 16-bit PCM WAV file in the private folder, which libcanberra reads.
    void copySoundIsAPlayableFile()
    {
        const QString path = BundledSound::filePath(QStringLiteral("copy-sound"));
        QCOMPARE(QFileInfo(path).absolutePath(), PrivateTemporaryDirectory::path() + QStringLiteral("/sounds"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out the first 8 bytes and the data size the whole 44-byte header: a
        // file of 1044 bytes has 1036 here and 1000 at offset 40.
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 20), quint16(1)); // PCM
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
        // Short: a sound for every copy must not drag on.
        const quint32 bytesPerSecond = qFromLittleEndian<quint32>(wav.constData() + 28);
        // Bytes of sound over bytes per second gives seconds, divided as doubles because whole
        // numbers would turn anything under a second into 0.
        QVERIFY(double(wav.size() - 44) / bytesPerSecond < 0.5);
        QCOMPARE(BundledSound::filePath(QStringLiteral("copy-sound")), path);
    }

    void unknownSoundIsNotPlayed()
    {
        QCOMPARE(BundledSound::filePath(QStringLiteral("no-such-sound")), QString());
        QVERIFY(!BundledSound::play(QStringLiteral("no-such-sound")));
    }
};

SCRIVO_TEST_MAIN(BundledSoundTest)
#include "tst_bundledsound.moc"
