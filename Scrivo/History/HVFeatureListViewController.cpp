/*
 * Shows the history as a table of cells with a delayed search over the titles, and passes copy,
 * delete and clear requests on. The isSearching flag decides which list the rows come from: the
 * full copiedItems or the optional filteredCopiedItems, which is empty while a search waits for
 * its timer. Row counts and entry lookups both follow that flag, so it must be set before
 * reloadData() rebuilds the cells. Cells report back by row number, which entryAt() turns into an
 * entry of the list on show.
 */
#include "HVFeatureListViewController.h"

#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "FloatingAlertController.h"
#include "History/CopyTextCellView.h"
#include "History/StatusMenuDelegate.h"
#include "MenuBar/HVStatusMenuController.h"
#include "MenuBar/ShortcutName.h"
#include "MenuBar/ViewStyling.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/Logging/StandardOutput.h"

#include "ui_HVFeatureListViewController.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

HVFeatureListViewController::HVFeatureListViewController(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::HVFeatureListViewController>())
{
    m_ui->setupUi(this);
    copiedItemsSearchTextField = m_ui->copiedItemsSearchTextField;
    clearHistoryShortcutLabel = m_ui->clearHistoryShortcutLabel;
    featureListTableView = m_ui->featureListTableView;
    separatorLine = m_ui->separatorLine;
    viewDidLoad();
}

HVFeatureListViewController::~HVFeatureListViewController() = default;

void HVFeatureListViewController::viewDidLoad()
{
    connect(copiedItemsSearchTextField, &QLineEdit::textChanged, this,
            &HVFeatureListViewController::controlTextDidChange);
    featureListTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    featureListTableView->verticalHeader()->setDefaultSectionSize(30);

    const std::optional<KeyboardShortcut> shortcut =
        GlobalShortcutRegistry::shared().shortcut(ShortcutName::clearTCHistory());
    // Without a shortcut set for clearing the history, the label is left blank.
    clearHistoryShortcutLabel->setText(shortcut ? GlobalShortcutRegistry::description(*shortcut) : QString());

    copiedItems = SBMItem::fetchAll();

    ViewStyling::setBackground(separatorLine, Qt::white, Qt::black, 0.1);
}

void HVFeatureListViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // the rows are rebuilt only when the application itself shows the list.
    if (!event->spontaneous())
        reloadData();
}

void HVFeatureListViewController::loadUI()
{
    reloadData();
}

void HVFeatureListViewController::clearCopiedTextHistoryTapped()
{
    if (delegate)
        delegate->clearHistoryWithConfirmation();
}

int HVFeatureListViewController::numberOfRows() const
{
    // A search still waiting and a search without matches both give zero rows.
    if (isSearching)
        return filteredCopiedItems ? int(filteredCopiedItems->size()) : 0;
    return int(copiedItems.size());
}

int HVFeatureListViewController::heightOfRow(int) const
{
    return rowHeight;
}

const SBMItem *HVFeatureListViewController::entryAt(int row) const
{
    const QList<SBMItem> *list = isSearching ? (filteredCopiedItems ? &*filteredCopiedItems : nullptr) : &copiedItems;
    if (!list || row < 0 || row >= list->size())
        return nullptr;
    // Points into the list itself, so it holds only until that list is changed or reset;
    // copyListItem() therefore takes a copy before it calls out.
    return &list->at(row);
}

CopyTextCellView *HVFeatureListViewController::viewForRow(int row)
{
    const SBMItem *entry = entryAt(row);
    if (!entry)
        return nullptr;
    // Made without a parent; the table takes ownership when reloadData() hands the cell to
    // setCellWidget().
    auto *cell = new CopyTextCellView;
    // Rows count from 0 but are numbered from 1 for the reader: row 0 shows "1", while the cell
    // keeps 0 for its callbacks.
    cell->configure(entry->title, QString::number(row + 1), row);
    cell->commandView->setHidden(true);
    cell->delegate = this;
    return cell;
}

void HVFeatureListViewController::reloadData()
{
    // Cells are made anew; the old ones go with their rows.
    featureListTableView->clearContents();
    const int rows = numberOfRows();
    featureListTableView->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        featureListTableView->setRowHeight(row, heightOfRow(row));
        featureListTableView->setCellWidget(row, 0, viewForRow(row));
    }
}

CopyTextCellView *HVFeatureListViewController::cellAt(int row) const
{
    return qobject_cast<CopyTextCellView *>(featureListTableView->cellWidget(row, 0));
}

void HVFeatureListViewController::controlTextDidChange()
{
    // Stops the timer of the previous keystroke, so the search runs only after a pause in typing.
    // With keystrokes at 0 and 60 ms, the single search starts about 160 ms after the first one.
    resetSearch();
    isSearching = true;
    // Nothing is listed until the search has run.
    reloadData();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(searchDelayMilliseconds);
    connect(timer, &QTimer::timeout, this, &HVFeatureListViewController::performSearch);
    timer->start();
    searchTimer = timer;
    // A field emptied by its clear button or by deleting ends the search too.
    if (copiedItemsSearchTextField->text().isEmpty())
        searchFieldDidEndSearching();
}

void HVFeatureListViewController::performSearch()
{
    // The query is read when the timer fires, not when it was started, so it is the field's latest
    // text.
    const QString query = copiedItemsSearchTextField->text();
    resetSearch();
    StandardOutput::printLine(QStringLiteral("Searching for: ") + query);
    if (query.isEmpty()) {
        // The flag has to drop before the second reset: the first one reloaded while it was still
        // set and listed nothing, and this one brings the full history back.
        isSearching = false;
        resetSearch();
        return;
    }
    // Both sides are lowered, so "bar" finds "Foo BAR". Any part of a title may match, and the
    // matches keep the order of copiedItems.
    const QString needle = query.toLower();
    QList<SBMItem> matches;
    for (const SBMItem &entry : std::as_const(copiedItems)) {
        if (entry.title.toLower().contains(needle))
            matches.append(entry);
    }
    filteredCopiedItems = matches;
    reloadData();
}

void HVFeatureListViewController::searchFieldDidEndSearching()
{
    // Leaving a field that still holds text does not end the search; its results stay listed.
    if (!copiedItemsSearchTextField->text().isEmpty())
        return;
    isSearching = false;
    resetSearch();
}

void HVFeatureListViewController::resetSearch()
{
    if (searchTimer) {
        searchTimer->stop();
        // Deleted later and not at once, because performSearch() gets here from this very timer's
        // timeout signal.
        searchTimer->deleteLater();
    }
    searchTimer = nullptr;
    filteredCopiedItems.reset();
    reloadData();
}

void HVFeatureListViewController::didTapOnCell(const QString &title, int row)
{
    // The title serves only to pass over cells with nothing to show; what is copied comes from the
    // row's entry, with its original text or table.
    if (!title.isEmpty())
        copyListItem(row);
}

void HVFeatureListViewController::deleteButtonTapped(int row, const QString &)
{
    deleteListItem(row);
}

void HVFeatureListViewController::copyListItem(int row)
{
    const SBMItem *entry = entryAt(row);
    if (!entry)
        return;
    // Taken now: closing the popover may end this list.
    const SBMItem copied = *entry;
    if (delegate)
        delegate->closeStatusMenu();
    // A table goes out as the popover copies it, in the format set now.
    HVStatusMenuController::writeHistoryEntry(copied.title, copied.table, AppSettings::tableCopyFormat());
    if (AppSettings::captureSuccessNotification())
        FloatingAlertController::shared().show(CopyAlertNotifiaction::copied, true);
}

void HVFeatureListViewController::deleteListItem(int row)
{
    AppDelegate *application = AppDelegate::shared();
    const SBMItem *entry = entryAt(row);
    if (!application || !entry)
        return;
    // The record the row shows, wherever the history has moved it since the
    // list was made; one deleted already is not replaced by another.
    QPointer<HVFeatureListViewController> self(this);
    // The guarded pointer turns null if the list is destroyed before the callback runs. The
    // popover is then left alone, while the alert is shown either way.
    application->deleteItem(entry->identity, [self] {
        if (self && self->delegate)
            self->delegate->closeStatusMenu();
        FloatingAlertController::shared().show(CopyAlertNotifiaction::delete_, true);
    });
}
