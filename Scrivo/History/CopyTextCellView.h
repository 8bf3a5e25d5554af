#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class DVTextCellDelegate;
class QLabel;
class QToolButton;
namespace Ui {
class CopyTextTableCellView;
}

// One row of the history list, laid out by CopyTextTableCellView.ui: the row
// number, the entry's title on one line, and a delete button that shows while
// the pointer is over the row. Each row is tinted; the tint deepens on hover.
class CopyTextCellView : public QWidget
{
    Q_OBJECT

public:
    // Shown in place of each line feed, so that a title stays on one line.
    static const QString lineBreakMarker;
    // Shown in place of each tab; the shown line ends there.
    static const QString tabMarker;
    static constexpr qreal restingTintOpacity = 0.2;
    static constexpr qreal hoveredTintOpacity = 0.5;

    explicit CopyTextCellView(QWidget *parent = nullptr);
    ~CopyTextCellView() override;

    // Outlets of the interface file.
    QToolButton *deleteButton = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *subtitleLabel = nullptr;
    QWidget *commandView = nullptr;
    QWidget *bgView = nullptr;

    bool isHovered = false;
    // The title as shown.
    std::optional<QString> cellTitle;
    std::optional<QColor> bgColorForCell;
    int cellRow = 0;
    // Lives longer than the cell: the list that made it.
    DVTextCellDelegate *delegate = nullptr;

    // Shows the entry's title, the row text (its number) and the row's tint.
    void configure(const QString &title, const QString &rowText, int row);
    static QString shownTitle(const QString &title);

public slots:
    void cellTapped();
    void deleteCopiedTextButton();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(bool hovered);
    void updateLook();
    void updateTitleText();

    std::unique_ptr<Ui::CopyTextTableCellView> m_ui;
};
