/*
 * Shows a still picture of one screen in a window over that screen, dimmed except for the selected
 * region. Pointer positions come in as device pixels and are turned into picture pixels by
 * physicalPoint; the selection stays in those pixels and is scaled to the widget's logical pixels
 * only for repainting. Escape is passed on as a signal, and the owner decides what it means.
 */
#include "RegionOverlay.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

// An alpha of 110 out of 255 leaves about 57% of the brightness: a value of 200 shows as about
// 114.
const QColor dimming(0, 0, 0, 110);
const QColor outline(255, 255, 255);

// The result is an edge between pixels, from 0 to extent, not a pixel index. With an extent of
// 1920, -5 gives 0, 1918 stays and 1919 gives 1920, so a drag from 100 to 1919 is 1820 wide.
int toPhysical(int pixel, int extent)
{
    pixel = qBound(0, pixel, extent);
    return pixel >= extent - 1 ? extent : pixel;
}

}

RegionOverlay::RegionOverlay(QScreen *screen, QImage frozen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    , m_frozen(std::move(frozen))
    , m_screenGeometry(screen->geometry())
{
    // Regions and painting work in the picture's own pixels.
    m_frozen.setDevicePixelRatio(1);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // RegionPicker owns the overlays through unique_ptr, so closing one must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Scrivo region picker"));
    setScreen(screen);
    setGeometry(m_screenGeometry);
}

QRect RegionOverlay::deviceGeometry() const
{
    // A screen's top left corner is the same in device and in logical pixels.
    return QRect(m_screenGeometry.topLeft(), m_frozen.size());
}

QPoint RegionOverlay::physicalPoint(const QPoint &devicePosition) const
{
    const QPoint local = devicePosition - m_screenGeometry.topLeft();
    return QPoint(toPhysical(local.x(), m_frozen.width()), toPhysical(local.y(), m_frozen.height()));
}

// At a scale of 1.5, a 1920 pixel wide picture fills 1280 logical pixels, and x = 300 becomes 200.
// The picture must not be empty, as its size is the divisor.
QRectF RegionOverlay::toLogical(const QRect &physical) const
{
    const qreal sx = qreal(width()) / m_frozen.width();
    const qreal sy = qreal(height()) / m_frozen.height();
    return QRectF(physical.x() * sx, physical.y() * sy, physical.width() * sx, physical.height() * sy);
}

void RegionOverlay::setSelection(const QRect &selection)
{
    if (selection == m_selection)
        return;
    // Repaint only what changed, with room for the outline.
    const QRectF changed = toLogical(m_selection).united(toLogical(selection));
    // The old selection had to be measured before this, or its outline would stay on the screen.
    m_selection = selection;
    update(changed.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void RegionOverlay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF whole = rect();
    const QRectF picture = m_frozen.rect();
    painter.drawImage(whole, m_frozen, picture);
    // The colour is translucent, so the picture is drawn afresh beneath it each time; otherwise
    // repeated repaints would darken it further.
    painter.fillRect(event->rect(), dimming);
    if (m_selection.isEmpty())
        return;
    const QRectF selection = toLogical(m_selection);
    painter.drawImage(selection, m_frozen, QRectF(m_selection));
    QPen pen(outline);
    pen.setCosmetic(true);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Just outside the region, so the outline hides none of it.
    painter.drawRect(selection.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void RegionOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        emit escapePressed();
}
