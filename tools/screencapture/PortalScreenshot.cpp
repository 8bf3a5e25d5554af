#include "PortalScreenshot.h"

#include "ExitStatus.h"
#include "ScreenshotFile.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>

#include <cstdio>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString responseSignal = QStringLiteral("Response");

// The portal's answers: 0 the picture was taken, 1 the user dismissed the
// dialog, 2 the request ended otherwise (refused, for one).
constexpr uint responseSuccess = 0;

}

PortalScreenshot::PortalScreenshot(QString outputPath)
    : m_outputPath(std::move(outputPath))
{
}

bool PortalScreenshot::start(QString *errorMessage)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *errorMessage = QStringLiteral("No session bus, so the desktop's screenshot portal cannot be asked: %1")
                            .arg(bus.lastError().message());
        return false;
    }

    m_portalWatcher = new QDBusServiceWatcher(portalService, bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_portalWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        end(ExitStatus::failed, QStringLiteral("The desktop's screenshot portal quit before it answered."));
    });

    // Answers are taken from all of the portal's request objects and sorted
    // by path here: subscribing to one path only once the call has returned
    // could miss a quick answer. The portal names the request object after
    // our bus name and the token; older portals choose it themselves and name
    // it in the call's reply.
    const QString token = QStringLiteral("scrivo%1").arg(QRandomGenerator::global()->generate());
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath = QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token);
    if (!bus.connect(portalService, QString(), requestInterface, responseSignal, this,
                     SLOT(onResponse(uint, QVariantMap, QDBusMessage)))) {
        *errorMessage = QStringLiteral("Could not listen for the screenshot portal's answer: %1")
                            .arg(bus.lastError().message());
        return false;
    }
    m_listening = true;

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    const QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("interactive"), true},
    };
    call << QString() << options;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalScreenshot::onCallReturned);
    return true;
}

void PortalScreenshot::onCallReturned(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (m_ended)
        return;
    if (reply.isError()) {
        end(ExitStatus::failed,
            QStringLiteral("The desktop's screenshot portal is not available: %1").arg(reply.error().message()));
        return;
    }
    m_requestPath = reply.value().path();
    m_callReturned = true;
    const auto early = m_earlyAnswers.constFind(m_requestPath);
    if (early != m_earlyAnswers.constEnd()) {
        const auto [response, results] = *early;
        m_earlyAnswers.clear();
        handleAnswer(response, results);
        return;
    }
    m_earlyAnswers.clear();
}

void PortalScreenshot::onResponse(uint response, const QVariantMap &results, const QDBusMessage &message)
{
    if (m_ended)
        return;
    if (message.path() == m_requestPath)
        handleAnswer(response, results);
    else if (!m_callReturned)
        m_earlyAnswers.insert(message.path(), {response, results});
}

void PortalScreenshot::handleAnswer(uint response, const QVariantMap &results)
{
    if (response != responseSuccess) {
        // No picture, as when the user backs out of the X11 picker.
        end(ExitStatus::cancelled);
        return;
    }
    const QString uri = results.value(QStringLiteral("uri")).toString();
    const QUrl url(uri);
    if (!url.isLocalFile()) {
        end(ExitStatus::failed,
            QStringLiteral("The screenshot portal did not say where it saved the picture (\"%1\").").arg(uri));
        return;
    }
    const QString portalFile = url.toLocalFile();
    QString errorMessage;
    if (!ScreenshotFile::copyPicture(portalFile, m_outputPath, &errorMessage)) {
        // Its file is then the only copy of the picture: it stays.
        end(ExitStatus::failed, errorMessage);
        return;
    }
    // The portal saved the picture for this request only (in the user's
    // pictures, often): once copied it is removed, that one file and nothing else.
    QFile copied(portalFile);
    if (!copied.remove())
        std::fprintf(stderr, "The screenshot portal's copy \"%s\" could not be removed: %s\n",
                     qPrintable(portalFile), qPrintable(copied.errorString()));
    end(ExitStatus::taken);
}

void PortalScreenshot::stopListening()
{
    if (!m_listening)
        return;
    QDBusConnection::sessionBus().disconnect(portalService, QString(), requestInterface, responseSignal, this,
                                             SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_listening = false;
}

void PortalScreenshot::end(int exitStatus, const QString &errorMessage)
{
    if (m_ended)
        return;
    m_ended = true;
    stopListening();
    emit finished(exitStatus, errorMessage);
}
