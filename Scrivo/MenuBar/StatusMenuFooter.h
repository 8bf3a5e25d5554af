#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QToolButton;
namespace Ui {
class StatusMenuFooter;
}

// The bottom of the popover, laid out by StatusMenuFooter.ui: a full-width
// row that clears the history, showing that command's shortcut, and below it
// "Quit" on the left and the settings gear on the right.
class StatusMenuFooter : public QWidget
{
    Q_OBJECT

public:
    static constexpr int footerHeight = 34 + 1 + 40;

    StatusMenuFooter(const QString &clearShortcut, std::function<void()> clearHistory, std::function<void()> quit,
                     std::function<void()> openSettings, QWidget *parent = nullptr);
    ~StatusMenuFooter() override;

    const QString clearShortcut;
    QPushButton *clearHistoryButton() const;
    QPushButton *quitButton() const;
    QToolButton *settingsButton() const;

private:
    std::unique_ptr<Ui::StatusMenuFooter> m_ui;
};
