#pragma once

#include "Settings/TranslationViewController.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace Ui {
class TranslateWindowController;
}

// One translation window, made from TranslateWindowController.ui, showing
// the text handed over through TranslationService with its translation panel
// open. Make one per result with new and show it: the controller lives as
// long as its window, and closing the window deletes both. Main thread only.
class TranslateWindowController : public QObject
{
    Q_OBJECT

public:
    TranslateWindowController();
    ~TranslateWindowController() override;

    QWidget *window() const { return m_window; }
    TranslationViewController *contentViewController() const { return m_contentViewController; }
    // Shows the window in front.
    void showWindow();

protected:
    void windowDidLoad();

private:
    std::unique_ptr<Ui::TranslateWindowController> m_ui;
    QPointer<QWidget> m_window;
    QPointer<TranslationViewController> m_contentViewController;
};
