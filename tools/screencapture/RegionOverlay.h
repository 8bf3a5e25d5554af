#pragma once

#include <QImage>
#include <QPoint>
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
    // Where the screen is on the display, in device pixels.
    QRect deviceGeometry() const;
    // The picture pixel at a display position in device pixels, kept on this
    // screen. A point on the last row or column stands for the edge, so a drag
    // to the edge takes the screen's last pixels too.
    QPoint physicalPoint(const QPoint &devicePosition) const;

    void setSelection(const QRect &selection);

signals:
    void escapePressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF toLogical(const QRect &physical) const;

    QImage m_frozen;
    QRect m_screenGeometry;
    QRect m_selection;
};
