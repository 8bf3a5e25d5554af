/*
 * Creates the updater on request and keeps its automatic checks in step with the stored setting. A
 * change made before start() is only stored, and start() reads it back when it makes the updater.
 */
#include "SoftwareUpdateService.h"

#include "Capture/AppSettings.h"
#include "Platform/Defaults/UserDefaults.h"

SoftwareUpdateService::SoftwareUpdateService(UpdaterController::Configuration configuration)
    : m_configuration(std::move(configuration))
{
}

SoftwareUpdateService &SoftwareUpdateService::shared()
{
    // Deliberately never deleted: the updater must not outlive the application object in a destructor.
    static auto *service = new SoftwareUpdateService(UpdaterController::Configuration::fromBuild());
    return *service;
}

void SoftwareUpdateService::start()
{
    if (m_updaterController)
        return;
    auto controller = std::make_unique<UpdaterController>(m_configuration);
    controller->setAutomaticallyChecksForUpdates(AppSettings::checkForAutomaticUpdates());
    // Handed over only once the setting is applied, so updaterController() does not expose an
    // updater that still lacks it.
    m_updaterController = std::move(controller);
}

void SoftwareUpdateService::setAutomaticUpdateChecks(bool enabled)
{
    UserDefaults::standard().setBool(AppSettings::Keys::checkForAutomaticUpdates, enabled);
    if (m_updaterController)
        m_updaterController->setAutomaticallyChecksForUpdates(enabled);
}
