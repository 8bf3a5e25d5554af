#pragma once

#include <QProxyStyle>

// The popover's plain buttons: no bezel, no background, no highlight; only
// the label, its text leading-aligned for a push button whose "leading"
// property is set. One shared instance serves every such button.
class StatusMenuPlainButtonStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static StatusMenuPlainButtonStyle &shared();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    StatusMenuPlainButtonStyle();
};
