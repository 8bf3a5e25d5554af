#pragma once

#include <QObject>

class QWidget;

// Makes a plain widget clickable: a left press and release inside it, or
// Space or Enter while it has the keyboard focus, emits clicked(). It lives
// as long as the widget it watches.
class ClickGestureRecognizer : public QObject
{
    Q_OBJECT

public:
    explicit ClickGestureRecognizer(QWidget *view);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_view;
    bool m_pressed = false;
};
