/*
 * Turns the raw mouse and key events of one widget into clicked(), by way of an event filter on
 * that widget. A left press arms m_pressed and the next left release disarms it, while the keys
 * need no such state. Events used here are swallowed; the others go on to the widget.
 */
#include "ClickGestureRecognizer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

ClickGestureRecognizer::ClickGestureRecognizer(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    view->installEventFilter(this);
    view->setCursor(Qt::PointingHandCursor);
}

bool ClickGestureRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = true;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // The second press of a double click arrives as MouseButtonDblClick, which does not arm
        // m_pressed, so a double click emits clicked() once.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            // Letting go outside the view takes the click back.
            if (m_view->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                emit clicked();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            emit clicked();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
