#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QWidget;

// The compositing layer of a view: a background colour painted under the
// view's content, a border drawn over it and its children, a corner radius,
// and clipping of the view and its children to the rounded bounds. A view
// gets one when it first asks for layer styling; it lives as the view's child.
// Main thread only.
class ViewLayer : public QObject
{
    Q_OBJECT

public:
    // The view's layer, made when it has none.
    static ViewLayer *ensure(QWidget *view);
    // The view's layer, or null when it never had one.
    static ViewLayer *of(const QWidget *view);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);

    QWidget *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ViewLayer(QWidget *view);
    void updateMask();
    void updateBorder();
    void paintBackground();

    QWidget *m_view;
    QPointer<QWidget> m_border;
    QColor m_backgroundColor = Qt::transparent;
    qreal m_cornerRadius = 0;
    qreal m_borderWidth = 0;
    QColor m_borderColor = Qt::black;
    bool m_masksToBounds = false;
};
