#pragma once

#include "MenuBar/DVTakeSCDelegate.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

// A 400 x 80 menu-item view with a "Capture Text" button and its shortcut,
// for interface files. The button tells the delegate, if it is still there.
class DVTakeSCMenuItemView : public QWidget
{
    Q_OBJECT

public:
    explicit DVTakeSCMenuItemView(QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }
    QLabel *shortcutLabel() const { return m_shortcut; }
    // Held weakly.
    std::weak_ptr<DVTakeSCDelegate> delegate;

private:
    QPushButton *m_button;
    QLabel *m_shortcut;
};
