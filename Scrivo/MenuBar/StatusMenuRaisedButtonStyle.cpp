/*
 * Draws a push button in three layers: a pixmap with the shadow and the plate, the title, and a
 * pixmap with the outline. Both pixmaps come from StatusMenuView::drawing(), which keeps them
 * under a key made of the colours and the pressed state, so a repaint with nothing changed costs
 * two pixmap copies and one text. Other control elements, and options of another type, go to the
 * wrapped Fusion style.
 */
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
    // Room for the outline and the shadow inside the button's own bounds.
    QRectF plate = QRectF(button->rect).adjusted(1, 1, -1, -2);
    // The bottom inset of 2 leaves room for this shift: in a button 30 high the plate spans 1 to
    // 28, and 2 to 29 while pressed. The title is laid out in the same rectangle and so sinks
    // along with it.
    if (pressed)
        plate.translate(0, 1);
    const auto shapeOf = [](const QRectF &rect) {
        QPainterPath shape;
        shape.addRoundedRect(rect, cornerRadius, cornerRadius);
        return shape;
    };
    // These colours are worked out before the drawing functions because they are part of the key
    // too.
    const QColor window = button->palette.color(QPalette::Window);
    const QColor material = StatusMenuView::thinMaterialColor(widget);
    const QColor darkening = StatusMenuView::labelColor(widget, 0.08);
    // Whatever changes the picture has to be in this text, or a stale pixmap would be shown, for
    // instance after a change of palette. Size and pixel ratio are missing here because drawing()
    // adds them itself; the outline's colour and width follow from the pressed state.
    const QString look = QStringLiteral("|%1|%2|%3|%4")
                             .arg(window.name(QColor::HexArgb), material.name(QColor::HexArgb),
                                  darkening.name(QColor::HexArgb))
                             .arg(pressed);
    const QRect area = button->rect;
    // The pixmaps have their origin at the button's corner: for a button at (10, 5) the plate at
    // (11, 6) becomes (1, 1).
    const QRectF local = plate.translated(-area.topLeft());
    // Under the title: the shadow, black, 1 point down (none while pressed),
    // blurred by a few faint rings; a plate of the window's colour, so that
    // the shadow does not show through the material; the material.
    const QPixmap under = StatusMenuView::drawing(QStringLiteral("raised-under") + look, area.size(), widget,
                                                  [&](QPainter &p) {
                                                      p.setRenderHint(QPainter::Antialiasing);
                                                      const qreal shadowOpacity = pressed ? 0.05 : 0.16;
                                                      const qreal shadowOffset = pressed ? 0 : 1;
                                                      const int rings = pressed ? 1 : 2;
                                                      // Each ring is a filled shape, the widest first, so
                                                      // they add up towards the middle. At rest two rings
                                                      // of 0.16 / 2 = 0.08 reach 1 and 0.5 points beyond
                                                      // the plate; pressed, a single one of 0.05 reaches
                                                      // 0.5. In a button 30 high the widest ends at 28 + 1
                                                      // + 1 = 30, just inside the pixmap; a larger offset
                                                      // or growth would be cut off.
                                                      for (int ring = rings; ring >= 1; --ring) {
                                                          const qreal grow = ring * 0.5;
                                                          QPainterPath blur;
                                                          blur.addRoundedRect(local.translated(0, shadowOffset)
                                                                                  .adjusted(-grow, -grow, grow, grow),
                                                                              cornerRadius + grow, cornerRadius + grow);
                                                          p.fillPath(blur, QColor::fromRgbF(0, 0, 0,
                                                                                            float(shadowOpacity / rings)));
                                                      }
                                                      const QPainterPath shape = shapeOf(local);
                                                      p.fillPath(shape, window);
                                                      p.fillPath(shape, material);
                                                      if (pressed)
                                                          p.fillPath(shape, darkening);
                                                  });
    // Over it: the outline.
    const QPixmap over = StatusMenuView::drawing(QStringLiteral("raised-over") + look, area.size(), widget,
                                                 [&](QPainter &p) {
                                                     p.setRenderHint(QPainter::Antialiasing);
                                                     // The pen is centred on the plate's edge, so half
                                                     // its width falls outside: at most 0.75, within the
                                                     // 1 point left free around the plate.
                                                     p.setPen(QPen(outlineColor(pressed), outlineWidth(pressed)));
                                                     p.setBrush(Qt::NoBrush);
                                                     p.drawPath(shapeOf(local));
                                                 });
    // The painter belongs to the caller, so its pen, font and hints are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->drawPixmap(area.topLeft(), under);
    painter->setPen(button->palette.color(QPalette::ButtonText));
    painter->setFont(widget ? widget->font() : painter->font());
    // The title is drawn afresh each time, so neither its text nor its font has to be in the key.
    painter->drawText(plate, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
    painter->drawPixmap(area.topLeft(), over);
    painter->restore();
}
