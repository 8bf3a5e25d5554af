#pragma once

#include "Platform/Capabilities/Capabilities.h"
#include "Platform/HotKeys/HotKeyName.h"

#include <QList>
#include <QScrollArea>

class GlobalShortcutRegistry;
class QVBoxLayout;
class ShortcutRecorder;

// The Shortcuts tab's content: one row per global shortcut this installation
// can serve, each with its recorder, and "Restore Defaults". It keeps no state:
// the registry holds every shortcut.
class ShortcutSettingsView : public QScrollArea
{
    Q_OBJECT

public:
    ShortcutSettingsView(GlobalShortcutRegistry &registry, const Capabilities &capabilities, QWidget *parent = nullptr);

    static constexpr int rowHeight = 39;

    // The whole column, unscrolled.
    QSize sizeHint() const override;
    QList<ShortcutRecorder *> recorders() const { return m_recorders; }

    // Every name this installation serves gets its default shortcut back.
    void restoreDefaults();

private:
    void shortcutRow(QVBoxLayout *column, const QString &label, const HotKeyName &name);
    QString actionUsing(const KeyboardShortcut &shortcut, const ShortcutRecorder *except) const;

    GlobalShortcutRegistry &m_registry;
    Capabilities m_capabilities;
    QList<ShortcutRecorder *> m_recorders;
    QList<QString> m_labels;
};
