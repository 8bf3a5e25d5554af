/*
 * Asks the shared coordinator for a text job and waits up to 10 s, with the event loop running,
 * until it is granted.
 */
#include "VisionEngine.h"

#include "Capture/VisionWorkCoordinator.h"
#include "Capture/VisionWorkLease.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace VisionEngine {

bool isFree()
{
    // Shared with the callback, which may still come after the wait has run out and this function
    // has returned.
    auto granted = std::make_shared<std::atomic_bool>(false);
    VisionWorkCoordinator::shared().acquire(VisionWorkCoordinator::WorkKind::text,
                                            [granted](std::shared_ptr<VisionWorkLease> lease) {
                                                lease->markOperationReturned();
                                                *granted = true;
                                            });
    return QTest::qWaitFor([&] { return granted->load(); }, 10000);
}

}
