/*
 * Waits by queueing a marker behind the work already there and running the event loop until it
 * fires, and reads the notice from the shared alert controller instead of from pixels.
 */
#include "AppTestTools.h"

#include "FloatingAlertController.h"
#include "MenuBar/DVAlertDisplayViewController.h"
#include "Platform/Dispatch/MainQueue.h"

#include <QtTest>

namespace AppTestTools {

bool drainMainQueue()
{
    bool done = false;
    MainQueue::async([&done] { done = true; });
    return QTest::qWaitFor([&done] { return done; }, 30000);
}

QString noticeOnScreen()
{
    const FloatingAlertController &alerts = FloatingAlertController::shared();
    if (!alerts.isVisible() || !alerts.currentType())
        return QString();
    return DVAlertDisplayViewController::headingText(*alerts.currentType());
}

}
