#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// The real application's windows as other programs see them, all titled
// "Scrivo": found with xdotool, read with xprop.
namespace ScrivoWindows {

// A window's place and size on screen (without the window manager's frame).
QRect geometryOf(const QString &window);
// The ids of the application's windows on screen.
QStringList visibleIds();
// Their places on screen.
QList<QRect> visible();
// The popover's place on screen; empty while it is closed.
QRect popover();
// The popover's gear button.
QPoint gear(const QRect &popover);
// What xprop says of one property of the window, e.g. "_NET_WM_STATE(ATOM) = ".
QString property(const QString &window, const QString &name);
// The window ids the root window lists, bottom to top.
QStringList stackingOrder();

}
