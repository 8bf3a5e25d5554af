#pragma once

// What the status-menu controller asks of its owner, the application delegate.
class HVStatusMenuControllerDelegate
{
public:
    virtual ~HVStatusMenuControllerDelegate() = default;

    // Opens the settings window on its General tab.
    virtual void openSettings() = 0;
    // Deletes every history record.
    virtual void clearHistory() = 0;
};
