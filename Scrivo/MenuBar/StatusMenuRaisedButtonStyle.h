#pragma once

#include <QProxyStyle>

// The look of the popover's capture buttons: a rounded plate of the thin
// material with a purple outline and a soft shadow; held down, the button
// sinks by a point, darkens, and its outline strengthens while the shadow
// weakens. No hover or focus look. Set on the buttons it draws.
class StatusMenuRaisedButtonStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 6;

    // One instance serves every capture button.
    static StatusMenuRaisedButtonStyle &shared();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    // The outline's colour, opacity and width in either state.
    static QColor outlineColor(bool pressed);
    static qreal outlineWidth(bool pressed);

private:
    StatusMenuRaisedButtonStyle();
};
