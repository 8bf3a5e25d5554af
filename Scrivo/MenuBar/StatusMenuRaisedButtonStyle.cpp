#include "StatusMenuRaisedButtonStyle.h"

#include "MenuBar/StatusMenuView.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionButton>

StatusMenuRaisedButtonStyle &StatusMenuRaisedButtonStyle::shared()
{
    // Made once, never destroyed: buttons refer to it until the very end.
    static StatusMenuRaisedButtonStyle *style = new StatusMenuRaisedButtonStyle;
    return *style;
}

StatusMenuRaisedButtonStyle::StatusMenuRaisedButtonStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QColor StatusMenuRaisedButtonStyle::outlineColor(bool pressed)
{
    QColor color = QColor::fromRgbF(0.49f, 0.30f, 0.72f);
    color.setAlphaF(pressed ? 1.0f : 0.88f);
    return color;
}

qreal StatusMenuRaisedButtonStyle::outlineWidth(bool pressed)
{
    return pressed ? 1.5 : 1.25;
}

void StatusMenuRaisedButtonStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                              const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool pressed = button->state & State_Sunken;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Room for the outline and the shadow inside the button's own bounds.
    QRectF plate = QRectF(button->rect).adjusted(1, 1, -1, -2);
    if (pressed)
        plate.translate(0, 1);
    QPainterPath shape;
    shape.addRoundedRect(plate, cornerRadius, cornerRadius);

    // The shadow: black, 1 point down (none while pressed), blurred by a few faint rings.
    const qreal shadowOpacity = pressed ? 0.05 : 0.16;
    const qreal shadowOffset = pressed ? 0 : 1;
    const int rings = pressed ? 1 : 2;
    for (int ring = rings; ring >= 1; --ring) {
        QPainterPath blur;
        const qreal grow = ring * 0.5;
        blur.addRoundedRect(plate.translated(0, shadowOffset).adjusted(-grow, -grow, grow, grow), cornerRadius + grow,
                            cornerRadius + grow);
        painter->fillPath(blur, QColor::fromRgbF(0, 0, 0, float(shadowOpacity / rings)));
    }
    // Plate of the window's colour first, so that the shadow does not show through the material.
    painter->fillPath(shape, button->palette.color(QPalette::Window));
    painter->fillPath(shape, StatusMenuView::thinMaterialColor(widget));
    if (pressed)
        painter->fillPath(shape, StatusMenuView::labelColor(widget, 0.08));

    painter->setPen(button->palette.color(QPalette::ButtonText));
    painter->setFont(widget ? widget->font() : painter->font());
    painter->drawText(plate, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);

    QPen outline(outlineColor(pressed), outlineWidth(pressed));
    painter->setPen(outline);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(shape);
    painter->restore();
}
