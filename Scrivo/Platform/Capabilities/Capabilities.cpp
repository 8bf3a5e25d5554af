/*
 * Probes the recognition engine and the Apertium installation on first demand and keeps that
 * answer for the process, unless an override is set, which is looked at first.
 */
#include "Capabilities.h"

#include "Platform/Translation/ApertiumTranslator.h"
#include "Platform/Vision/TextRecognizer.h"

#include <mutex>

namespace {

std::mutex overrideMutex;
std::optional<Capabilities> overridden;

bool hasApertiumPair()
{
    return !ApertiumTranslator::program().isEmpty() && !ApertiumTranslator::installedPairs().isEmpty();
}

}

Capabilities Capabilities::detect()
{
    Capabilities capabilities;
    TextRecognizer engine;
    capabilities.tableCapture = !engine.start().has_value();
    capabilities.translation = hasApertiumPair();
    return capabilities;
}

Capabilities Capabilities::current()
{
    {
        std::lock_guard lock(overrideMutex);
        if (overridden)
            return *overridden;
    }
    // Outside the lock, so a slow probe does not hold up setOverrideForTesting(); threads arriving
    // together wait for one probe.
    static const Capabilities probed = detect();
    return probed;
}

void Capabilities::setOverrideForTesting(std::optional<Capabilities> capabilities)
{
    std::lock_guard lock(overrideMutex);
    overridden = capabilities;
}
