#pragma once

#include <QWidget>

// A hairline separator for interface files: a 0.5 px line across the middle,
// in the view's layer background colour (so invisible until one is given).
class HVHorizontalLine : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
