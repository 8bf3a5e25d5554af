#pragma once

// How a run ends, as the app reads it: a region written, the user backed out
// (nothing on standard error, no file), or a failure explained on standard error.
namespace ExitStatus {
constexpr int taken = 0;
constexpr int cancelled = 1;
constexpr int failed = 2;
}
