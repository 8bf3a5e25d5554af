/*
 * Builds the onboarding window from its form, places the page widget in it and brings the window
 * forward on request.
 */
#include "NSOboardingWindowController.h"

#include "ui_NSOboardingWindowController.h"

#include "MenuBar/OnboardingViewController.h"

#include <QWidget>

NSOboardingWindowController::NSOboardingWindowController()
    : m_ui(std::make_unique<Ui::NSOboardingWindowController>())
    , m_window(std::make_unique<QWidget>())
{
    // Creates the layout that windowDidLoad() fills, so it has to run first.
    m_ui->setupUi(m_window.get());
    windowDidLoad();
}

NSOboardingWindowController::~NSOboardingWindowController() = default;

void NSOboardingWindowController::windowDidLoad()
{
    auto *content = new OnboardingViewController;
    // The layout gives the content a parent inside the window, which then deletes it.
    m_ui->contentLayout->addWidget(content);
    m_contentViewController = content;
}

void NSOboardingWindowController::showWindow()
{
    // Clears only the minimized bit, so a maximized window stays maximized.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
