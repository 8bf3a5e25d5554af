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
#include <QRandomGenerator>
#include <QUrl>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

enum PortalResponse : uint { responseSuccess = 0, responseCancelled = 1, responseOther = 2 };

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

    // The portal names the request object after our bus name and this token.
    // Listening there before calling means a quick answer cannot be missed.
    const QString token = QStringLiteral("scrivo%1").arg(QRandomGenerator::global()->generate());
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    if (!listenOn(QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token))) {
        *errorMessage = QStringLiteral("Could not listen for the screenshot portal's answer: %1")
                            .arg(bus.lastError().message());
        return false;
    }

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
    // Older portals choose the request object themselves.
    const QString requestPath = reply.value().path();
    if (requestPath != m_requestPath) {
        stopListening();
        if (!listenOn(requestPath)) {
            end(ExitStatus::failed, QStringLiteral("Could not listen for the screenshot portal's answer: %1")
                                        .arg(QDBusConnection::sessionBus().lastError().message()));
        }
    }
}

bool PortalScreenshot::listenOn(const QString &requestPath)
{
    if (!QDBusConnection::sessionBus().connect(portalService, requestPath, requestInterface,
                                               QStringLiteral("Response"), this,
                                               SLOT(onResponse(uint, QVariantMap))))
        return false;
    m_requestPath = requestPath;
    return true;
}

void PortalScreenshot::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    QDBusConnection::sessionBus().disconnect(portalService, m_requestPath, requestInterface,
                                             QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void PortalScreenshot::onResponse(uint response, const QVariantMap &results)
{
    if (m_ended)
        return;
    if (response != responseSuccess) {
        // responseCancelled: the user dismissed it; responseOther: refused or
        // ended otherwise. Either way no picture, like backing out.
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
    // The portal's own file stays where the portal put it.
    QString errorMessage;
    if (!ScreenshotFile::copyPicture(url.toLocalFile(), m_outputPath, &errorMessage)) {
        end(ExitStatus::failed, errorMessage);
        return;
    }
    end(ExitStatus::taken);
}

void PortalScreenshot::end(int exitStatus, const QString &errorMessage)
{
    if (m_ended)
        return;
    m_ended = true;
    stopListening();
    emit finished(exitStatus, errorMessage);
}
