#pragma once

#include "MenuBar/StatusMenuHistoryItem.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class StatusMenuEmptyHistoryView;
class StatusMenuHistoryRow;
namespace Ui {
class StatusMenuHistorySection;
}

// The history part of the popover, laid out by StatusMenuHistorySection.ui:
// the search field over the list of entries, at most nine rows high and
// scrolling beyond, or the empty-history hint, or "No matching captures".
// Only the rows in sight exist; they are reused as the list scrolls, so a
// long history costs no more to show than nine entries, and by the next
// opening's list (keepRowsIn).
class StatusMenuHistorySection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowSpacing = 3;
    static constexpr int maximumVisibleRows = 9;
    static constexpr int emptyHeight = 52;
    // The search field with its paddings and spacing.
    static constexpr int fixedHeight = 10 + 28 + 7 + 10;

    StatusMenuHistorySection(const QString &searchText, std::function<void(const QString &)> setSearchText,
                             const QList<StatusMenuHistoryItem> &items,
                             std::function<void(const StatusMenuHistoryItem &)> copyAction,
                             std::function<void(const StatusMenuHistoryItem &)> deleteItem,
                             QWidget *parent = nullptr);
    ~StatusMenuHistorySection() override;

    // The list's height for that many entries: at most nine rows.
    static int listHeight(int count);

    // What the section shows now.
    void setItems(const QList<StatusMenuHistoryItem> &items, const QString &searchText);
    // The rows an earlier section left in keeper show this section's
    // entries, and this section leaves its rows there, hidden, when it goes:
    // making a row is most of what showing an entry costs. Each row is set
    // up anew for the entry it shows.
    void keepRowsIn(QWidget *keeper);
    const QList<StatusMenuHistoryItem> &items() const { return m_items; }

    QLineEdit *searchField() const;
    QScrollArea *listView() const;
    StatusMenuEmptyHistoryView *emptyView() const;
    QLabel *noMatchLabel() const;
    // The rows on screen now, top to bottom.
    QList<StatusMenuHistoryRow *> visibleRows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutRows();
    void updateHover();

    std::unique_ptr<Ui::StatusMenuHistorySection> m_ui;
    std::function<void(const QString &)> m_setSearchText;
    std::function<void(const StatusMenuHistoryItem &)> m_copyAction;
    std::function<void(const StatusMenuHistoryItem &)> m_deleteItem;
    QList<StatusMenuHistoryItem> m_items;
    QWidget *m_listContent = nullptr;
    StatusMenuEmptyHistoryView *m_emptyView = nullptr;
    // Reused rows; row i of the list is shown by m_rows[i % m_rows.size()].
    QList<StatusMenuHistoryRow *> m_rows;
    QPointer<QWidget> m_rowKeeper;
    bool m_updatingField = false;
};
