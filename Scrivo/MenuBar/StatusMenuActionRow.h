#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
namespace Ui {
class StatusMenuActionRow;
}

// One capture command of the popover, laid out by StatusMenuActionRow.ui:
// the raised command button at its ideal width on the left and, at the
// trailing edge, the command's shortcut in a capsule, with the caption
// "Shortcut" above it on the first row. Neither text is ever cut.
class StatusMenuActionRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int buttonHeight = 29;
    static constexpr int shortcutColumnWidth = 74;

    StatusMenuActionRow(const QString &title, const QString &shortcut, bool showsShortcutTitle,
                        std::function<void()> action, QWidget *parent = nullptr);
    ~StatusMenuActionRow() override;

    const QString title;
    const QString shortcut;
    const bool showsShortcutTitle;
    const std::function<void()> action;

    QPushButton *commandButton() const;
    QLabel *shortcutCapsule() const;
    QLabel *shortcutCaption() const;

protected:
    // Draws the capsule behind the shortcut's text.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::StatusMenuActionRow> m_ui;
};
