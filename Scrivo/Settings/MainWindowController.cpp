/*
 * Builds a top-level window with the usual title-bar buttons and fills it edge to edge with one
 * content widget, which gets the window as its parent and so is deleted along with it.
 */
#include "MainWindowController.h"

#include "Settings/ViewController.h"

#include <QVBoxLayout>

MainWindowController::MainWindowController(Edition edition, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_contentViewController(new ViewController(edition, this))
{
    setObjectName(QStringLiteral("MainWindowController"));
    setWindowTitle(QStringLiteral("Scrivo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_contentViewController);
}
