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
// Letters on either side of a cut that its measuring may depend on (kerning, joined forms).
constexpr qsizetype kCutMargin = 8;

}

StatusMenuHistoryRow::StatusMenuHistoryRow(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::StatusMenuHistoryRow>())
{
    m_ui->setupUi(this);
    setFixedHeight(rowHeight);
    m_ui->copyButton->setStyle(&StatusMenuPlainButtonStyle::shared());
    m_ui->copyButton->setProperty("leading", true);
    applyLook();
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

void StatusMenuHistoryRow::applyLook()
{
    const QFont font = StatusMenuView::systemFont(12, QFont::Medium);
    if (m_ui->copyButton->font() != font) {
        m_ui->copyButton->setFont(font);
        // Cut for the old font's letters.
        m_shownWidth = -1;
    }
    const QColor symbolColor = StatusMenuView::secondaryLabelColor(this);
    if (symbolColor != m_removeSymbolColor) {
        m_removeSymbolColor = symbolColor;
        m_ui->removeButton->setIcon(StatusMenuView::symbol(QStringLiteral("xmark.circle.fill"), symbolColor, 11, this));
    }
}

void StatusMenuHistoryRow::prepareForReuse()
{
    setHovered(false);
    applyLook();
    if (m_shownWidth < 0 && !m_title.isEmpty()) {
        m_shownWidth = titleWidth();
        updateTitle();
    }
}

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
    const QFontMetrics metrics(font);
    // Measuring is most of a row's cost, and most lines are far longer than
    // a row: a start half as long again as a row holds of average letters is
    // cut where the whole line would be, unless the cut falls near its end.
    const qsizetype start = qsizetype(width) * 3 / 2 / std::max(1, metrics.averageCharWidth()) + kCutMargin;
    if (line.size() > start) {
        const QString shown = metrics.elidedText(line.left(start) + QChar(0x2026), Qt::ElideRight, std::max(0, width));
        if (shown.size() < start - kCutMargin)
            return shown;
    }
    return metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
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
    QColor color = tint(m_tintIndex);
    color.setAlphaF(float(m_isHovered ? hoveredTintOpacity : restingTintOpacity));
    const QRectF shape(rect());
    const QPixmap plate = StatusMenuView::drawing(QStringLiteral("row|") + color.name(QColor::HexArgb), size(), this,
                                                  [&](QPainter &painter) {
                                                      painter.setRenderHint(QPainter::Antialiasing);
                                                      QPainterPath path;
                                                      path.addRoundedRect(shape, 4, 4);
                                                      painter.fillPath(path, color);
                                                  });
    QPainter painter(this);
    painter.drawPixmap(0, 0, plate);
}

QPushButton *StatusMenuHistoryRow::copyButton() const
{
    return m_ui->copyButton;
}

QToolButton *StatusMenuHistoryRow::removeButton() const
{
    return m_ui->removeButton;
}
