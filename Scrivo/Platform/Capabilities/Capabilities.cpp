#include "Capabilities.h"

#include "Platform/Vision/TextRecognizer.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex overrideMutex;
std::optional<Capabilities> overridden;

bool hasApertiumPair()
{
    if (QStandardPaths::findExecutable(QStringLiteral("apertium")).isEmpty())
        return false;
    QString folder = qEnvironmentVariable("APERTIUM_DATADIR");
    if (folder.isEmpty())
        folder = QStringLiteral("/usr/share/apertium");
    return !QDir(folder + QStringLiteral("/modes")).entryList({QStringLiteral("*.mode")}, QDir::Files).isEmpty();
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
    static const Capabilities probed = detect();
    return probed;
}

void Capabilities::setOverrideForTesting(std::optional<Capabilities> capabilities)
{
    std::lock_guard lock(overrideMutex);
    overridden = capabilities;
}
