#pragma once

#include "MenuBar/OnboardingViewController.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;
namespace Ui {
class NSOboardingWindowController;
}

// The onboarding window, made from NSOboardingWindowController.ui with an
// OnboardingViewController as its content. The application delegate keeps
// it; closing the window only hides it. Main thread only.
class NSOboardingWindowController : public QObject
{
    Q_OBJECT

public:
    NSOboardingWindowController();
    ~NSOboardingWindowController() override;

    QWidget *window() const { return m_window.get(); }
    OnboardingViewController *contentViewController() const { return m_contentViewController; }
    // Shows the window and brings it to the front with the keyboard.
    void showWindow();

protected:
    void windowDidLoad();

private:
    std::unique_ptr<Ui::NSOboardingWindowController> m_ui;
    std::unique_ptr<QWidget> m_window;
    QPointer<OnboardingViewController> m_contentViewController;
};
