/*
 * Draws an on/off switch from two child widgets, a track and a knob, and animates between its two
 * states. The "on" look is no separate fill: the track's border grows until it covers the track.
 * The optional left, width and height values hold the knob's geometry, and layoutKnob() turns them
 * into pixels after each change. A press widens the knob; the release goes through setIsOn(),
 * which stores the state, runs the toggle animation and finally calls callback. Animations may
 * overlap, so each step first checks that its group is still the current one before it touches
 * anything.
 */
#include "UISwitch.h"

#include "MenuBar/ViewLayer.h"
#include "MenuBar/ViewStyling.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QVariantAnimation>

namespace {

// Makes one step of a group, with the same duration and easing for each, so that width, position
// and colour move in step. The group owns the step and deletes it with itself.
QVariantAnimation *animation(QParallelAnimationGroup *group, const QVariant &from, const QVariant &to)
{
    auto *step = new QVariantAnimation(group);
    step->setDuration(UISwitch::animationMilliseconds);
    step->setEasingCurve(QEasingCurve::InOutQuad);
    step->setStartValue(from);
    step->setEndValue(to);
    group->addAnimation(step);
    return step;
}

}

UISwitch::UISwitch(QWidget *parent)
    : QWidget(parent)
{
    // The track: a layer that does not clip, so the knob's shadow shows.
    m_backVw = new QWidget(this);
    // Both children let the mouse through, so that presses and releases land on the switch, which
    // handles them.
    m_backVw->setAttribute(Qt::WA_TransparentForMouseEvents);
    ViewLayer *track = ViewLayer::ensure(m_backVw);
    track->setBackgroundColor(m_backColor);

    m_circle = new QWidget(this);
    m_circle->setAttribute(Qt::WA_TransparentForMouseEvents);
    ViewStyling::setBackgroundColor(m_circle, Qt::white);
    ViewLayer *knob = ViewLayer::ensure(m_circle);
    knob->setBorderWidth(2);
    knob->setBorderColor(Qt::white);
    auto *shadow = new QGraphicsDropShadowEffect(m_circle);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.4f));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(2);
    m_circle->setGraphicsEffect(shadow);

    // With the defaults the knob measures 16 - 2 x 2 = 12 and starts 2 from the track's left edge,
    // the off position.
    m_leftConstraint = m_outlineWidth;
    m_widthConstraint = knobSize();
    m_heightConstraint = knobSize();
    setFixedSize(sizeHint());
    layoutKnob();
    updateAppearance(false);
}

QSize UISwitch::sizeHint() const
{
    return QSize(qRound(m_height * 1.6), qRound(m_height));
}

qreal UISwitch::radius() const
{
    return m_radius.value_or(knobSize() / 2);
}

// On, the width is 16 / 2 = 8: the border's upper and lower halves meet in the middle, so no
// background shows.
qreal UISwitch::trackBorderWidth() const
{
    // On, the border fills the track.
    return m_isOn ? m_height / 2 : m_outlineWidth;
}

void UISwitch::layoutKnob()
{
    // Centres the track when the widget is higher than the switch: in a height of 20 it starts at
    // (20 - 16) / 2 = 2.
    const int trackTop = (height() - qRound(m_height)) / 2;
    m_backVw->setGeometry(0, trackTop, qRound(m_height * 1.6), qRound(m_height));
    const qreal knobWidth = m_widthConstraint.value_or(knobSize());
    const qreal knobHeight = m_heightConstraint.value_or(knobSize());
    m_circle->setGeometry(QRectF(m_backVw->x() + m_leftConstraint.value_or(m_outlineWidth), (height() - knobHeight) / 2,
                                 knobWidth, knobHeight)
                              .toRect());
}

void UISwitch::updateAppearance(bool remakeKnobConstraints)
{
    // The knob's size depends on the outline: an outline of 3 leaves 16 - 2 x 3 = 10, so values
    // stored for the former outline have to be made anew.
    if (remakeKnobConstraints) {
        m_leftConstraint = m_outlineWidth;
        m_widthConstraint = knobSize();
        m_heightConstraint = knobSize();
        layoutKnob();
    }
    ViewLayer *track = ViewLayer::ensure(m_backVw);
    track->setCornerRadius(m_radius.value_or(m_height / 2));
    track->setBorderWidth(trackBorderWidth());
    track->setBorderColor(m_outlineColor);
    ViewLayer::ensure(m_circle)->setCornerRadius(m_radius ? *m_radius - m_outlineWidth : knobSize() / 2);
}

// Hiding the border draws it with width 0 and leaves m_toggleBorderWidth alone, so that showing it
// again brings the chosen width back.
void UISwitch::updateKnobBorder()
{
    ViewLayer::ensure(m_circle)->setBorderWidth(m_hasToggleBorder ? m_toggleBorderWidth : 0);
}

// Making the new group current is what silences the older ones: they run on to their end, but
// their steps no longer change anything.
QParallelAnimationGroup *UISwitch::startGroup()
{
    auto *group = new QParallelAnimationGroup(this);
    m_currentAnimation = group;
    return group;
}

// Animates from whatever is on screen now to the look of m_isOn, so a toggle that interrupts the
// press animation carries on without a jump. m_isOn must already hold the new state.
void UISwitch::runToggleAnimation()
{
    m_acceptsInput = false;
    // Counts toggles under way. When setIsOn() is called twice in quick succession, the first
    // group to finish leaves the count at 1 and input stays off until the second is done.
    ++m_runningAnimations;
    QParallelAnimationGroup *group = startGroup();
    ViewLayer *track = ViewLayer::ensure(m_backVw);
    const auto drives = [this, group] { return m_currentAnimation == group; };

    connect(animation(group, track->borderWidth(), trackBorderWidth()), &QVariantAnimation::valueChanged, this,
            [=, this](const QVariant &value) {
                if (drives())
                    track->setBorderWidth(value.toReal());
            });
    connect(animation(group, track->borderColor(), m_isOn ? m_fillColor : m_outlineColor), &QVariantAnimation::valueChanged,
            this, [=, this](const QVariant &value) {
                if (drives())
                    track->setBorderColor(value.value<QColor>());
            });
    connect(animation(group, m_widthConstraint.value_or(knobSize()), knobSize()), &QVariantAnimation::valueChanged, this,
            [=, this](const QVariant &value) {
                if (!drives())
                    return;
                m_widthConstraint = value.toReal();
                layoutKnob();
            });
    // On, the inset is 0.6 x 16 + 2 = 11.6. With the knob's 12 that ends at 23.6, which is the
    // outline's 2 short of the track's unrounded width of 25.6.
    const qreal left = m_isOn ? 0.6 * m_height + m_outlineWidth : m_outlineWidth;
    connect(animation(group, m_leftConstraint.value_or(m_outlineWidth), left), &QVariantAnimation::valueChanged, this,
            [=, this](const QVariant &value) {
                if (!drives())
                    return;
                m_leftConstraint = value.toReal();
                layoutKnob();
            });
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        // The group is still emitting its signal here, so it may only be deleted later. Input is
        // released before callback runs, and callback gets the state as it is now, not as it was
        // when this group started.
        group->deleteLater();
        if (--m_runningAnimations == 0)
            m_acceptsInput = true;
        if (callback)
            callback(m_isOn);
    });
    group->start();
}

void UISwitch::setIsOn(bool on)
{
    // The state has to change first, because runToggleAnimation() takes its target values from it.
    m_isOn = on;
    runToggleAnimation();
}

void UISwitch::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_acceptsInput || event->button() != Qt::LeftButton)
        return;
    // The knob grows by a quarter towards the middle while the button is down.
    const qreal growth = knobSize() * 0.25;
    // This group is not counted in m_runningAnimations, so the release of a quick click is
    // accepted while the knob is still growing.
    QParallelAnimationGroup *group = startGroup();
    const auto drives = [this, group] { return m_currentAnimation == group; };
    connect(animation(group, m_widthConstraint.value_or(knobSize()), knobSize() + growth), &QVariantAnimation::valueChanged,
            this, [=, this](const QVariant &value) {
                if (!drives())
                    return;
                m_widthConstraint = value.toReal();
                layoutKnob();
            });
    // On, the knob has to grow leftwards: its width goes from 12 to 15 while its inset goes from
    // 11.6 to 8.6, which keeps the right edge at 23.6. Off, the left edge stays and the width
    // alone changes.
    if (m_isOn) {
        const qreal from = m_leftConstraint.value_or(m_outlineWidth);
        connect(animation(group, from, from - growth), &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
            if (!drives())
                return;
            m_leftConstraint = value.toReal();
            layoutKnob();
        });
    }
    connect(group, &QAbstractAnimation::finished, group, &QObject::deleteLater);
    group->start();
}

void UISwitch::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_acceptsInput || event->button() != Qt::LeftButton)
        return;
    // The toggle animation also takes the width back to knobSize(), which undoes the growth of the
    // press.
    setIsOn(!m_isOn);
}

void UISwitch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutKnob();
}

void UISwitch::setHasToggleBorder(bool has)
{
    m_hasToggleBorder = has;
    updateKnobBorder();
}

void UISwitch::setToggleBorderWidth(qreal width)
{
    m_toggleBorderWidth = width;
    updateKnobBorder();
}

void UISwitch::setOutlineWidth(qreal width)
{
    m_outlineWidth = width;
    ViewLayer::ensure(m_backVw)->setBorderWidth(width);
    updateAppearance(true);
}

void UISwitch::setRadius(qreal radius)
{
    m_radius = radius;
    updateAppearance(false);
}

void UISwitch::resetRadius()
{
    m_radius.reset();
    updateAppearance(false);
}

void UISwitch::setOutlineColor(const QColor &color)
{
    m_outlineColor = color;
    ViewLayer::ensure(m_backVw)->setBorderColor(color);
}

void UISwitch::setFillColor(const QColor &color)
{
    m_fillColor = color;
    // While the switch is off the border shows the outline colour, so the new fill colour waits
    // for the next toggle.
    if (m_isOn)
        ViewLayer::ensure(m_backVw)->setBorderColor(color);
}

void UISwitch::setToggleColor(const QColor &color)
{
    m_toggleColor = color;
    ViewStyling::setBackgroundColor(m_circle, color);
}

void UISwitch::setBackColor(const QColor &color)
{
    m_backColor = color;
    ViewLayer::ensure(m_backVw)->setBackgroundColor(color);
}
