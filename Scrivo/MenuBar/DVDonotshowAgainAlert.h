#pragma once

#include <functional>
#include <memory>

class QMessageBox;

// The question asked before the history is cleared, every time: nothing is
// stored and there is no way to skip it. Never instantiated.
class DVDonotshowAgainAlert
{
public:
    DVDonotshowAgainAlert() = delete;

    // Asks whether to clear the history; onConfirm runs when the answer is
    // "Clear". Returns before the question is shown.
    static void showClearHistoryConfirmation(std::function<void()> onConfirm);
    // Builds the alert now and runs it modally on the next turn of the main
    // queue; onConfirm runs when the answer is its accepting (first) button.
    static void present(const std::function<QMessageBox *()> &alertBuilder, std::function<void()> onConfirm);
    // A new clear-history alert; the caller owns it.
    static QMessageBox *makeClearHistoryAlert();
};
