/*
 * Shows the history as a search field above a scrolled list in which only the entries in view need
 * a row widget. Typing is reported through m_setSearchText, and setItems takes the entries to
 * show, picks the page and sizes the content. Scrolling, resizing, showing and new entries all
 * lead to layoutRows, which binds the pool in m_rows to the entries in view. keepRowsIn adopts
 * rows from a keeper widget and the destructor hands them back, so row widgets can outlive a
 * section.
 */
#include "StatusMenuHistorySection.h"

#include "MenuBar/StatusMenuEmptyHistoryView.h"
#include "MenuBar/StatusMenuHistoryRow.h"
#include "MenuBar/StatusMenuView.h"

#include "ui_StatusMenuHistorySection.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr int kRowPitch = StatusMenuHistoryRow::rowHeight + StatusMenuHistorySection::rowSpacing;

// Spacing lies only between rows: three rows of 25 take 75 plus two spacings. Without the case for
// zero, an empty list would get a negative height.
int contentHeight(qsizetype count)
{
    return count <= 0 ? 0 : int(count) * kRowPitch - StatusMenuHistorySection::rowSpacing;
}

}

StatusMenuHistorySection::StatusMenuHistorySection(const QString &searchText,
                                                   std::function<void(const QString &)> setSearchText,
                                                   const QList<StatusMenuHistoryItem> &items,
                                                   std::function<void(const StatusMenuHistoryItem &)> copyAction,
                                                   std::function<void(const StatusMenuHistoryItem &)> deleteItem,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::StatusMenuHistorySection>())
    , m_setSearchText(std::move(setSearchText))
    , m_copyAction(std::move(copyAction))
    , m_deleteItem(std::move(deleteItem))
{
    m_ui->setupUi(this);

    QLineEdit *field = m_ui->searchField;
    field->setFont(StatusMenuView::systemFont(12));
    field->setTextMargins(8, 0, 8, 0);
    // The field's own plain background would cover the rounded one.
    QPalette fieldPalette = field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(fieldPalette);
    // Its rounded field is drawn under its text (eventFilter).
    field->installEventFilter(this);
    // Set before the connection below, so the initial text is not reported as an edit.
    field->setText(searchText);
    // Every change filters at once.
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // m_updatingField marks text that setItems writes itself; reporting that would send the
        // query back to where it came from.
        if (!m_updatingField && m_setSearchText)
            m_setSearchText(text);
    });

    m_ui->noMatchLabel->setFont(StatusMenuView::systemFont(12));
    QPalette secondary = m_ui->noMatchLabel->palette();
    secondary.setColor(QPalette::WindowText, StatusMenuView::secondaryLabelColor(this));
    m_ui->noMatchLabel->setPalette(secondary);
    m_ui->noMatchLabel->setMinimumHeight(emptyHeight);

    QScrollArea *list = m_ui->listView;
    // The content keeps the size setItems gives it instead of being fitted to the viewport, so it
    // can be taller than the view and scroll.
    list->setWidgetResizable(false);
    m_listContent = new QWidget;
    m_listContent->setObjectName(QStringLiteral("historyRows"));
    list->setWidget(m_listContent);
    list->viewport()->setAutoFillBackground(false);
    m_listContent->setAutoFillBackground(false);
    list->viewport()->installEventFilter(this);
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        layoutRows();
        updateHover();
    });

    // The section is not visible yet, so this settles page and sizes but makes no rows; showEvent
    // does that.
    setItems(items, searchText);
}

StatusMenuHistorySection::~StatusMenuHistorySection()
{
    if (!m_rowKeeper)
        return;
    // Rows must leave before the child widgets are destroyed, or they would go with m_listContent.
    // Title and tint are passed back unchanged, so keepRowsIn can later match the row by its title
    // and the cut text stays valid.
    for (StatusMenuHistoryRow *row : std::as_const(m_rows)) {
        row->setParent(m_rowKeeper);
        row->hide();
        // Its actions were for this section's entries.
        row->configure(row->title(), row->tintIndex(), nullptr, nullptr);
    }
}

// Needs the entries to be set, since rows are matched against m_items. Slot i serves entry i only
// if m_rows is empty at the call, that is, before the section has made rows of its own.
void StatusMenuHistorySection::keepRowsIn(QWidget *keeper)
{
    m_rowKeeper = keeper;
    if (!keeper)
        return;
    QList<StatusMenuHistoryRow *> kept = keeper->findChildren<StatusMenuHistoryRow *>(Qt::FindDirectChildrenOnly);
    // Row i shows entry i when the list opens. A row that showed the title
    // of one of the first entries goes to that entry and keeps its cut
    // title; the others take the places left, and new rows fill the gaps.
    QList<StatusMenuHistoryRow *> ordered;
    // A scrolled list can show parts of one row more than fit whole, hence the extra one.
    const qsizetype opening = std::min<qsizetype>(m_items.size(), maximumVisibleRows + 1);
    // With entries A, B, C and kept rows C, A, the places become A, null, C; as no kept row is
    // left, the null is then filled by a new row.
    for (qsizetype index = 0; index < opening && !kept.isEmpty(); ++index) {
        const QString &title = m_items.at(index).title;
        const auto same = std::find_if(kept.begin(), kept.end(),
                                       [&title](const StatusMenuHistoryRow *row) { return row->title() == title; });
        ordered.append(same != kept.end() ? *same : nullptr);
        // Taken out once matched, so two entries with the same title never get the same row.
        if (same != kept.end())
            kept.erase(same);
    }
    const auto adopt = [this](StatusMenuHistoryRow *row) {
        row->setParent(m_listContent);
        row->hide();
        row->prepareForReuse();
        return row;
    };
    for (StatusMenuHistoryRow *&slot : ordered) {
        if (slot)
            adopt(slot);
        else if (!kept.isEmpty())
            slot = adopt(kept.takeFirst());
        else {
            slot = new StatusMenuHistoryRow(m_listContent);
            slot->hide();
        }
    }
    // Surplus rows join the pool as well; layoutRows hides those it does not need.
    for (StatusMenuHistoryRow *row : std::as_const(kept))
        ordered.append(adopt(row));
    m_rows.append(ordered);
    layoutRows();
}

// Beyond maximumVisibleRows the height stops growing and the list scrolls.
int StatusMenuHistorySection::listHeight(int count)
{
    return contentHeight(std::min(count, maximumVisibleRows));
}

QLineEdit *StatusMenuHistorySection::searchField() const
{
    return m_ui->searchField;
}

QScrollArea *StatusMenuHistorySection::listView() const
{
    return m_ui->listView;
}

StatusMenuEmptyHistoryView *StatusMenuHistorySection::emptyView() const
{
    // Null until setItems first has no entries and an empty search text.
    return m_emptyView;
}

QLabel *StatusMenuHistorySection::noMatchLabel() const
{
    return m_ui->noMatchLabel;
}

void StatusMenuHistorySection::setItems(const QList<StatusMenuHistoryItem> &items, const QString &searchText)
{
    m_items = items;
    // Equal text is left alone, because setText would move the caret to the end while the user is
    // typing.
    if (m_ui->searchField->text() != searchText) {
        m_updatingField = true;
        m_ui->searchField->setText(searchText);
        m_updatingField = false;
    }
    if (!m_items.isEmpty()) {
        m_ui->contentStack->setCurrentWidget(m_ui->listPage);
        m_ui->contentStack->setFixedHeight(listHeight(int(m_items.size())));
    } else {
        // An empty history, or nothing found for a query (also one of spaces only).
        // The hint is made only for a popover that shows it.
        if (searchText.isEmpty() && !m_emptyView) {
            m_emptyView = new StatusMenuEmptyHistoryView(m_ui->emptyPage);
            m_ui->emptyPage->layout()->addWidget(m_emptyView);
        }
        m_ui->contentStack->setCurrentWidget(searchText.isEmpty() ? m_ui->emptyPage : m_ui->noMatchPage);
        m_ui->contentStack->setFixedHeight(emptyHeight);
    }
    // The height covers all entries, with or without a row widget, which gives the scroll bar its
    // full range.
    m_listContent->setFixedSize(m_ui->listView->viewport()->width(), contentHeight(m_items.size()));
    // A change of value calls layoutRows through the signal at once, so entries and content size
    // must be set by now. If the value was already 0 no signal comes, hence the call below.
    m_ui->listView->verticalScrollBar()->setValue(0);
    layoutRows();
}

void StatusMenuHistorySection::layoutRows()
{
    // Rows are made once the list has its width, when the section shows: a
    // title cut for a provisional width would only be cut again.
    if (!isVisible())
        return;
    QScrollArea *list = m_ui->listView;
    const int width = list->viewport()->width();
    const int viewportHeight = listHeight(int(m_items.size()));
    const int top = list->verticalScrollBar()->value();
    // Scrolled by two and a half pitches, first is 2, so the half-hidden entry still gets a row.
    // With no entries last is -1, needed is 0 and the loop that divides by the pool's size does
    // not run.
    const int first = std::max(0, top / kRowPitch);
    const int last = std::min(int(m_items.size()) - 1, (top + viewportHeight) / kRowPitch);
    const int needed = std::max(0, last - first + 1);
    while (m_rows.size() < needed) {
        auto *row = new StatusMenuHistoryRow(m_listContent);
        row->hide();
        m_rows.append(row);
    }
    QList<bool> used(m_rows.size(), false);
    for (int index = first; index <= last; ++index) {
        // An entry keeps its row while it stays in view. With 8 rows, scrolling from entries 0-7
        // to 1-8 gives entry 8 the slot entry 0 left, and the other titles need no new cut. The
        // pool holds at least the needed rows, so two entries in view never share a slot.
        const qsizetype slot = index % m_rows.size();
        StatusMenuHistoryRow *row = m_rows.at(slot);
        used[slot] = true;
        const StatusMenuHistoryItem &item = m_items.at(index);
        // Placed first: the title is cut to the row's width.
        row->setGeometry(0, index * kRowPitch, width, StatusMenuHistoryRow::rowHeight);
        // The actions hold their own copy of the item, so they do not depend on m_items or on the
        // row's slot.
        row->configure(
            item.title, item.tintIndex,
            [this, item] {
                if (m_copyAction)
                    m_copyAction(item);
            },
            [this, item] {
                if (m_deleteItem)
                    m_deleteItem(item);
            });
        row->show();
    }
    for (qsizetype slot = 0; slot < m_rows.size(); ++slot) {
        if (!used.at(slot)) {
            // Cleared so that the row does not come back later with its hover look on another
            // entry.
            m_rows.at(slot)->setHovered(false);
            m_rows.at(slot)->hide();
        }
    }
}

void StatusMenuHistorySection::updateHover()
{
    // A reused row may now lie under the pointer, or no longer.
    const QPoint pointer = QCursor::pos();
    for (StatusMenuHistoryRow *row : std::as_const(m_rows)) {
        if (row->isVisible())
            row->setHovered(row->rect().contains(row->mapFromGlobal(pointer)));
    }
}

QList<StatusMenuHistoryRow *> StatusMenuHistorySection::visibleRows() const
{
    QList<StatusMenuHistoryRow *> rows;
    for (StatusMenuHistoryRow *row : m_rows) {
        if (row->isVisible())
            rows.append(row);
    }
    // Slots wrap round as the list scrolls, so the pool's order is not the order on screen.
    std::sort(rows.begin(), rows.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return rows;
}

bool StatusMenuHistorySection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->searchField && event->type() == QEvent::Paint) {
        // This painter has to end with the block, since the field opens its own on the same widget
        // when the event goes on to it.
        QPainter painter(m_ui->searchField);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path; the inset of a half keeps the whole outline inside
        // the field.
        const QRectF shape = QRectF(m_ui->searchField->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(StatusMenuView::labelColor(this, 0.16), 1));
        painter.setBrush(StatusMenuView::thinMaterialColor(this));
        painter.drawRoundedRect(shape, 6, 6);
    }
    if (watched == m_ui->listView->viewport() && event->type() == QEvent::Resize) {
        // The scroll area does not resize the content here, so its width is carried over by hand.
        m_listContent->setFixedWidth(m_ui->listView->viewport()->width());
        layoutRows();
    }
    return QWidget::eventFilter(watched, event);
}

void StatusMenuHistorySection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The section now counts as visible, so the rows skipped during construction are made here.
    layoutRows();
    // Opening the popover never puts the caret in the search field.
    if (m_ui->searchField->hasFocus())
        m_ui->searchField->clearFocus();
}
