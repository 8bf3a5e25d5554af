/*
 * Asks xdotool and xprop about windows and turns their text into ids, rectangles and points.
 * visibleIds feeds visible, which popover searches; nothing is remembered between calls, so each
 * answer is as of its own query.
 */
#include "ScrivoWindows.h"

#include "DesktopTools.h"

#include <QHash>
#include <QRegularExpression>

namespace ScrivoWindows {

QRect geometryOf(const QString &window)
{
    const QString shell = DesktopTools::output(QStringLiteral("xdotool"),
                                               {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QHash<QString, int> values;
    // Lines look like X=120. A missing key counts as 0, so output without any gives an empty
    // rectangle.
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const QStringList pair = line.split(QLatin1Char('='));
        if (pair.size() == 2)
            values.insert(pair.at(0), pair.at(1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

QStringList visibleIds()
{
    const QString ids = DesktopTools::output(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Scrivo$")});
    return ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<QRect> visible()
{
    QList<QRect> windows;
    for (const QString &id : visibleIds())
        windows.append(geometryOf(id));
    return windows;
}

QRect popover()
{
    for (const QRect &window : visible()) {
        // The width alone tells the popover from the other windows, so this number has to follow
        // the popover's.
        if (window.width() == 304)
            return window;
    }
    return {};
}

QPoint gear(const QRect &popover)
{
    // right() and bottom() are the last pixels inside: a popover at (100, 50) of 304 x 400 has 403
    // and 449, which gives (381, 429).
    return QPoint(popover.right() - 16 - 6, popover.bottom() - 20);
}

QString property(const QString &window, const QString &name)
{
    return DesktopTools::output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name});
}

QStringList stackingOrder()
{
    const QString list = DesktopTools::output(QStringLiteral("xprop"),
                                              {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    // Hex becomes decimal, the form xdotool prints, so ids compare with those of visibleIds:
    // 0x1400003 turns into 20971523.
    for (const QRegularExpressionMatch &match : hex.globalMatch(list))
        ids.append(QString::number(match.captured().toULongLong(nullptr, 16)));
    return ids;
}

}
