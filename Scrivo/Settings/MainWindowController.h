#pragma once

#include "MenuBar/Edition.h"

#include <QWidget>

class ViewController;

// The settings window. Its content is the ViewController; the application
// delegate makes it once and keeps it, so closing it only hides it.
class MainWindowController : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindowController(Edition edition, QWidget *parent = nullptr);

    ViewController *contentViewController() const { return m_contentViewController; }

private:
    ViewController *m_contentViewController;
};
