/*
 * Ties each popover command to the controller through a weak QPointer, so a command called after
 * the controller is destroyed does nothing. The two text captures close the menu themselves before
 * they start; the other commands pass straight to a controller method.
 */
#include "StatusMenuActions.h"

#include "MenuBar/HVStatusMenuController.h"

#include <QPointer>

StatusMenuActions::StatusMenuActions(HVStatusMenuController *controller)
{
    captureText = [weak = QPointer(controller)] {
        if (!weak)
            return;
        weak->closeStatusMenu();
        weak->captureText(false);
    };
    captureTable = [weak = QPointer(controller)] {
        if (weak)
            weak->captureTable();
    };
    captureAndTranslate = [weak = QPointer(controller)] {
        if (!weak)
            return;
        weak->closeStatusMenu();
        // Runs the same steps as captureText above; the flag is the only difference.
        weak->captureText(true);
    };
    copyHistoryItem = [weak = QPointer(controller)](const StatusMenuHistoryItem &item) {
        if (weak)
            weak->copyHistoryItem(item);
    };
    deleteHistoryItem = [weak = QPointer(controller)](const StatusMenuHistoryItem &item) {
        if (weak)
            weak->deleteHistoryItem(item);
    };
    clearHistory = [weak = QPointer(controller)] {
        if (weak)
            weak->clearHistoryWithConfirmation();
    };
    openSettings = [weak = QPointer(controller)] {
        if (weak)
            weak->openSettings();
    };
    quit = [weak = QPointer(controller)] {
        if (weak)
            weak->quit();
    };
}
