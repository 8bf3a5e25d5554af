/*
 * Offers layer styling as static calls that pass through to the widget's ViewLayer, and lets
 * interface files reach the same setters. For the latter, one event filter on the application
 * object sees each dynamic property change on a widget, matches the property's name and calls the
 * setter. The setters write to the layer and not to the property, so no change triggers another.
 * The filter is installed once, while the application object starts up.
 */
#include "ViewStyling.h"

#include "MenuBar/ViewLayer.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Applies the styling properties that uic sets with setProperty() on widgets
// of interface files.
class PropertyWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    // Sees the events of all the application's main-thread objects, so the cheap type test comes
    // first. Properties declared with Q_PROPERTY send no such event and do not arrive here.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::DynamicPropertyChange || !watched->isWidgetType())
            return false;
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
        auto *view = static_cast<QWidget *>(watched);
        const QVariant value = view->property(name.constData());
        // The event carries the name only. An invalid value means that the property was removed,
        // and the styling then stays as it is.
        if (!value.isValid())
            return false;
        if (name == ViewStyling::backgroundColorProperty)
            ViewStyling::setBackgroundColor(view, value.value<QColor>());
        else if (name == ViewStyling::cornerRadiusProperty)
            ViewStyling::setCornerRadius(view, value.toReal());
        else if (name == ViewStyling::brdrWidthProperty)
            ViewStyling::setBrdrWidth(view, value.toReal());
        else if (name == ViewStyling::brdrColorProperty)
            ViewStyling::setBrdrColor(view, value.value<QColor>());
        return false;
    }
};

}

QColor ViewStyling::backgroundColor(const QWidget *view)
{
    // Reading uses of() rather than ensure(), so that a mere query does not give the widget a
    // layer.
    const ViewLayer *layer = ViewLayer::of(view);
    return layer ? layer->backgroundColor() : QColor(Qt::transparent);
}

void ViewStyling::setBackgroundColor(QWidget *view, const QColor &color)
{
    ViewLayer::ensure(view)->setBackgroundColor(color);
}

qreal ViewStyling::cornerRadius(const QWidget *view)
{
    const ViewLayer *layer = ViewLayer::of(view);
    return layer ? layer->cornerRadius() : 0;
}

void ViewStyling::setCornerRadius(QWidget *view, qreal radius)
{
    ViewLayer *layer = ViewLayer::ensure(view);
    layer->setCornerRadius(radius);
    // ViewLayer::setCornerRadius() alone rounds the background and border but does not clip;
    // UISwitch relies on that for its track.
    layer->setMasksToBounds(true);
}

qreal ViewStyling::brdrWidth(const QWidget *)
{
    return 0;
}

void ViewStyling::setBrdrWidth(QWidget *view, qreal width)
{
    ViewLayer::ensure(view)->setBorderWidth(width);
}

QColor ViewStyling::brdrColor(const QWidget *)
{
    return Qt::transparent;
}

void ViewStyling::setBrdrColor(QWidget *view, const QColor &color)
{
    ViewLayer::ensure(view)->setBorderColor(color);
}

bool ViewStyling::hasDarkAppearance(const QWidget *view)
{
    const QPalette &palette = view->palette();
    // A white window with black text compares 1 with 0 and counts as light; equal lightness counts
    // as light too.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

void ViewStyling::setBackground(QWidget *view, const QColor &dark, const QColor &light, qreal alpha)
{
    QColor color = hasDarkAppearance(view) ? dark : light;
    // Replaces the colour's own opacity and keeps it within 0 to 1: an alpha of 1.5 becomes 1.
    color.setAlphaF(float(qBound<qreal>(0, alpha, 1)));
    setBackgroundColor(view, color);
}

void ViewStyling::installPropertyWatcher()
{
    // The pointer clears itself when the application object deletes its watcher, so an application
    // object made afterwards gets a new one.
    static QPointer<PropertyWatcher> watcher;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new PropertyWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

namespace {
void installStylingPropertyWatcher()
{
    ViewStyling::installPropertyWatcher();
}
}
// Every application that links the styling gets the watcher before its first window.
Q_COREAPP_STARTUP_FUNCTION(installStylingPropertyWatcher)
