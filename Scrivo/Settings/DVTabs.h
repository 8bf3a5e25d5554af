#pragma once

// The settings window's tabs.
enum class DVTabs { General, ShortcutKeys, About };
