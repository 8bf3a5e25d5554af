#include "StatusMenuSwitch.h"

#include "MenuBar/StatusMenuView.h"

#include <QPainter>

StatusMenuSwitch::StatusMenuSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StatusMenuSwitch::sizeHint() const
{
    return QSize(24, 13);
}

bool StatusMenuSwitch::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void StatusMenuSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    const QColor on = palette().color(QPalette::Highlight);
    painter.setPen(QPen(isChecked() ? on.darker(110) : StatusMenuView::labelColor(this, 0.2), 1));
    painter.setBrush(isChecked() ? on : StatusMenuView::labelColor(this, 0.1));
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 2;
    const qreal x = isChecked() ? track.right() - 1 - knob : track.left() + 1;
    painter.setPen(QPen(StatusMenuView::labelColor(this, 0.15), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(on, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, radius, radius);
    }
}
