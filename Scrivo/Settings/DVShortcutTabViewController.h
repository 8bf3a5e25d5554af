/*
 * Declares a plain widget that exposes one settings view and takes the shortcut registry and
 * capabilities as arguments, both defaulting to the application's shared instances, so other ones
 * can be passed in.
 */
#pragma once

#include "Platform/Capabilities/Capabilities.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"

#include <QWidget>

class ShortcutSettingsView;

// The Shortcuts tab; its whole view is the ShortcutSettingsView.
class DVShortcutTabViewController : public QWidget
{
    Q_OBJECT

public:
    explicit DVShortcutTabViewController(GlobalShortcutRegistry &registry = GlobalShortcutRegistry::shared(),
                                         const Capabilities &capabilities = Capabilities::current(),
                                         QWidget *parent = nullptr);

    ShortcutSettingsView *settingsView() const { return m_settingsView; }

private:
    ShortcutSettingsView *m_settingsView;
};
