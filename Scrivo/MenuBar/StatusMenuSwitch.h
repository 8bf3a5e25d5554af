#pragma once

#include <QAbstractButton>

// The small sliding on/off switch of the popover's preference rows: a
// rounded track, accent-coloured when on, with a round knob. It shows its
// state at once; a click flips it and emits toggled().
class StatusMenuSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit StatusMenuSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;
};
