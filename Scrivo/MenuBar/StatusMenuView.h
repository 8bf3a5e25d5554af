#pragma once

#include "MenuBar/StatusMenuHistoryItem.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;
class StatusMenuActions;
class StatusMenuCaptureSection;
class StatusMenuFooter;
class StatusMenuHistorySection;
class StatusMenuPreferencesSection;

// The popover's content, made anew at every opening: the capture commands
// with their shortcuts, the two switches for captured text, the history with
// its search field, and the footer. Every command goes through the actions;
// the view itself writes only the settings of its two switches. Main thread only.
class StatusMenuView : public QWidget
{
    Q_OBJECT

public:
    StatusMenuView(std::shared_ptr<StatusMenuActions> actions, QString captureShortcut, QString tableShortcut,
                   QString translateShortcut, QString clearShortcut, bool keepLineBreaks, bool openURLs,
                   QString searchText, QList<StatusMenuHistoryItem> visibleItems,
                   QList<StatusMenuHistoryItem> allItems, QWidget *parent = nullptr);
    ~StatusMenuView() override;

    const std::shared_ptr<StatusMenuActions> actions;
    const QString captureShortcut;
    const QString tableShortcut;
    const QString translateShortcut;
    const QString clearShortcut;

    bool keepLineBreaks() const { return m_keepLineBreaks; }
    bool openURLs() const { return m_openURLs; }
    QString searchText() const { return m_searchText; }
    const QList<StatusMenuHistoryItem> &visibleItems() const { return m_visibleItems; }
    const QList<StatusMenuHistoryItem> &allItems() const { return m_allItems; }

    // Keeps the query as typed and shows the entries that match it.
    void applySearch(const QString &query);
    // Deletes the entry through the actions, then drops it from the lists.
    void deleteItem(const StatusMenuHistoryItem &item);
    // The switches' bindings: the new value is shown and stored at once.
    void setKeepLineBreaks(bool on);
    void setOpenURLs(bool on);

    // The entries of `items`, in order, that a query shows: all of them for
    // a query that is empty once trimmed, else those whose search text holds
    // it, whatever the letter case and the Unicode composition.
    static QList<StatusMenuHistoryItem> filtered(const QList<StatusMenuHistoryItem> &items, const QString &query);
    // The form both sides of the search are compared in.
    static QString searchKey(const QString &text);

    StatusMenuCaptureSection *captureSection() const { return m_captureSection; }
    StatusMenuPreferencesSection *preferencesSection() const { return m_preferencesSection; }
    StatusMenuHistorySection *historySection() const { return m_historySection; }
    StatusMenuFooter *footer() const { return m_footer; }

    // The look the popover's parts share, from the widget's palette.
    static QColor labelColor(const QWidget *widget, qreal opacity = 1.0);
    static QColor secondaryLabelColor(const QWidget *widget);
    // The thin translucent material of buttons, capsules and the search field.
    static QColor thinMaterialColor(const QWidget *widget);
    static QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
    // A symbol of the application's resources in one colour, square, for the widget's screen.
    static QPixmap symbol(const QString &name, const QColor &color, int size, const QWidget *widget);
    // A drawing of that size that depends on nothing but its key, made by
    // draw once for the widget's screen and kept: filling curved shapes is
    // much of what painting the popover costs, and every opening paints
    // the same few.
    static QPixmap drawing(const QString &key, const QSize &size, const QWidget *widget,
                           const std::function<void(QPainter &)> &draw);
    // A thin horizontal line across its parent's width.
    static QWidget *makeDivider(QWidget *parent);

protected:
    // The popover's edge: a frameless window needs one to stand out from what lies behind it.
    void paintEvent(QPaintEvent *event) override;

private:
    QList<StatusMenuHistoryItem> matching(const QString &query) const;

    bool m_keepLineBreaks = true;
    bool m_openURLs = false;
    QString m_searchText;
    QList<StatusMenuHistoryItem> m_visibleItems;
    QList<StatusMenuHistoryItem> m_allItems;
    // The search keys of m_allItems, made at the first search.
    mutable QList<QString> m_searchKeys;

    StatusMenuCaptureSection *m_captureSection = nullptr;
    StatusMenuPreferencesSection *m_preferencesSection = nullptr;
    StatusMenuHistorySection *m_historySection = nullptr;
    StatusMenuFooter *m_footer = nullptr;
};
