/*
 * Draws a checkable button as a track with a knob at its left or right end. The checked state and
 * the toggled() signal come from QAbstractButton; this class adds the size, the clickable area and
 * the picture, which StatusMenuView::drawing() keeps for reuse.
 */
#include "StatusMenuSwitch.h"

#include "MenuBar/StatusMenuView.h"

#include <QPainter>

StatusMenuSwitch::StatusMenuSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key; a click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StatusMenuSwitch::sizeHint() const
{
    // As high as StatusMenuPreferenceRow::rowHeight, so the switch fills its row.
    return QSize(24, 13);
}

bool StatusMenuSwitch::hitButton(const QPoint &position) const
{
    // The corners outside the rounded track count as well.
    return rect().contains(position);
}

void StatusMenuSwitch::paintEvent(QPaintEvent *)
{
    const QColor on = palette().color(QPalette::Highlight);
    const QColor trackLine = isChecked() ? on.darker(110) : StatusMenuView::labelColor(this, 0.2);
    const QColor trackFill = isChecked() ? on : StatusMenuView::labelColor(this, 0.1);
    const QColor knobLine = StatusMenuView::labelColor(this, 0.15);
    const bool checked = isChecked();
    const bool focused = hasFocus();
    // The last number packs both flags, the shift binding before the or: 0 is off, 1 on, 2 off
    // with focus, 3 on with focus.
    const QString key = QStringLiteral("switch|%1|%2|%3|%4|%5")
                            .arg(trackLine.name(QColor::HexArgb), trackFill.name(QColor::HexArgb),
                                 knobLine.name(QColor::HexArgb), on.name(QColor::HexArgb))
                            .arg(int(checked) | int(focused) << 1);
    const QRectF bounds(rect());
    const QPixmap drawn = StatusMenuView::drawing(key, size(), this, [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = track.height() / 2;
        painter.setPen(QPen(trackLine, 1));
        painter.setBrush(trackFill);
        painter.drawRoundedRect(track, radius, radius);

        const qreal knob = track.height() - 2;
        // One unit of track stays free around the knob: with a track 12 high the knob is 10 wide
        // and starts at 1.5 when off, at 23.5 - 1 - 10 = 12.5 when on.
        const qreal x = checked ? track.right() - 1 - knob : track.left() + 1;
        painter.setPen(QPen(knobLine, 0.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
        if (focused) {
            painter.setPen(QPen(on, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(track, radius, radius);
        }
    });
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn);
}
