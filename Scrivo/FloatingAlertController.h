#pragma once

#include "MenuBar/CopyAlertNotifiaction.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <optional>

class DVAlertDisplayViewController;
class QWidget;

// The one floating notice: a small frameless window low in the middle of the
// screen under the pointer. It never takes the keyboard focus and never closes
// an open popup, so the user can paste straight away. Main thread only.
class FloatingAlertController : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize noticeSize{200, 50};
    static constexpr int autoDismissMilliseconds = 2000;

    static FloatingAlertController &shared();

    // Replaces whatever notice is up. With autoDismiss the notice hides
    // itself after 2.0 s, counted from this call.
    void show(const CopyAlertNotifiaction &kind, bool autoDismiss);
    void dismiss();

    // The kind on screen; none once it has been hidden.
    const std::optional<CopyAlertNotifiaction> &currentType() const { return m_currentType; }
    bool isVisible() const;
    QWidget *window() const { return m_window; }
    DVAlertDisplayViewController *alertController() const { return m_alertController; }
    // The pending auto-hide, or null when none is pending.
    const QTimer *dismissWorkItem() const { return m_dismissWorkItem; }

    // Where the notice goes on a screen with this visible area: centred
    // horizontally, its lower edge 300 px below the middle, kept inside the area.
    static QPoint noticeOrigin(const QRect &visibleFrame);

private:
    FloatingAlertController();
    void cancelDismissWorkItem();

    QWidget *m_window = nullptr;
    DVAlertDisplayViewController *m_alertController = nullptr;
    QPointer<QTimer> m_dismissWorkItem;
    std::optional<CopyAlertNotifiaction> m_currentType;
};
