#pragma once

#include <optional>

// What this installation can do, in place of operating-system version checks.
// Probed once, on first use; tests put in their own answer.
class Capabilities
{
public:
    // Table capture: the recognition engine starts with its language data.
    bool tableCapture = false;
    // Capture & Translate: Apertium is installed with at least one language pair.
    bool translation = false;

    // Probes now. Starting the engine takes a moment: call it off the main thread.
    static Capabilities detect();
    // The probed answer, or what a test put in.
    static Capabilities current();
    static void setOverrideForTesting(std::optional<Capabilities> capabilities);
};
