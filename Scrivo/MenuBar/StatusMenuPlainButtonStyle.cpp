/*
 * Paints push buttons as a bare icon and label and tool buttons as a bare icon, handing other
 * controls to the wrapped Fusion style. Both draw methods first cast the option to the type they
 * need; a failed cast, a null option included, also ends in the base style. The "leading" property
 * is read from the widget at each paint, so one instance can serve buttons with different
 * alignment.
 */
#include "StatusMenuPlainButtonStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QWidget>

StatusMenuPlainButtonStyle &StatusMenuPlainButtonStyle::shared()
{
    // Made once, never destroyed: buttons refer to it until the very end.
    static StatusMenuPlainButtonStyle *style = new StatusMenuPlainButtonStyle;
    return *style;
}

// The proxy takes ownership of the Fusion style given here, and what this class does not override
// is answered by it.
StatusMenuPlainButtonStyle::StatusMenuPlainButtonStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void StatusMenuPlainButtonStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                             const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool leading = widget && widget->property("leading").toBool();
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | (leading ? Qt::AlignLeading : Qt::AlignHCenter);
    QRect area = button->rect;
    if (!button->icon.isNull()) {
        const QRect iconArea(area.left(), area.top() + (area.height() - button->iconSize.height()) / 2,
                             button->iconSize.width(), button->iconSize.height());
        button->icon.paint(painter, iconArea);
        // QRect::right() is the last column inside, hence the 1: an icon 16 wide at 0 ends at 15
        // and the text area starts at 16. Text that is not leading is therefore centred in what
        // the icon leaves, not in the whole button.
        area.setLeft(iconArea.right() + 1);
    }
    if (!button->text.isEmpty())
        drawItemText(painter, area, flags, button->palette, button->state & State_Enabled, button->text,
                     QPalette::ButtonText);
    if (button->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the part the two options have in common, so the focus frame gets the button's
        // rectangle, state and palette.
        focus.QStyleOption::operator=(*button);
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

void StatusMenuPlainButtonStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                    QPainter *painter, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    if (control != CC_ToolButton || !button) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Only the icon, centred.
    const QRect iconArea(button->rect.center().x() - button->iconSize.width() / 2 + 1,
                         button->rect.center().y() - button->iconSize.height() / 2 + 1, button->iconSize.width(),
                         button->iconSize.height());
    // The 1 added above makes up for QRect::center() rounding down: in a button 24 wide at 0 the
    // centre is 11, and 11 - 8 + 1 puts an icon 16 wide at 4, with 4 pixels free on either side.
    button->icon.paint(painter, iconArea);
    if (button->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*button);
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}
