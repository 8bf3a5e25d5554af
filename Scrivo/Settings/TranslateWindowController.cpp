/*
 * Creates a window from a generated form, makes itself the window's child so that both end
 * together, and fills the form's layout with the content widget.
 */
#include "TranslateWindowController.h"

#include "ui_TranslateWindowController.h"

#include "Settings/TranslationViewController.h"

#include <QWidget>

TranslateWindowController::TranslateWindowController()
    : m_ui(std::make_unique<Ui::TranslateWindowController>())
{
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(window);
    m_window = window;
    // Owned by the window, so closing it ends the controller too.
    setParent(window);
    windowDidLoad();
}

// Defined here, where the generated Ui class is complete, as unique_ptr needs for deleting it.
TranslateWindowController::~TranslateWindowController() = default;

void TranslateWindowController::windowDidLoad()
{
    auto *content = new TranslationViewController;
    m_ui->contentLayout->addWidget(content);
    m_contentViewController = content;
}

void TranslateWindowController::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
