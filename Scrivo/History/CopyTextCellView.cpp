/*
 * Draws one history row and reports clicks on it to its delegate. configure() turns the title into
 * its shown form and picks the tint; the look and the label text are then recomputed from those
 * stored values whenever hover or the label's width changes. The delegate gets the shown title, in
 * which line feeds and tabs have been replaced, so the row number is what leads back to the
 * original entry.
 */
#include "CopyTextCellView.h"

#include "Capture/DVUtliity.h"
#include "History/DVTextCellDelegate.h"
#include "MenuBar/ViewStyling.h"

#include "ui_CopyTextTableCellView.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

const QString CopyTextCellView::lineBreakMarker = QStringLiteral(" \u21B5 ");
const QString CopyTextCellView::tabMarker = QStringLiteral(" \u21E5 \n");

CopyTextCellView::CopyTextCellView(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::CopyTextTableCellView>())
{
    m_ui->setupUi(this);
    deleteButton = m_ui->deleteButton;
    titleLabel = m_ui->titleLabel;
    subtitleLabel = m_ui->subtitleLabel;
    commandView = m_ui->commandView;
    bgView = m_ui->bgView;
    // The label shows what fits of the title's first line; it is redone
    // whenever the label's width changes (the delete button takes room).
    titleLabel->installEventFilter(this);
}

CopyTextCellView::~CopyTextCellView() = default;

QString CopyTextCellView::shownTitle(const QString &title)
{
    QString shown = title;
    shown.replace(QLatin1Char('\n'), lineBreakMarker);
    shown.replace(QLatin1Char('\t'), tabMarker);
    return shown;
}

void CopyTextCellView::configure(const QString &title, const QString &rowText, int row)
{
    cellTitle = shownTitle(title);
    cellRow = row;
    titleLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    updateTitleText();
    subtitleLabel->setText(rowText);
    deleteButton->setHidden(true);
    const QList<QColor> tints = DVUtliity::historyTintColors();
    // The tints repeat down the list: with 5 of them, row 7 takes index 2. The list must not be
    // empty and the row must not be negative.
    bgColorForCell = tints.at(row % tints.size());
    updateLook();
}

void CopyTextCellView::updateTitleText()
{
    // At most one line, cut at the end when too long.
    const QString title = cellTitle.value_or(QString());
    const qsizetype lineEnd = title.indexOf(QLatin1Char('\n'));
    QString line = lineEnd < 0 ? title : title.left(lineEnd);
    if (lineEnd >= 0)
        line += QStringLiteral("\u2026");
    // Cut to the label's present width in pixels, always starting from cellTitle and not from the
    // label's own text, so a label that grows gets its lost characters back.
    titleLabel->setText(QFontMetrics(titleLabel->font()).elidedText(line, Qt::ElideRight, titleLabel->width()));
}

void CopyTextCellView::updateLook()
{
    if (bgColorForCell) {
        QColor tint = *bgColorForCell;
        // The opacity is set on a copy, so the stored tint stays the same through repeated
        // hovering.
        tint.setAlphaF(float(isHovered ? hoveredTintOpacity : restingTintOpacity));
        ViewStyling::setBackgroundColor(bgView, tint);
    }
    deleteButton->setHidden(!isHovered);
}

void CopyTextCellView::setHovered(bool hovered)
{
    isHovered = hovered;
    updateLook();
}

void CopyTextCellView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Hover is followed only in the window that has the keyboard.
    if (isActiveWindow())
        setHovered(true);
}

void CopyTextCellView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void CopyTextCellView::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here and not to the table.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CopyTextCellView::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside it does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        cellTapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool CopyTextCellView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == titleLabel && event->type() == QEvent::Resize)
        updateTitleText();
    return QWidget::eventFilter(watched, event);
}

void CopyTextCellView::cellTapped()
{
    if (delegate)
        delegate->didTapOnCell(cellTitle.value_or(QString()), cellRow);
}

void CopyTextCellView::deleteCopiedTextButton()
{
    if (delegate)
        delegate->deleteButtonTapped(cellRow, cellTitle.value_or(QString()));
}
