#pragma once

// What the history list asks of its owner, the status-menu controller.
class StatusMenuDelegate
{
public:
    virtual ~StatusMenuDelegate() = default;

    // Asks the user, then clears the whole history.
    virtual void clearHistoryWithConfirmation() = 0;
    // Closes the popover when it is open.
    virtual void closeStatusMenu() = 0;
};
