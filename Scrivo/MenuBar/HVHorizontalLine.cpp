/*
 * Draws the separator from the widget's current size and colour at each paint event.
 */
#include "HVHorizontalLine.h"

#include "MenuBar/ViewStyling.h"

#include <QPainter>

void HVHorizontalLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ViewStyling::backgroundColor(this), 0.5));
    // Divided as a real number, so a height of 5 gives 2.5.
    const qreal middle = height() / 2.0;
    painter.drawLine(QPointF(0, middle), QPointF(width(), middle));
}
