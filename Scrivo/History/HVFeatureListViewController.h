#pragma once

#include "History/DVTextCellDelegate.h"
#include "History/SBMItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class CopyTextCellView;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
class StatusMenuDelegate;
namespace Ui {
class HVFeatureListViewController;
}

// A history list for interface files, laid out by HVFeatureListViewController.ui:
// a search field over a one-column list of the history entries, and the
// clear-history shortcut beside a clear button. Clicking a row copies its
// entry, a row's delete button deletes it, the clear button asks the owner to
// clear the history. The history is read once, when the list is made.
// Main thread only.
class HVFeatureListViewController : public QWidget, public DVTextCellDelegate
{
    Q_OBJECT

public:
    static constexpr int searchDelayMilliseconds = 100;
    static constexpr int rowHeight = 28;

    explicit HVFeatureListViewController(QWidget *parent = nullptr);
    ~HVFeatureListViewController() override;

    // A search is active: the table shows filteredCopiedItems.
    bool isSearching = false;
    // The pending delayed search.
    QPointer<QTimer> searchTimer;
    // The owner; lives longer than the list.
    StatusMenuDelegate *delegate = nullptr;

    // Outlets of the interface file.
    QLineEdit *copiedItemsSearchTextField = nullptr;
    QLabel *clearHistoryShortcutLabel = nullptr;
    QTableWidget *featureListTableView = nullptr;
    QWidget *separatorLine = nullptr;

    // The whole history when the list was made, newest first.
    QList<SBMItem> copiedItems;
    std::optional<QList<SBMItem>> filteredCopiedItems;

    // What the table shows.
    int numberOfRows() const;
    int heightOfRow(int row) const;
    // A new cell for the row; null when the row has no entry.
    CopyTextCellView *viewForRow(int row);
    void reloadData();
    // The cell the table shows for the row, if any.
    CopyTextCellView *cellAt(int row) const;

    void copyListItem(int row);
    void deleteListItem(int row);
    void resetSearch();

    void didTapOnCell(const QString &title, int row) override;
    void deleteButtonTapped(int row, const QString &title) override;

public slots:
    void loadUI();
    void clearCopiedTextHistoryTapped();
    void controlTextDidChange();
    void performSearch();
    void searchFieldDidEndSearching();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void viewDidLoad();
    // The entry the row shows; none while a search waits for its timer.
    const SBMItem *entryAt(int row) const;

    std::unique_ptr<Ui::HVFeatureListViewController> m_ui;
};
