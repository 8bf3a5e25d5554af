#pragma once

#include <QObject>

class QWidget;

// Draws a ring around a plain widget while it has the keyboard focus, for
// widgets that take the keyboard but paint nothing of their own to say so.
// It lives as long as the widget it marks.
class FocusRing : public QObject
{
    Q_OBJECT

public:
    explicit FocusRing(QWidget *view);

    static constexpr int width = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_view;
};
