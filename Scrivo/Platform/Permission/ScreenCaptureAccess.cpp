/*
 * Each question is settled in the same order: a test override first, then the session type, then
 * either a one-pixel read from the X server or a property query to the desktop portal over D-Bus.
 * The blocking and the asynchronous form share the override, the session check, the pixel probe
 * and the portal message, and differ in how the portal's reply is awaited and delivered. Nothing
 * is cached, so a later call sees a changed session. The override is the one piece of shared state
 * and sits behind a mutex.
 */
#include "ScreenCaptureAccess.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPointer>

#include <cstdlib>
#include <mutex>
#include <xcb/xcb.h>

namespace {

std::mutex overrideMutex;
std::function<bool()> overrideAnswer;

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
}

bool canGrabX11Display()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screenNumber = 0;
    // A failed connect still yields a connection object that carries an error, so it has to be
    // tested with xcb_connection_has_error and released like a working one.
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    bool granted = false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen that the display string selects: for ":0.1" screenNumber is 1, so the
    // iterator moves once. If the server has fewer screens, rem reaches 0 and the answer stays
    // false.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem) {
        xcb_generic_error_t *error = nullptr;
        // Reading a single pixel of the root window puts the real question to the server at little
        // cost. A refusal arrives as an error with a null reply; both belong to the caller and are
        // freed, null or not.
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, it.data->root, 0, 0, 1, 1, ~0u),
            &error);
        granted = reply != nullptr && error == nullptr;
        free(reply);
        free(error);
    }
    xcb_disconnect(connection);
    return granted;
}

constexpr int portalTimeoutMs = 3000;

QDBusMessage portalVersionQuestion()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QStringLiteral("org.freedesktop.portal.Screenshot") << QStringLiteral("version");
    return message;
}

bool screenshotPortalPresent()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(portalVersionQuestion(), QDBus::Block, portalTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::function<bool()> currentOverride()
{
    std::lock_guard lock(overrideMutex);
    return overrideAnswer;
}

// Queues the call even when the value is already known, so answer never runs inside the caller's
// own stack frame. Qt drops the queued call if context is destroyed first.
void answerLater(QObject *context, std::function<void(bool)> answer, bool value)
{
    QMetaObject::invokeMethod(context, [answer = std::move(answer), value] { answer(value); }, Qt::QueuedConnection);
}

}

namespace ScreenCaptureAccess {

bool preflight()
{
    // Called outside the lock: the answer may itself ask again.
    if (const std::function<bool()> answer = currentOverride())
        return answer();
    if (isWaylandSession())
        return screenshotPortalPresent();
    return canGrabX11Display();
}

void preflight(QObject *context, std::function<void(bool)> answer)
{
    // The override itself runs here, on the calling thread; only delivery of its result is
    // deferred.
    if (const std::function<bool()> override = currentOverride()) {
        answerLater(context, std::move(answer), override());
        return;
    }
    if (!isWaylandSession()) {
        answerLater(context, std::move(answer), canGrabX11Display());
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answerLater(context, std::move(answer), false);
        return;
    }
    // Owned by context, so destroying context also removes the watcher and the answer is not
    // delivered. A time-out counts as an error and gives false.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(portalVersionQuestion(), portalTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer = std::move(answer)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         answer(!finished->isError());
                     });
}

void request(QObject *context, std::function<void(bool)> answer)
{
    preflight(context, std::move(answer));
}

void setOverrideForTesting(std::function<bool()> answer)
{
    std::lock_guard lock(overrideMutex);
    overrideAnswer = std::move(answer);
}

}
