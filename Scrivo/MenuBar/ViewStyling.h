#pragma once

#include <QColor>

class QWidget;

// Layer styling that every view has. Each setter turns on the view's layer
// (ViewLayer). Interface files set the same four values as dynamic properties
// named backgroundColor, cornerRadius, brdrWidth and brdrColor on any widget.
class ViewStyling
{
public:
    static constexpr const char *backgroundColorProperty = "backgroundColor";
    static constexpr const char *cornerRadiusProperty = "cornerRadius";
    static constexpr const char *brdrWidthProperty = "brdrWidth";
    static constexpr const char *brdrColorProperty = "brdrColor";

    // The layer's background; clear when the view has no layer.
    static QColor backgroundColor(const QWidget *view);
    static void setBackgroundColor(QWidget *view, const QColor &color);
    // Rounds the layer's corners and always clips the view to its bounds, also for 0.
    static qreal cornerRadius(const QWidget *view);
    static void setCornerRadius(QWidget *view, qreal radius);
    // Write-only: reading gives 0 and the clear colour whatever was set.
    static qreal brdrWidth(const QWidget *view);
    static void setBrdrWidth(QWidget *view, qreal width);
    static QColor brdrColor(const QWidget *view);
    static void setBrdrColor(QWidget *view, const QColor &color);

    // Sets the background to the dark or the light colour, by the view's
    // appearance at the call, with its opacity replaced by alpha. The colour
    // does not follow later changes of appearance.
    static void setBackground(QWidget *view, const QColor &dark, const QColor &light, qreal alpha);
    // Dark, also high-contrast dark: the view's window colour is darker than its text.
    static bool hasDarkAppearance(const QWidget *view);

    // Lets interface files style any widget through the dynamic properties.
    // Done when the application starts; calling it again does nothing.
    static void installPropertyWatcher();
};
