#pragma once

#include <QString>

// Receives the actions of a history list cell; both are optional, and one
// that is not overridden does nothing.
class DVTextCellDelegate
{
public:
    virtual ~DVTextCellDelegate() = default;

    // The cell was clicked; title is the title as the cell shows it.
    virtual void didTapOnCell(const QString &title, int row) {}
    virtual void deleteButtonTapped(int row, const QString &title) {}
};
