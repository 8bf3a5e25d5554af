/*
 * Wraps the shortcut settings view as a tab. The constructor hands it the registry and
 * capabilities, makes it a child of the tab, which deletes it, and fills the tab edge to edge.
 */
#include "DVShortcutTabViewController.h"

#include "Settings/ShortcutSettingsView.h"

#include <QVBoxLayout>

DVShortcutTabViewController::DVShortcutTabViewController(GlobalShortcutRegistry &registry,
                                                         const Capabilities &capabilities, QWidget *parent)
    : QWidget(parent)
    , m_settingsView(new ShortcutSettingsView(registry, capabilities, this))
{
    setObjectName(QStringLiteral("DVShortcutTabViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_settingsView);
}
