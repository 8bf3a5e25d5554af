#pragma once

#include "Platform/Updates/UpdaterController.h"

#include <memory>

// Holds the one updater. The direct edition starts it at launch; the About
// tab may start it later in either edition. Once made it lives as long as the
// process. Main thread only.
class SoftwareUpdateService
{
public:
    explicit SoftwareUpdateService(UpdaterController::Configuration configuration);
    // Made at first use and never destroyed, like the process's other services.
    static SoftwareUpdateService &shared();

    // Starts the updater, with automatic checks as stored, unless it runs already.
    void start();
    // Stores the setting and applies it to the updater when one runs.
    void setAutomaticUpdateChecks(bool enabled);
    // The running updater, or null before start().
    UpdaterController *updaterController() const { return m_updaterController.get(); }

private:
    UpdaterController::Configuration m_configuration;
    std::unique_ptr<UpdaterController> m_updaterController;
};
