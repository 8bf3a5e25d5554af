#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QToolButton;
namespace Ui {
class StatusMenuHistoryRow;
}

// One history entry in the popover, laid out by StatusMenuHistoryRow.ui: the
// entry's first line, cut with an ellipsis, as the copy button across the
// row, and a remove button that shows only while the pointer is over the row.
// The row is tinted by its tint index; the tint deepens on hover. Rows are
// reused while the list scrolls, so what a row shows is set by configure().
class StatusMenuHistoryRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 25;
    static constexpr qreal restingTintOpacity = 0.09;
    static constexpr qreal hoveredTintOpacity = 0.18;

    explicit StatusMenuHistoryRow(QWidget *parent = nullptr);
    ~StatusMenuHistoryRow() override;

    void configure(const QString &title, int tintIndex, std::function<void()> copyAction,
                   std::function<void()> deleteAction);
    // A row kept from an earlier opening starts again: not hovered, in
    // today's font and colours; its title is cut again only if it changes.
    void prepareForReuse();

    QString title() const { return m_title; }
    int tintIndex() const { return m_tintIndex; }
    bool isHovered() const { return m_isHovered; }
    void setHovered(bool hovered);
    QPushButton *copyButton() const;
    QToolButton *removeButton() const;

    // The seven tints, in order: purple, blue, cyan, green, orange, yellow, pink.
    static const QList<QColor> &tintPalette();
    static QColor tint(int tintIndex);
    // What a row shows of a title in that width: its first line, ending in
    // an ellipsis when the title goes on or does not fit.
    static QString shownTitle(const QString &title, const QFont &font, int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The font and the remove symbol, from the application's font and the row's palette.
    void applyLook();
    void updateTitle();
    int titleWidth() const;

    std::unique_ptr<Ui::StatusMenuHistoryRow> m_ui;
    QString m_title;
    int m_tintIndex = 0;
    bool m_isHovered = false;
    // The width the shown title was cut for.
    int m_shownWidth = -1;
    QColor m_removeSymbolColor;
    std::function<void()> m_copyAction;
    std::function<void()> m_deleteAction;
};
