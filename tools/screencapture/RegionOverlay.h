#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

class QScreen;

// Covers one screen with its frozen picture, dimmed, and shows the region
// being picked in full brightness. Regions are in the picture's (physical) pixels.
class RegionOverlay : public QWidget
{
    Q_OBJECT
public:
    RegionOverlay(QScreen *screen, QImage frozen);

    const QImage &frozen() const { return m_frozen; }
    bool containsGlobal(const QPointF &globalPosition) const;
    // The picture pixel under a global position, kept on this screen. A point
    // on the last row or column stands for the edge, so a drag to the edge
    // takes the screen's last pixels too.
    QPoint physicalPoint(const QPointF &globalPosition) const;

    void setSelection(const QRect &selection);

signals:
    void pressed(const QPointF &globalPosition, Qt::MouseButton button);
    void moved(const QPointF &globalPosition);
    void released(const QPointF &globalPosition, Qt::MouseButton button);
    void escapePressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF toLogical(const QRect &physical) const;

    QImage m_frozen;
    qreal m_scale = 1;
    QRect m_selection;
};
