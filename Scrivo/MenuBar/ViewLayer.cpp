/*
 * Gives a widget a background, border and rounded clipping without subclassing it. The layer is an
 * event filter on its view: at each paint event it fills the background first and then lets the
 * view paint itself. The border is drawn by a transparent child widget, made at the first positive
 * border width and kept on top as other children arrive. Setters store their value and then
 * repaint or remake the mask as needed. The layer and the border widget are both children of the
 * view and go with it.
 */
#include "ViewLayer.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace {

// The border is a child kept above the view's other children, so that it is
// drawn over them as a layer's border is.
class BorderOverlay : public QWidget
{
public:
    BorderOverlay(ViewLayer *layer, QWidget *view)
        : QWidget(view)
        , m_layer(layer)
    {
        // The overlay covers the whole view, so without this it would take the clicks meant for
        // the view and its children.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal width = m_layer->borderWidth();
        if (width <= 0 || m_layer->borderColor().alpha() == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The border lies inside the bounds, following the rounded corners.
        const QRectF bounds = rect();
        QPainterPath outer;
        outer.addRoundedRect(bounds, m_layer->cornerRadius(), m_layer->cornerRadius());
        // The border is the outer shape minus this inner one. In a 26 x 16 view with radius 8, a
        // width of 2 leaves 22 x 12 with radius 6. A width of 8 leaves no height, so the inner
        // path stays empty and the whole shape is filled.
        const QRectF innerBounds = bounds.adjusted(width, width, -width, -width);
        QPainterPath inner;
        if (innerBounds.width() > 0 && innerBounds.height() > 0) {
            const qreal innerRadius = qMax<qreal>(0, m_layer->cornerRadius() - width);
            inner.addRoundedRect(innerBounds, innerRadius, innerRadius);
        }
        painter.fillPath(outer.subtracted(inner), m_layer->borderColor());
    }

private:
    ViewLayer *m_layer;
};

QPainterPath roundedBounds(const QRectF &bounds, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

}

ViewLayer::ViewLayer(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    view->installEventFilter(this);
}

ViewLayer *ViewLayer::ensure(QWidget *view)
{
    if (ViewLayer *layer = of(view))
        return layer;
    return new ViewLayer(view);
}

ViewLayer *ViewLayer::of(const QWidget *view)
{
    if (!view)
        return nullptr;
    // Searches direct children only; otherwise a layer that belongs to a child widget could be
    // taken for this view's own.
    return view->findChild<ViewLayer *>(QString(), Qt::FindDirectChildrenOnly);
}

void ViewLayer::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    m_view->update();
}

void ViewLayer::setCornerRadius(qreal radius)
{
    m_cornerRadius = qMax<qreal>(0, radius);
    updateMask();
    m_view->update();
    if (m_border)
        m_border->update();
}

void ViewLayer::setBorderWidth(qreal width)
{
    m_borderWidth = qMax<qreal>(0, width);
    updateBorder();
}

void ViewLayer::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    updateBorder();
}

void ViewLayer::setMasksToBounds(bool masks)
{
    m_masksToBounds = masks;
    updateMask();
}

// The mask is in the view's coordinates and follows its size, so it is made anew at each resize as
// well as when the radius or the clipping changes.
void ViewLayer::updateMask()
{
    // Children never paint outside their parent, so plain bounds need no mask.
    if (m_masksToBounds && m_cornerRadius > 0 && !m_view->rect().isEmpty())
        m_view->setMask(QRegion(roundedBounds(m_view->rect(), m_cornerRadius).toFillPolygon().toPolygon()));
    else if (!m_view->mask().isEmpty())
        m_view->clearMask();
}

void ViewLayer::updateBorder()
{
    // Once made, the overlay stays: at width 0 it just draws nothing. The explicit show() is
    // needed because a child added to a visible widget stays hidden until shown.
    if (m_borderWidth > 0 && !m_border) {
        m_border = new BorderOverlay(this, m_view);
        m_border->setGeometry(m_view->rect());
        m_border->show();
    }
    if (m_border) {
        m_border->raise();
        m_border->update();
    }
}

void ViewLayer::paintBackground()
{
    if (m_backgroundColor.alpha() == 0)
        return;
    // This painter ends with the function, before the view opens its own; two painters may not be
    // active on one widget at once.
    QPainter painter(m_view);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedBounds(m_view->rect(), m_cornerRadius), m_backgroundColor);
}

bool ViewLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        // Runs inside the view's paint event, before the view paints itself.
        paintBackground();
        break;
    case QEvent::Resize:
        updateMask();
        if (m_border)
            m_border->setGeometry(m_view->rect());
        break;
    case QEvent::ChildAdded:
        // A new child is placed above its siblings and would cover the border, so the border is
        // raised again.
        if (m_border && static_cast<QChildEvent *>(event)->child() != m_border)
            m_border->raise();
        break;
    default:
        break;
    }
    // Returning true would swallow the event, and the view would neither paint nor handle its
    // resize.
    return false;
}
