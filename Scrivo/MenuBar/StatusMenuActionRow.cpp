/*
 * Builds one row of the status menu: a button that runs the stored action, and a capsule showing
 * its shortcut, with an optional caption. The constructor sets each font before measuring text
 * with it, as the fixed sizes follow from those measurements. It also installs the row as event
 * filter on the capsule label, and eventFilter() then paints the background beneath the label's
 * text.
 */
#include "StatusMenuActionRow.h"

#include "MenuBar/StatusMenuRaisedButtonStyle.h"
#include "MenuBar/StatusMenuView.h"

#include "ui_StatusMenuActionRow.h"

#include <QFontMetrics>
#include <QEvent>
#include <QLabel>
#include <QPainter>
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
    // setStyle() does not take ownership, so a single style object can serve the buttons of all
    // rows.
    button->setStyle(&StatusMenuRaisedButtonStyle::shared());
    button->setFont(StatusMenuView::systemFont(13, QFont::DemiBold));
    // A title such as "Capture & Translate" has no mnemonic.
    button->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Its ideal width: the title is never wrapped or cut.
    const int textWidth = QFontMetrics(button->font()).horizontalAdvance(title);
    // Measured from the title with its single ampersand, since the doubled one is drawn as one.
    // With 14 added on each side, a title 80 wide gives a button 108 wide.
    button->setFixedSize(textWidth + 2 * 14, buttonHeight);
    // The parameter of the same name has been moved from, so the member is reached through this.
    // With an empty action a click does nothing.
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
    // Adds 7 at each side and 3 above and below: text 40 wide and 12 high gives a capsule of 54 by
    // 18.
    const QSize capsuleSize(metrics.horizontalAdvance(shortcut) + 2 * 7, metrics.height() + 2 * 3);
    capsule->setFixedSize(capsuleSize);
    QPalette capsulePalette = capsule->palette();
    capsulePalette.setColor(QPalette::WindowText, StatusMenuView::secondaryLabelColor(this));
    capsule->setPalette(capsulePalette);
    // A filter sees events before the label does, which lets the row paint first.
    capsule->installEventFilter(this);
    // The column is as wide as the layout asks, wider when the shortcut needs it: it is shown whole.
    m_ui->shortcutColumn->setFixedWidth(std::max(shortcutColumnWidth, capsuleSize.width()));
}

StatusMenuActionRow::~StatusMenuActionRow() = default;

bool StatusMenuActionRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->shortcutCapsule && event->type() == QEvent::Paint) {
        // Under the label's own text: the thin material in a capsule, and its faint outline.
        QPainter painter(m_ui->shortcutCapsule);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the pen's width of 0.5, which keeps the whole outline inside the
        // label.
        const QRectF shape = QRectF(m_ui->shortcutCapsule->rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        // Half the height makes the ends full half circles: a label 18 high leaves a shape 17.5
        // high and a radius of 8.75.
        const qreal radius = shape.height() / 2;
        painter.setPen(QPen(StatusMenuView::labelColor(this, 0.1), 0.5));
        painter.setBrush(StatusMenuView::thinMaterialColor(this));
        painter.drawRoundedRect(shape, radius, radius);
    }
    // The base class returns false, so the label still gets the paint event and draws its text;
    // returning true would leave the capsule blank. The painter has ended with its block by then,
    // as a widget allows only one active painter at a time.
    return QWidget::eventFilter(watched, event);
}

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
