/*
 * Dresses the footer's form in the popover's fonts, colours and texts, and passes the clicks of
 * its three buttons to the callbacks given at construction. Colours are worked out once, in the
 * constructor, and nothing here reads them again.
 */
#include "StatusMenuFooter.h"

#include "MenuBar/StatusMenuPlainButtonStyle.h"
#include "MenuBar/StatusMenuView.h"

#include "ui_StatusMenuFooter.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

StatusMenuFooter::StatusMenuFooter(const QString &clearShortcut, std::function<void()> clearHistory,
                                   std::function<void()> quit, std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent)
    , clearShortcut(clearShortcut)
    , m_ui(std::make_unique<Ui::StatusMenuFooter>())
{
    m_ui->setupUi(this);
    setFixedHeight(footerHeight);

    // The whole row takes the click, the space between its two texts included.
    for (QLabel *label : {m_ui->clearTitleLabel, m_ui->clearShortcutLabel}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFont(StatusMenuView::systemFont(11));
    }
    m_ui->clearShortcutLabel->setText(clearShortcut);
    QPalette secondary = m_ui->clearShortcutLabel->palette();
    secondary.setColor(QPalette::WindowText, StatusMenuView::secondaryLabelColor(this));
    m_ui->clearShortcutLabel->setPalette(secondary);
    // setStyle does not take ownership, so one shared style can serve all three buttons, but it
    // has to outlive them.
    m_ui->clearHistoryButton->setStyle(&StatusMenuPlainButtonStyle::shared());
    connect(m_ui->clearHistoryButton, &QPushButton::clicked, this, [clearHistory] {
        // Calling an empty std::function throws, so a missing callback makes the click do nothing.
        if (clearHistory)
            clearHistory();
    });

    // The palette's Window colour is painted only with auto-fill on; without it the line would not
    // show.
    m_ui->footerDivider->setAutoFillBackground(true);
    QPalette line = m_ui->footerDivider->palette();
    line.setColor(QPalette::Window, StatusMenuView::labelColor(this, 0.12));
    m_ui->footerDivider->setPalette(line);

    m_ui->quitButton->setFont(StatusMenuView::systemFont(12));
    m_ui->quitButton->setStyle(&StatusMenuPlainButtonStyle::shared());
    // Measured after the font is set, since the width depends on its letters: a text 30 wide gives
    // a button 34 wide.
    m_ui->quitButton->setFixedWidth(m_ui->quitButton->fontMetrics().horizontalAdvance(m_ui->quitButton->text()) + 4);
    connect(m_ui->quitButton, &QPushButton::clicked, this, [quit] {
        if (quit)
            quit();
    });

    m_ui->settingsButton->setIcon(
        StatusMenuView::symbol(QStringLiteral("gearshape.fill"), StatusMenuView::secondaryLabelColor(this), 12, this));
    m_ui->settingsButton->setIconSize(QSize(12, 12));
    m_ui->settingsButton->setStyle(&StatusMenuPlainButtonStyle::shared());
    m_ui->settingsButton->setFixedSize(18, 18);
    connect(m_ui->settingsButton, &QToolButton::clicked, this, [openSettings] {
        if (openSettings)
            openSettings();
    });
}

// Defined here, where the generated header completes the form's type; unique_ptr cannot delete a
// type that is only forward-declared.
StatusMenuFooter::~StatusMenuFooter() = default;

QPushButton *StatusMenuFooter::clearHistoryButton() const
{
    return m_ui->clearHistoryButton;
}

QPushButton *StatusMenuFooter::quitButton() const
{
    return m_ui->quitButton;
}

QToolButton *StatusMenuFooter::settingsButton() const
{
    return m_ui->settingsButton;
}
