/*
 * Checks how a capture turns the exit status, error output and image file of an external program
 * into success, failure or cancellation, and which arguments that program gets. The setup puts the
 * paths of a sample image and an argument record into the environment, where the scripts find
 * them, and makes the screen access check succeed. A test then writes a script, captures with it
 * and compares the result with what the script recorded. The environment, the access override and
 * the sound setting belong to the whole process, so changes to them last beyond the test that
 * makes them.
 */
#include "Capture/AppSettings.h"
#include "Capture/DVCaptureScreenshot.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/PrivateTemporaryDirectory.h"
#include "Platform/Install/InstallLayout.h"
#include "Platform/Permission/ScreenCaptureAccess.h"

#include "TestEnvironment.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using Kind = DVCaptureScreenshot::CaptureResult::Kind;
Q_DECLARE_METATYPE(Kind)

// Each case is a fake screenshot tool: a shell script that records its
// arguments, then does what the case needs with the output path ($OUT).
class CaptureScreenshotTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes an executable script and returns its path, or an empty path if the file cannot be
    // opened.
    QString tool(const QString &name, const QString &body)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".sh"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        // The loop leaves OUT at the last argument, which is where the capture puts its output
        // path. The arguments are saved one per line, replacing those of the previous run.
        f.write("#!/bin/sh\n"
                "for a in \"$@\"; do OUT=\"$a\"; done\n"
                "printf '%s\\n' \"$@\" > \"$ARGS_FILE\"\n");
        f.write(body.toUtf8());
        f.write("\n");
        f.close();
        // The script is started as a program in its own right, so it needs the execute permission.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // An empty list means that no tool has run since the record was last removed.
    QStringList recordedArguments()
    {
        QFile f(m_dir.filePath(QStringLiteral("args")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // Set before a tool starts, because a child process gets its copy of the environment at
        // launch.
        qputenv("ARGS_FILE", m_dir.filePath(QStringLiteral("args")).toLocal8Bit());
        QImage image(40, 30, QImage::Format_RGB32);
        // PNG is lossless, so a successful capture can be compared with this exact colour.
        image.fill(QColor(10, 200, 30));
        QVERIFY(image.save(m_dir.filePath(QStringLiteral("fixture.png"))));
        qputenv("FIXTURE", m_dir.filePath(QStringLiteral("fixture.png")).toLocal8Bit());
        ScreenCaptureAccess::setOverrideForTesting([] { return true; });
    }

    // Without this, arguments left by an earlier test could pass for those of the current one.
    void init() { QFile::remove(m_dir.filePath(QStringLiteral("args"))); }

    void classification_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");

        const Kind success = DVCaptureScreenshot::CaptureResult::success;
        const Kind failure = DVCaptureScreenshot::CaptureResult::failure;
        const Kind cancelled = DVCaptureScreenshot::CaptureResult::cancelled;

        QTest::newRow("picked a region") << "cp \"$FIXTURE\" \"$OUT\"" << success << QString();
        // A clean exit without a picture is what remains when the user backs out, so it is no
        // error.
        QTest::newRow("exit 0 without a file") << "exit 0" << cancelled << QString();
        QTest::newRow("exit 1, no output, silent") << "exit 1" << cancelled << QString();
        // Error output is trimmed before it is judged, so blanks and line breaks alone do not turn
        // a cancellation into a failure.
        QTest::newRow("white space on stderr is silence") << "printf ' \\n\\t\\n' >&2; exit 1" << cancelled << QString();
        QTest::newRow("stderr text")
            << "echo '  grab failed: no screen ' >&2; exit 1" << failure
            << QStringLiteral("The screenshot service failed (grab failed: no screen).");
        // The picture is not used when the exit status is not zero. With nothing on standard
        // error, the message falls back to the status number.
        QTest::newRow("exit 2 with a file, silent")
            << "cp \"$FIXTURE\" \"$OUT\"; exit 2" << failure << QStringLiteral("The screenshot service failed (exit status 2).");
        QTest::newRow("not an image") << "echo 'not a png' > \"$OUT\"" << failure
                                      << QStringLiteral("The captured image could not be decoded.");
        // These two bytes are not valid UTF-8 and give no readable message, so the case counts as
        // silent.
        QTest::newRow("stderr not UTF-8") << "printf '\\377\\376' >&2; exit 1" << cancelled << QString();
        // Status 137 is 128 plus signal 9, the shell convention for a process that was killed.
        QTest::newRow("ended by a signal after writing")
            << "cp \"$FIXTURE\" \"$OUT\"; kill -9 $$" << failure
            << QStringLiteral("The screenshot service failed (exit status 137).");
        // The same signal as in the row above, but with no file left behind the result is a
        // cancellation.
        QTest::newRow("ended by a signal, nothing written") << "kill -9 $$" << cancelled << QString();
        // More than a pipe holds: the tool must not block on its standard error.
        QTest::newRow("megabyte of stderr")
            << "head -c 1048576 /dev/zero | tr '\\0' 'e' >&2; exit 3" << failure << QString();
    }

    void classification()
    {
        QFETCH(QString, body);
        QFETCH(Kind, kind);
        QFETCH(QString, message);

        // The row name, with spaces replaced, becomes the script's file name, so each row has a
        // script of its own.
        DVCaptureScreenshot capture(tool(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'), body));
        const auto result = capture.capture();
        QCOMPARE(result.kind, kind);
        if (kind == DVCaptureScreenshot::CaptureResult::success) {
            QCOMPARE(result.image.size(), QSize(40, 30));
            QCOMPARE(result.image.pixelColor(5, 5), QColor(10, 200, 30));
            QCOMPARE(result.diagnostics.terminationStatus, 0);
        }
        if (kind == DVCaptureScreenshot::CaptureResult::failure) {
            QVERIFY(result.error);
            // A row with an empty message checks only that there is an error, not its text.
            if (!message.isEmpty())
                QCOMPARE(result.error->message(), message);
        }
        if (QByteArray(QTest::currentDataTag()) == "megabyte of stderr") {
            QCOMPARE(result.error->errorCase(), DVCaptureScreenshot::CaptureError::processFailed);
            // All 1024 * 1024 bytes must have been collected, and the exit status must still come
            // through.
            QCOMPARE(result.diagnostics.standardError.size(), 1048576);
            QCOMPARE(result.diagnostics.terminationStatus, 3);
        }

        // The tool was given a fresh file in the private folder, and it is gone now.
        const QStringList args = recordedArguments();
        QVERIFY(!args.isEmpty());
        const QFileInfo output(args.last());
        QCOMPARE(output.absolutePath(), PrivateTemporaryDirectory::path());
        // The name carries an upper-case UUID in groups of 8, 4, 4, 4 and 12 digits, which keeps
        // captures from sharing a file.
        QVERIFY(QRegularExpression(QStringLiteral("^scrivo-capture-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png$"))
                    .match(output.fileName())
                    .hasMatch());
        // Checked for all rows, so the file must be removed after failures and cancellations as
        // well as after a success.
        QVERIFY(!output.exists());
    }

    void launchFailure()
    {
        DVCaptureScreenshot capture(m_dir.filePath(QStringLiteral("no-such-tool")));
        const auto result = capture.capture();
        QCOMPARE(result.kind, DVCaptureScreenshot::CaptureResult::failure);
        QCOMPARE(result.error->errorCase(), DVCaptureScreenshot::CaptureError::launchFailed);
        QVERIFY(result.error->message().startsWith(QStringLiteral("The screenshot service could not start: ")));
        // The fixed part of the message is 40 characters long, so more than 45 means that a reason
        // follows it.
        QVERIFY(result.error->message().size() > 45);
    }

    void argumentsFollowTheSoundSetting()
    {
        DVCaptureScreenshot capture(tool(QStringLiteral("args"), QStringLiteral("exit 1")));
        // With no stored value the sound is on, so the tool gets only -i and the output path.
        UserDefaults::standard().remove(AppSettings::Keys::captureSound);
        capture.capture();
        QStringList args = recordedArguments();
        QCOMPARE(args.size(), 2);
        QCOMPARE(args.first(), QStringLiteral("-i"));

        UserDefaults::standard().setBool(AppSettings::Keys::captureSound, false);
        capture.capture();
        args = recordedArguments();
        // Turning the sound off adds -x ahead of the path, which has to stay last.
        QCOMPARE(args.size(), 3);
        QCOMPARE(args.mid(0, 2), (QStringList{"-i", "-x"}));
        QCOMPARE(capture.captureArguments(QStringLiteral("/p/out.png")), (QStringList{"-i", "-x", "/p/out.png"}));

        UserDefaults::standard().setBool(AppSettings::Keys::captureSound, true);
        QCOMPARE(capture.captureArguments(QStringLiteral("/p/out.png")), (QStringList{"-i", "/p/out.png"}));
    }

    void withoutAccessNothingRuns()
    {
        ScreenCaptureAccess::setOverrideForTesting([] { return false; });
        // This tool would deliver a valid picture if it ran, so the failure can come only from the
        // access check.
        DVCaptureScreenshot capture(tool(QStringLiteral("never"), QStringLiteral("cp \"$FIXTURE\" \"$OUT\"")));
        const auto result = capture.capture();
        // Restored before the comparisons, because a failed QCOMPARE leaves the function at once
        // and would keep access denied for later tests.
        ScreenCaptureAccess::setOverrideForTesting([] { return true; });
        QCOMPARE(result.kind, DVCaptureScreenshot::CaptureResult::failure);
        QCOMPARE(result.error->errorCase(), DVCaptureScreenshot::CaptureError::permissionDenied);
        QVERIFY(recordedArguments().isEmpty());
    }

    void toolLocation()
    {
        // Clears a value the test process may have inherited, so that the built-in location is the
        // one compared.
        qunsetenv("SCRIVO_SCREENCAPTURE");
        QCOMPARE(DVCaptureScreenshot::defaultScreenCaptureURL(),
                 InstallLayout::running().helperProgram(QStringLiteral("scrivo-screencapture")));
        // The variable takes precedence over the installed helper, and its path is returned as
        // given.
        qputenv("SCRIVO_SCREENCAPTURE", "/opt/picker");
        QCOMPARE(DVCaptureScreenshot::defaultScreenCaptureURL(), QStringLiteral("/opt/picker"));
        qunsetenv("SCRIVO_SCREENCAPTURE");
    }
};

SCRIVO_TEST_MAIN(CaptureScreenshotTest)
#include "tst_capturescreenshot.moc"
