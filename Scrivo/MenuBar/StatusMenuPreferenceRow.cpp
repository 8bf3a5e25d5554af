/*
 * Fills one row from its title and starting value, then passes later flips of the switch to the
 * callback.
 */
#include "StatusMenuPreferenceRow.h"

#include "MenuBar/StatusMenuSwitch.h"
#include "MenuBar/StatusMenuView.h"

#include "ui_StatusMenuPreferenceRow.h"

StatusMenuPreferenceRow::StatusMenuPreferenceRow(const QString &title, bool on, std::function<void(bool)> isOn,
                                                 QWidget *parent)
    : QWidget(parent)
    , title(title)
    , m_ui(std::make_unique<Ui::StatusMenuPreferenceRow>())
    , m_isOn(std::move(isOn))
{
    m_ui->setupUi(this);
    setFixedHeight(rowHeight);
    m_ui->titleLabel->setFont(StatusMenuView::systemFont(12));
    m_ui->titleLabel->setText(title);
    m_ui->toggle->setChecked(on);
    m_ui->toggle->setAccessibleName(title);
    // Connected after setChecked(), so the starting value is not reported back as a change.
    connect(m_ui->toggle, &QAbstractButton::toggled, this, [this](bool checked) {
        // Calling an empty std::function would throw.
        if (m_isOn)
            m_isOn(checked);
    });
}

// Defined here because destroying m_ui needs the complete Ui type, which the header only declares.
StatusMenuPreferenceRow::~StatusMenuPreferenceRow() = default;

StatusMenuSwitch *StatusMenuPreferenceRow::toggle() const
{
    return m_ui->toggle;
}

QLabel *StatusMenuPreferenceRow::titleLabel() const
{
    return m_ui->titleLabel;
}
