// The region picker on Wayland, asking the screenshot portal on a private
// session bus. The desktop's portal needs a compositor, which the test
// machine does not have, so the test plays the portal's part of the protocol.

#include "PrivateSessionBus.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// The limit covers one wait at a time. runPicker() waits once for the start and once for the end,
// so a run can take up to 40 seconds before it fails.
constexpr int patienceMs = 20000;
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// How the stand-in portal answers a Screenshot call.
struct PortalAnswer {
    enum When { afterReply, beforeReply, never };
    When when = afterReply;
    // Sent as the first argument of the Response signal. The tests expect a copied picture after 0
    // and a cancellation after 1 or 2.
    uint response = 0;
    QVariantMap results;
    bool ownRequestPath = false; // as older portals do
    // Replaces an answer that would follow the reply; one sent before the reply would still go
    // out.
    bool quitInstead = false; // leaves the bus after replying
};

// Records what the picker asked for and plays back one fixed answer. Qt exports the slot under the
// interface name in the class info, so that has to be the one the picker calls.
class StandInScreenshotPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    StandInScreenshotPortal(QDBusConnection bus, PortalAnswer answer)
        : m_bus(std::move(bus))
        , m_answer(std::move(answer))
    {
    }

    QVariantMap receivedOptions;
    QString requestPath;
    int calls = 0;

public slots:
    // Qt fills in the last parameter itself; it is not an argument on the bus. It is needed to
    // learn the caller's name and to send the reply by hand.
    QDBusObjectPath Screenshot(const QString &parentWindow, const QVariantMap &options, const QDBusMessage &call)
    {
        Q_UNUSED(parentWindow);
        ++calls;
        receivedOptions = options;
        // A caller named :1.42 becomes 1_42, and with the token abc the request path ends in
        // /request/1_42/abc. The picker can work out the same path before it calls.
        const QString sender = call.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        requestPath = m_answer.ownRequestPath
            ? portalPath + QStringLiteral("/request/") + sender + QStringLiteral("/older1")
            : portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/')
                + options.value(QStringLiteral("handle_token")).toString();

        // Stops Qt from replying with the returned value. The reply is sent by hand below, which
        // fixes its place before or after the Response signal.
        call.setDelayedReply(true);
        if (m_answer.when == PortalAnswer::beforeReply)
            sendResponse();
        m_bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
        // The timer fires once control is back in the event loop, by when the reply has been sent.
        // Only the service name is given up; the connection stays open for the next test.
        if (m_answer.quitInstead)
            QTimer::singleShot(0, this, [this] { m_bus.unregisterService(portalService); });
        else if (m_answer.when == PortalAnswer::afterReply)
            QTimer::singleShot(0, this, &StandInScreenshotPortal::sendResponse);
        return QDBusObjectPath();
    }

private:
    void sendResponse()
    {
        // The signal comes from the request path and names no receiver, so the picker gets it only
        // if it listens there.
        QDBusMessage signal = QDBusMessage::createSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << m_answer.response << m_answer.results;
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    PortalAnswer m_answer;
};

// Red and green give away x and y, so a shifted or flipped copy does not compare equal. The
// largest values are 63 * 4 = 252, 47 * 5 = 235 and 63 * 3 = 189, so no channel overflows.
QImage patternImage()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
    return image;
}

}

Q_DECLARE_METATYPE(PortalAnswer)

class TestScreenshotPortal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void copiesThePortalsPicture_data();
    void copiesThePortalsPicture();
    void refusalIsACancellation_data();
    void refusalIsACancellation();
    void failsWithAMessage_data();
    void failsWithAMessage();

private:
    void runPicker(const PortalAnswer &answer, bool portalPresent = true);
    QString outputPath() const { return m_dir->filePath(QStringLiteral("region.png")); }
    // Hidden entries count too, so a temporary file left beside the output fails the comparison.
    QStringList outputFolder() const
    {
        return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    PrivateSessionBus m_bus;
    QString m_busAddress;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInScreenshotPortal> m_portal;
    // One process object serves all the tests, so each has to leave it not running before the next
    // start().
    QProcess m_picker;
    QByteArray m_standardError;
};

void TestScreenshotPortal::initTestCase()
{
    // A bus of our own that starts no services, so no real portal answers.
    QVERIFY(m_bus.start());
    m_busAddress = m_bus.address();
    QVERIFY(QDBusConnection::connectToBus(m_busAddress, QStringLiteral("portal")).isConnected());
}

void TestScreenshotPortal::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

void TestScreenshotPortal::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestScreenshotPortal::cleanup()
{
    if (m_picker.state() != QProcess::NotRunning) {
        m_picker.kill();
        m_picker.waitForFinished(patienceMs);
    }
    QDBusConnection bus(QStringLiteral("portal"));
    bus.unregisterObject(portalPath);
    bus.unregisterService(portalService);
    m_portal.reset();
}

void TestScreenshotPortal::runPicker(const PortalAnswer &answer, bool portalPresent)
{
    QDBusConnection bus(QStringLiteral("portal"));
    m_portal = std::make_unique<StandInScreenshotPortal>(bus, answer);
    if (portalPresent) {
        QVERIFY(bus.registerObject(portalPath, m_portal.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(portalService));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DISPLAY gone and WAYLAND_DISPLAY set, the environment describes a Wayland session
    // without X11, even when the tests themselves run under X11.
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("scrivo-test-wayland"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    m_picker.setProcessEnvironment(env);
    m_picker.start(TestEnvironment::binaryPath(QStringLiteral("scrivo-screencapture")),
                   {QStringLiteral("-i"), outputPath()});
    QVERIFY2(m_picker.waitForStarted(patienceMs), qPrintable(m_picker.errorString()));
    // The stand-in answers from this event loop, so wait while running it.
    QTRY_VERIFY_WITH_TIMEOUT(m_picker.state() == QProcess::NotRunning, patienceMs);
    QCOMPARE(m_picker.exitStatus(), QProcess::NormalExit);
    m_standardError = m_picker.readAllStandardError();
    if (portalPresent) {
        QCOMPARE(m_portal->calls, 1);
        QCOMPARE(m_portal->receivedOptions.value(QStringLiteral("interactive")), QVariant(true));
        QVERIFY(!m_portal->receivedOptions.value(QStringLiteral("handle_token")).toString().isEmpty());
    }
}

void TestScreenshotPortal::copiesThePortalsPicture_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("when");
    QTest::addColumn<bool>("ownRequestPath");

    QTest::newRow("PNG") << QStringLiteral("png") << int(PortalAnswer::afterReply) << false;
    // The Response goes out before the reply has told the caller the request path, so the picker
    // must already be listening on the path made from its token.
    QTest::newRow("answer before the call returns") << QStringLiteral("png") << int(PortalAnswer::beforeReply) << false;
    // The path made from the token stays silent here, so the picker has to follow the one in the
    // reply.
    QTest::newRow("older portal with its own request path")
        << QStringLiteral("png") << int(PortalAnswer::afterReply) << true;
    QTest::newRow("JPEG is turned into PNG") << QStringLiteral("jpg") << int(PortalAnswer::afterReply) << false;
}

void TestScreenshotPortal::copiesThePortalsPicture()
{
    QFETCH(QString, format);
    QFETCH(int, when);
    QFETCH(bool, ownRequestPath);

    QTemporaryDir portalFolder;
    const QString portalFile = portalFolder.filePath(QStringLiteral("Screenshot.") + format);
    QVERIFY(patternImage().save(portalFile));
    // Read back from the file rather than taken from patternImage(), because JPEG is lossy and its
    // pixels differ from the pattern.
    const QImage portalPicture(portalFile);
    // An earlier screenshot of the user's beside it.
    const QString earlier = portalFolder.filePath(QStringLiteral("Screenshot from yesterday.png"));
    QVERIFY(patternImage().save(earlier));

    PortalAnswer answer;
    answer.when = PortalAnswer::When(when);
    answer.ownRequestPath = ownRequestPath;
    answer.results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(portalFile).toString());
    runPicker(answer);

    QVERIFY2(m_picker.exitCode() == 0, m_standardError.constData());
    QImageReader reader(outputPath());
    QCOMPARE(reader.format(), QByteArray("png"));
    // QImage counts a different pixel format as a difference, so both sides are brought to one
    // format first.
    QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), portalPicture.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(outputFolder(), QStringList{QStringLiteral("region.png")});
    // The file the portal saved for this request is removed once copied, and nothing else.
    QCOMPARE(QDir(portalFolder.path()).entryList(QDir::Files), QStringList{QFileInfo(earlier).fileName()});
}

void TestScreenshotPortal::refusalIsACancellation_data()
{
    QTest::addColumn<uint>("response");

    QTest::newRow("dismissed by the user") << 1u;
    QTest::newRow("refused") << 2u;
}

// A refusal is quiet: nothing on standard error, no file and exit code 1, where the failures below
// give 2.
void TestScreenshotPortal::refusalIsACancellation()
{
    QFETCH(uint, response);

    PortalAnswer answer;
    answer.response = response;
    runPicker(answer);

    QCOMPARE(m_standardError, QByteArray());
    QCOMPARE(m_picker.exitCode(), 1);
    QCOMPARE(outputFolder(), QStringList());
}

void TestScreenshotPortal::failsWithAMessage_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("quitInstead");
    QTest::addColumn<bool>("portalPresent");
    QTest::addColumn<QString>("message");

    QTest::newRow("no picture named") << QString() << false << true
                                      << QStringLiteral("did not say where it saved the picture");
    QTest::newRow("the picture is gone") << QStringLiteral("file:///nonexistent/Screenshot.png") << false << true
                                         << QStringLiteral("Could not read the screenshot");
    // A marker, not a uri: the test swaps it for a text file in its own temporary folder, which
    // does not exist yet when the rows are made.
    QTest::newRow("not a picture") << QStringLiteral("NOT_A_PICTURE") << false << true
                                   << QStringLiteral("is not a picture that can be read");
    QTest::newRow("the portal quits before answering") << QString() << true << true
                                                       << QStringLiteral("quit before it answered");
    QTest::newRow("no portal on the bus") << QString() << false << false
                                          << QStringLiteral("screenshot portal is not available");
}

void TestScreenshotPortal::failsWithAMessage()
{
    QFETCH(QString, uri);
    QFETCH(bool, quitInstead);
    QFETCH(bool, portalPresent);
    QFETCH(QString, message);

    QTemporaryDir portalFolder;
    if (uri == QLatin1String("NOT_A_PICTURE")) {
        // The file closes at the end of this block, so its text is written out before the picker
        // starts.
        QFile file(portalFolder.filePath(QStringLiteral("Screenshot.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is text, not a picture");
        uri = QUrl::fromLocalFile(file.fileName()).toString();
    }
    PortalAnswer answer;
    // A missing key, not an empty value, stands for a portal that names no picture.
    if (!uri.isEmpty())
        answer.results.insert(QStringLiteral("uri"), uri);
    answer.quitInstead = quitInstead;
    runPicker(answer, portalPresent);

    const QString standardError = QString::fromLocal8Bit(m_standardError);
    QCOMPARE(m_picker.exitCode(), 2);
    QVERIFY2(standardError.contains(message), qPrintable(standardError));
    QCOMPARE(outputFolder(), QStringList());
    // A picture that could not be copied is not thrown away.
    if (QUrl(uri).isLocalFile() && QUrl(uri).toLocalFile().startsWith(portalFolder.path()))
        QVERIFY(QFile::exists(QUrl(uri).toLocalFile()));
}

SCRIVO_TEST_MAIN(TestScreenshotPortal)
#include "tst_screenshotportal.moc"
