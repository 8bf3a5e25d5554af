#include "RegionOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

const QColor dimming(0, 0, 0, 110);
const QColor outline(255, 255, 255);

int toPhysical(qreal logical, qreal scale, int extent)
{
    // Positions come from whole device pixels, so rounding gives the pixel back exactly.
    const int pixel = qBound(0, qRound(logical * scale), extent);
    return pixel >= extent - 1 ? extent : pixel;
}

}

RegionOverlay::RegionOverlay(QScreen *screen, QImage frozen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    , m_frozen(std::move(frozen))
    , m_scale(screen->devicePixelRatio())
{
    // Regions and painting work in the picture's own pixels.
    m_frozen.setDevicePixelRatio(1);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Scrivo region picker"));
    setScreen(screen);
    setGeometry(screen->geometry());
}

bool RegionOverlay::containsGlobal(const QPointF &globalPosition) const
{
    return rect().contains(mapFromGlobal(globalPosition).toPoint());
}

QPoint RegionOverlay::physicalPoint(const QPointF &globalPosition) const
{
    const QPointF local = mapFromGlobal(globalPosition);
    return QPoint(toPhysical(local.x(), m_scale, m_frozen.width()), toPhysical(local.y(), m_scale, m_frozen.height()));
}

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
    m_selection = selection;
    update(changed.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void RegionOverlay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF whole = rect();
    const QRectF picture = m_frozen.rect();
    painter.drawImage(whole, m_frozen, picture);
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

void RegionOverlay::mousePressEvent(QMouseEvent *event)
{
    emit pressed(event->globalPosition(), event->button());
}

void RegionOverlay::mouseMoveEvent(QMouseEvent *event)
{
    emit moved(event->globalPosition());
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    emit released(event->globalPosition(), event->button());
}

void RegionOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        emit escapePressed();
}
