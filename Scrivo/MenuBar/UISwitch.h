#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QParallelAnimationGroup;

// An animated on/off switch for interface files: a rounded track 1.6 times as
// wide as it is high and a round knob that slides across it in 0.3 s. It is
// made by uic (there is no frame constructor); the properties below are the
// ones interface files can set. Main thread only.
class UISwitch : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn)
    Q_PROPERTY(bool hasToggleBorder READ hasToggleBorder WRITE setHasToggleBorder)
    Q_PROPERTY(qreal outlineWidth READ outlineWidth WRITE setOutlineWidth)
    Q_PROPERTY(qreal toggleBorderWidth READ toggleBorderWidth WRITE setToggleBorderWidth)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius RESET resetRadius)
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(QColor toggleColor READ toggleColor WRITE setToggleColor)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)

public:
    static constexpr int animationMilliseconds = 300;

    explicit UISwitch(QWidget *parent = nullptr);

    // Told the state after each change, once its animation has completed.
    std::function<void(bool)> callback;

    bool isOn() const { return m_isOn; }
    // Animates to the new state and then tells callback, as a click does.
    void setIsOn(bool on);
    bool hasToggleBorder() const { return m_hasToggleBorder; }
    void setHasToggleBorder(bool has);
    qreal outlineWidth() const { return m_outlineWidth; }
    void setOutlineWidth(qreal width);
    qreal toggleBorderWidth() const { return m_toggleBorderWidth; }
    void setToggleBorderWidth(qreal width);
    // The override, or (height - 2 x outlineWidth) / 2 without one.
    qreal radius() const;
    void setRadius(qreal radius);
    void resetRadius();
    QColor outlineColor() const { return m_outlineColor; }
    void setOutlineColor(const QColor &color);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color);
    QColor toggleColor() const { return m_toggleColor; }
    void setToggleColor(const QColor &color);
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &color);

    // The switch's height (16); the track is 1.6 times as wide.
    qreal switchHeight() const { return m_height; }
    QWidget *backVw() const { return m_backVw; }
    QWidget *circle() const { return m_circle; }
    // The knob's left inset in the track, its width and height.
    std::optional<qreal> leftConstraint() const { return m_leftConstraint; }
    std::optional<qreal> widthConstraint() const { return m_widthConstraint; }
    std::optional<qreal> heightConstraint() const { return m_heightConstraint; }
    // False while an animation runs: clicks are then ignored.
    bool acceptsInput() const { return m_acceptsInput; }

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal knobSize() const { return m_height - 2 * m_outlineWidth; }
    qreal trackBorderWidth() const;
    void updateAppearance(bool remakeKnobConstraints);
    void updateKnobBorder();
    void layoutKnob();
    void runToggleAnimation();
    QParallelAnimationGroup *startGroup();

    qreal m_height = 16;
    std::optional<qreal> m_leftConstraint;
    std::optional<qreal> m_heightConstraint;
    std::optional<qreal> m_widthConstraint;
    QWidget *m_backVw = nullptr;
    QWidget *m_circle = nullptr;
    std::optional<qreal> m_radius;
    bool m_isOn = false;
    bool m_hasToggleBorder = true;
    qreal m_outlineWidth = 2;
    qreal m_toggleBorderWidth = 2;
    QColor m_outlineColor = QColor(170, 170, 170);
    QColor m_fillColor = QColor(170, 170, 170);
    QColor m_toggleColor = Qt::white;
    QColor m_backColor = QColor::fromRgbF(0, 0, 0, 0.3f);

    bool m_acceptsInput = true;
    // The newest animation drives the knob and track; older ones only finish.
    QPointer<QParallelAnimationGroup> m_currentAnimation;
    int m_runningAnimations = 0;
};
