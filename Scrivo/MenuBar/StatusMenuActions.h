#pragma once

#include "MenuBar/StatusMenuHistoryItem.h"

#include <functional>

class HVStatusMenuController;

// The popover's commands, handed to its view; made anew at every opening.
// Each holds the controller weakly and does nothing once it is gone.
class StatusMenuActions
{
public:
    explicit StatusMenuActions(HVStatusMenuController *controller);

    std::function<void()> captureText;
    std::function<void()> captureTable;
    std::function<void()> captureAndTranslate;
    std::function<void(const StatusMenuHistoryItem &)> copyHistoryItem;
    std::function<void(const StatusMenuHistoryItem &)> deleteHistoryItem;
    std::function<void()> clearHistory;
    std::function<void()> openSettings;
    std::function<void()> quit;
};
