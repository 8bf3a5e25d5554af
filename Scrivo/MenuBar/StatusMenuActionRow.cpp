#include "StatusMenuActionRow.h"

#include "MenuBar/StatusMenuRaisedButtonStyle.h"
#include "MenuBar/StatusMenuView.h"

#include "ui_StatusMenuActionRow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

StatusMenuActionRow::StatusMenuActionRow(const QString &title, const QString &shortcut, bool showsShortcutTitle,
                                         std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , title(title)
    , shortcut(shortcut)
    , showsShortcutTitle(showsShortcutTitle)
    , action(std::move(action))
    , m_ui(std::make_unique<Ui::StatusMenuActionRow>())
{
    m_ui->setupUi(this);

    QPushButton *button = m_ui->commandButton;
    m_buttonStyle = new StatusMenuRaisedButtonStyle;
    m_buttonStyle->setParent(this);
    button->setStyle(m_buttonStyle);
    button->setFont(StatusMenuView::systemFont(13, QFont::DemiBold));
    // A title such as "Capture & Translate" has no mnemonic.
    button->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Its ideal width: the title is never wrapped or cut.
    const int textWidth = QFontMetrics(button->font()).horizontalAdvance(title);
    button->setFixedSize(textWidth + 2 * 14, buttonHeight);
    connect(button, &QPushButton::clicked, this, [this] {
        if (this->action)
            this->action();
    });

    QLabel *caption = m_ui->shortcutCaption;
    caption->setFont(StatusMenuView::systemFont(9));
    caption->setVisible(showsShortcutTitle);
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, StatusMenuView::secondaryLabelColor(this));
    caption->setPalette(captionPalette);

    QLabel *capsule = m_ui->shortcutCapsule;
    capsule->setFont(StatusMenuView::systemFont(10, QFont::Medium));
    capsule->setText(shortcut);
    const QFontMetrics metrics(capsule->font());
    const QSize capsuleSize(metrics.horizontalAdvance(shortcut) + 2 * 7, metrics.height() + 2 * 3);
    capsule->setFixedSize(capsuleSize);
    capsule->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: "
                                          "%4px; padding: 0px; }")
                               .arg(StatusMenuView::secondaryLabelColor(this).name(QColor::HexArgb),
                                    StatusMenuView::thinMaterialColor(this).name(QColor::HexArgb),
                                    StatusMenuView::labelColor(this, 0.07).name(QColor::HexArgb))
                               .arg(capsuleSize.height() / 2));
    // The column is as wide as the layout asks, wider when the shortcut needs it: it is shown whole.
    m_ui->shortcutColumn->setFixedWidth(std::max(shortcutColumnWidth, capsuleSize.width()));
}

StatusMenuActionRow::~StatusMenuActionRow() = default;

QPushButton *StatusMenuActionRow::commandButton() const
{
    return m_ui->commandButton;
}

QLabel *StatusMenuActionRow::shortcutCapsule() const
{
    return m_ui->shortcutCapsule;
}

QLabel *StatusMenuActionRow::shortcutCaption() const
{
    return m_ui->shortcutCaption;
}
