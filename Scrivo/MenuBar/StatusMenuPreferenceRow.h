#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class StatusMenuSwitch;
namespace Ui {
class StatusMenuPreferenceRow;
}

// One switch of the popover, laid out by StatusMenuPreferenceRow.ui: its
// title on the left, the switch on the right. Flipping the switch hands the
// new value to isOn at once.
class StatusMenuPreferenceRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 13;

    StatusMenuPreferenceRow(const QString &title, bool on, std::function<void(bool)> isOn,
                            QWidget *parent = nullptr);
    ~StatusMenuPreferenceRow() override;

    const QString title;
    StatusMenuSwitch *toggle() const;
    QLabel *titleLabel() const;

private:
    std::unique_ptr<Ui::StatusMenuPreferenceRow> m_ui;
    std::function<void(bool)> m_isOn;
};
