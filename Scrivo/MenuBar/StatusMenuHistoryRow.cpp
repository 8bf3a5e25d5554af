#include "StatusMenuHistoryRow.h"

#include "MenuBar/StatusMenuPlainButtonStyle.h"
#include "MenuBar/StatusMenuView.h"

#include "ui_StatusMenuHistoryRow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace {

// More than a row can show, even of the narrowest letters; a long copied
// text is not measured whole.
constexpr qsizetype kLongestShownLine = 160;

}

StatusMenuHistoryRow::StatusMenuHistoryRow(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::StatusMenuHistoryRow>())
{
    m_ui->setupUi(this);
    setFixedHeight(rowHeight);
    m_ui->copyButton->setFont(StatusMenuView::systemFont(12, QFont::Medium));
    m_ui->copyButton->setStyle(&StatusMenuPlainButtonStyle::shared());
    m_ui->copyButton->setProperty("leading", true);
    m_ui->removeButton->setIcon(
        StatusMenuView::symbol(QStringLiteral("xmark.circle.fill"), StatusMenuView::secondaryLabelColor(this), 11, this));
    m_ui->removeButton->setIconSize(QSize(11, 11));
    m_ui->removeButton->setStyle(&StatusMenuPlainButtonStyle::shared());
    m_ui->removeButton->setFixedSize(13, 13);
    // Hidden, it keeps its place, so the title does not move when the pointer comes.
    QSizePolicy policy = m_ui->removeButton->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_ui->removeButton->setSizePolicy(policy);
    m_ui->removeButton->hide();
    connect(m_ui->copyButton, &QPushButton::clicked, this, [this] {
        if (m_copyAction)
            m_copyAction();
    });
    connect(m_ui->removeButton, &QToolButton::clicked, this, [this] {
        if (m_deleteAction)
            m_deleteAction();
    });
}

StatusMenuHistoryRow::~StatusMenuHistoryRow() = default;

const QList<QColor> &StatusMenuHistoryRow::tintPalette()
{
    static const QList<QColor> palette{QColor(175, 82, 222), QColor(0, 122, 255),  QColor(50, 173, 230),
                                       QColor(52, 199, 89),  QColor(255, 149, 0), QColor(255, 204, 0),
                                       QColor(255, 45, 85)};
    return palette;
}

QColor StatusMenuHistoryRow::tint(int tintIndex)
{
    const QList<QColor> &palette = tintPalette();
    const qsizetype count = palette.size();
    return palette.at(((tintIndex % count) + count) % count);
}

QString StatusMenuHistoryRow::shownTitle(const QString &title, const QFont &font, int width)
{
    static const QList<QChar> lineEnds{QLatin1Char('\n'), QLatin1Char('\r'), QChar(0x2028), QChar(0x2029)};
    qsizetype end = title.size();
    for (const QChar lineEnd : lineEnds) {
        const qsizetype at = title.indexOf(lineEnd);
        if (at >= 0 && at < end)
            end = at;
    }
    QString line = title.left(std::min(end, kLongestShownLine));
    if (line.size() < title.size())
        line += QChar(0x2026);
    return QFontMetrics(font).elidedText(line, Qt::ElideRight, std::max(0, width));
}

void StatusMenuHistoryRow::configure(const QString &title, int tintIndex, std::function<void()> copyAction,
                                     std::function<void()> deleteAction)
{
    m_copyAction = std::move(copyAction);
    m_deleteAction = std::move(deleteAction);
    m_tintIndex = tintIndex;
    if (title != m_title || m_ui->copyButton->text().isEmpty()) {
        m_title = title;
        m_shownWidth = titleWidth();
        updateTitle();
    }
    update();
}

int StatusMenuHistoryRow::titleWidth() const
{
    // The row less its paddings, the spacing and the remove button, which keeps its place when hidden.
    return width() - 9 - 9 - 6 - m_ui->removeButton->width();
}

void StatusMenuHistoryRow::updateTitle()
{
    // Verbatim: an ampersand in a title is a character, not a mnemonic.
    const QString shown = shownTitle(m_title, m_ui->copyButton->font(), titleWidth());
    m_ui->copyButton->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void StatusMenuHistoryRow::setHovered(bool hovered)
{
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    m_ui->removeButton->setVisible(hovered);
    update();
}

void StatusMenuHistoryRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void StatusMenuHistoryRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void StatusMenuHistoryRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (titleWidth() != m_shownWidth) {
        m_shownWidth = titleWidth();
        updateTitle();
    }
}

void StatusMenuHistoryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = tint(m_tintIndex);
    color.setAlphaF(float(m_isHovered ? hoveredTintOpacity : restingTintOpacity));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, color);
}

QPushButton *StatusMenuHistoryRow::copyButton() const
{
    return m_ui->copyButton;
}

QToolButton *StatusMenuHistoryRow::removeButton() const
{
    return m_ui->removeButton;
}
