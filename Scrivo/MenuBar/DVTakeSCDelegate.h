#pragma once

// Told when the capture button of a DVTakeSCMenuItemView is clicked.
class DVTakeSCDelegate
{
public:
    virtual ~DVTakeSCDelegate() = default;
    virtual void takeScreenshot() = 0;
};
