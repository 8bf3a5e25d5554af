#include "ScreenCaptureAccess.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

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
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    bool granted = false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem) {
        xcb_generic_error_t *error = nullptr;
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

bool screenshotPortalPresent()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QStringLiteral("org.freedesktop.portal.Screenshot") << QStringLiteral("version");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}

namespace ScreenCaptureAccess {

bool preflight()
{
    std::function<bool()> answer;
    {
        std::lock_guard lock(overrideMutex);
        answer = overrideAnswer;
    }
    // Called outside the lock: the answer may itself ask again.
    if (answer)
        return answer();
    if (isWaylandSession())
        return screenshotPortalPresent();
    return canGrabX11Display();
}

bool request()
{
    return preflight();
}

void setOverrideForTesting(std::function<bool()> answer)
{
    std::lock_guard lock(overrideMutex);
    overrideAnswer = std::move(answer);
}

}
