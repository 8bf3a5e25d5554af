#include "RegionPicker.h"

#include "ExitStatus.h"
#include "RegionOverlay.h"
#include "ScreenshotFile.h"
#include "X11InputGrab.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

// The keys of the shortcut that started the picker may still be held, and the
// program that owns the shortcut holds the keyboard until they are let go.
constexpr int grabPatienceMs = 1000;
constexpr int grabRetryMs = 20;
// Without a window manager mapping is immediate; this only guards a stuck server.
constexpr int showPatienceMs = 5000;
// The shutter sound is under a second; the app waits for this process, so
// the sound is not waited for longer than this.
constexpr int soundPatienceMs = 1000;

// X11 pointer button numbers.
constexpr int leftButton = 1;
constexpr int rightButton = 3;

}

RegionPicker::RegionPicker(QString outputPath, bool playSound)
    : m_outputPath(std::move(outputPath))
    , m_playSound(playSound)
{
    m_grabTimer.setInterval(grabRetryMs);
    connect(&m_grabTimer, &QTimer::timeout, this, &RegionPicker::tryGrabs);
}

RegionPicker::~RegionPicker()
{
    qApp->removeNativeEventFilter(this);
}

bool RegionPicker::start(QString *errorMessage)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        *errorMessage = QStringLiteral("The display has no screens to capture.");
        return false;
    }

    // Freeze every screen first, so what the user picks from is what was shown
    // when the picker was called, overlays and later changes aside.
    std::vector<QImage> pictures;
    for (QScreen *screen : screens) {
        QImage picture = screen->grabWindow(0).toImage();
        if (picture.isNull()) {
            *errorMessage = QStringLiteral("The screen \"%1\" could not be read.").arg(screen->name());
            return false;
        }
        pictures.push_back(std::move(picture));
    }

    for (qsizetype i = 0; i < screens.size(); ++i) {
        auto overlay = std::make_unique<RegionOverlay>(screens[i], std::move(pictures[size_t(i)]));
        RegionOverlay *raw = overlay.get();
        connect(raw, &RegionOverlay::escapePressed, this, [this] { end(ExitStatus::cancelled); });
        m_overlays.push_back(std::move(overlay));
    }

    // Input goes to the overlay of the screen the pointer is on.
    QScreen *pointerScreen = QGuiApplication::screenAt(QCursor::pos());
    m_inputOverlay = m_overlays.front().get();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (screens[i] == pointerScreen)
            m_inputOverlay = m_overlays[size_t(i)].get();
    }

    // The pointer is read from the server's own events, in device pixels:
    // Qt's rounding to logical pixels would lose pixels at fractional scales.
    qApp->installNativeEventFilter(this);
    for (const auto &overlay : m_overlays)
        overlay->show();
    m_inputOverlay->raise();
    m_inputOverlay->activateWindow();
    m_inputOverlay->setFocus(Qt::OtherFocusReason);
    m_shownClock.start();
    m_grabTimer.start();
    return true;
}

void RegionPicker::tryGrabs()
{
    QWindow *window = m_inputOverlay->windowHandle();
    // A window can only take the input once the server shows it.
    if (!window || !window->isExposed()) {
        if (m_shownClock.elapsed() > showPatienceMs)
            end(ExitStatus::failed, QStringLiteral("The region picker could not show its window on the display."));
        return;
    }
    if (!m_grabClock.isValid()) {
        m_grabClock.start();
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11) {
            end(ExitStatus::failed, QStringLiteral("The region picker needs an X11 connection."));
            return;
        }
        m_grab = std::make_unique<X11InputGrab>(x11->connection(), uint32_t(window->winId()));
    }

    const bool keyboard = m_grab->grabKeyboard();
    const bool pointer = m_grab->grabPointer();
    if (keyboard && pointer) {
        m_grabTimer.stop();
        return;
    }
    if (m_grabClock.elapsed() < grabPatienceMs)
        return;

    QString held;
    if (!keyboard && !pointer)
        held = QStringLiteral("the keyboard and the pointer");
    else if (!keyboard)
        held = QStringLiteral("the keyboard");
    else
        held = QStringLiteral("the pointer");
    end(ExitStatus::failed,
        QStringLiteral("Another program holds %1, so no region can be picked. Let go of any keys or mouse "
                       "buttons still held, close open menus, and try again.")
            .arg(held));
}

bool RegionPicker::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_ended)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS: {
        const auto *press = static_cast<const xcb_button_press_event_t *>(message);
        onPressed(QPoint(press->root_x, press->root_y), press->detail);
        return true;
    }
    case XCB_BUTTON_RELEASE: {
        const auto *release = static_cast<const xcb_button_release_event_t *>(message);
        onReleased(QPoint(release->root_x, release->root_y), release->detail);
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        const auto *motion = static_cast<const xcb_motion_notify_event_t *>(message);
        onMoved(QPoint(motion->root_x, motion->root_y));
        return true;
    }
    default:
        return false;
    }
}

RegionOverlay *RegionPicker::overlayAt(const QPoint &devicePosition) const
{
    for (const auto &overlay : m_overlays) {
        if (overlay->deviceGeometry().contains(devicePosition))
            return overlay.get();
    }
    return nullptr;
}

QRect RegionPicker::dragRect(const QPoint &devicePosition) const
{
    const QPoint end = m_dragOverlay->physicalPoint(devicePosition);
    return QRect(QPoint(qMin(m_anchor.x(), end.x()), qMin(m_anchor.y(), end.y())),
                 QSize(qAbs(end.x() - m_anchor.x()), qAbs(end.y() - m_anchor.y())));
}

void RegionPicker::onPressed(const QPoint &devicePosition, int button)
{
    if (button == rightButton) {
        end(ExitStatus::cancelled);
        return;
    }
    if (button != leftButton || m_dragOverlay)
        return;
    // A region lies on the screen where the drag starts.
    RegionOverlay *overlay = overlayAt(devicePosition);
    m_dragOverlay = overlay ? overlay : m_inputOverlay;
    m_anchor = m_dragOverlay->physicalPoint(devicePosition);
    m_dragOverlay->setSelection(QRect());
}

void RegionPicker::onMoved(const QPoint &devicePosition)
{
    if (m_dragOverlay)
        m_dragOverlay->setSelection(dragRect(devicePosition));
}

void RegionPicker::onReleased(const QPoint &devicePosition, int button)
{
    if (button != leftButton || !m_dragOverlay)
        return;
    const QRect region = dragRect(devicePosition);
    RegionOverlay *overlay = m_dragOverlay;
    m_dragOverlay = nullptr;
    if (region.isEmpty()) {
        overlay->setSelection(QRect());
        return;
    }
    take(overlay, region);
}

void RegionPicker::take(RegionOverlay *overlay, const QRect &region)
{
    const QImage picture = overlay->frozen().copy(region);
    m_ended = true;
    // Give the screen back before the file is written.
    releaseInput();

    QElapsedTimer soundClock;
    soundClock.start();
    if (m_playSound)
        m_sound.playEvent(QStringLiteral("screen-capture"), QStringLiteral("Screenshot taken"));

    QString errorMessage;
    bool written = false;
    if (picture.isNull())
        errorMessage = QStringLiteral("There is not enough memory to copy the picked region.");
    else
        written = ScreenshotFile::writeImage(picture, m_outputPath, &errorMessage);

    if (m_playSound)
        m_sound.waitForFinished(int(qMax<qint64>(0, soundPatienceMs - soundClock.elapsed())));
    emit finished(written ? ExitStatus::taken : ExitStatus::failed, errorMessage);
}

void RegionPicker::releaseInput()
{
    qApp->removeNativeEventFilter(this);
    m_grabTimer.stop();
    if (m_grab)
        m_grab->release();
    for (const auto &overlay : m_overlays)
        overlay->hide();
    // The caller may block next (writing, the sound); send the requests now.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        xcb_flush(x11->connection());
}

void RegionPicker::end(int exitStatus, const QString &errorMessage)
{
    if (m_ended)
        return;
    m_ended = true;
    releaseInput();
    emit finished(exitStatus, errorMessage);
}
