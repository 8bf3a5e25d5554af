/*
 * Watches a widget's events and paints an outline on it while it has the focus, without consuming
 * an event, so the widget still handles them itself.
 */
#include "FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

FocusRing::FocusRing(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    view->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        m_view->update();
        break;
    case QEvent::Paint:
        // Drawn over the background, under the children, which keep clear of the edge.
        if (m_view->hasFocus()) {
            QPainter painter(m_view);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(m_view->palette().color(QPalette::Highlight), width));
            // The pen straddles its path: at width 2 the inset is 1, so the stroke covers the
            // outer 2 pixels and is not clipped.
            const qreal inset = width / 2.0;
            painter.drawRoundedRect(QRectF(m_view->rect()).adjusted(inset, inset, -inset, -inset), 4, 4);
        }
        break;
    default:
        break;
    }
    return false;
}
