#include "FloatingAlertController.h"

#include "MenuBar/DVAlertDisplayViewController.h"
#include "Platform/Dispatch/MainQueue.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

FloatingAlertController &FloatingAlertController::shared()
{
    Q_ASSERT(MainQueue::isMainThread());
    // Lives as long as the process; never destroyed.
    static FloatingAlertController *instance = new FloatingAlertController;
    return *instance;
}

FloatingAlertController::FloatingAlertController()
{
    // A tool window that refuses focus and is shown without activation: the
    // window the user is about to paste into keeps the keyboard, and an open
    // popup stays open.
    m_window = new QWidget(nullptr,
                           Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowDoesNotAcceptFocus);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setFocusPolicy(Qt::NoFocus);
    m_window->setWindowTitle(QStringLiteral("Scrivo"));
    m_window->setFixedSize(noticeSize);

    m_alertController = new DVAlertDisplayViewController(m_window);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_alertController);
    // Desktops keep notifications off task bars and never focus them. The type
    // reaches the X server only once the native window exists.
    m_window->winId();
    m_window->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
}

bool FloatingAlertController::isVisible() const
{
    return m_window->isVisible();
}

QPoint FloatingAlertController::noticeOrigin(const QRect &visibleFrame)
{
    const int x = visibleFrame.x() + visibleFrame.width() / 2 - noticeSize.width() / 2;
    const int y = visibleFrame.y() + visibleFrame.height() / 2 + 300 - noticeSize.height();
    // On a small screen the notice would leave the visible area; the left and
    // top edges win when it does not fit at all.
    return {std::max(visibleFrame.left(), std::min(x, visibleFrame.right() + 1 - noticeSize.width())),
            std::max(visibleFrame.top(), std::min(y, visibleFrame.bottom() + 1 - noticeSize.height()))};
}

void FloatingAlertController::cancelDismissWorkItem()
{
    if (m_dismissWorkItem) {
        m_dismissWorkItem->stop();
        m_dismissWorkItem->deleteLater();
    }
    m_dismissWorkItem = nullptr;
}

void FloatingAlertController::show(const CopyAlertNotifiaction &kind, bool autoDismiss)
{
    cancelDismissWorkItem();
    m_currentType = kind;

    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        m_window->move(noticeOrigin(screen->availableGeometry()));
    m_alertController->configure(kind);
    // Window lists and screen readers name the notice by what it says.
    m_window->setWindowTitle(DVAlertDisplayViewController::headingText(kind));

    m_window->show();
    m_window->raise();

    if (autoDismiss) {
        auto *workItem = new QTimer(this);
        workItem->setSingleShot(true);
        workItem->setTimerType(Qt::PreciseTimer);
        workItem->setInterval(autoDismissMilliseconds);
        connect(workItem, &QTimer::timeout, this, [this, workItem] {
            if (m_dismissWorkItem != workItem)
                return;
            m_window->hide();
            m_dismissWorkItem = nullptr;
            workItem->deleteLater();
            m_currentType.reset();
        });
        m_dismissWorkItem = workItem;
        workItem->start();
    }
}

void FloatingAlertController::dismiss()
{
    cancelDismissWorkItem();
    m_currentType.reset();
    m_window->hide();
}
