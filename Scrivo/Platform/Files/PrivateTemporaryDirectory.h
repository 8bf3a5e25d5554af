#pragma once

#include <QString>

// A folder only this user can enter, for short-lived files such as screenshots:
// $XDG_RUNTIME_DIR/scrivo when the runtime folder is usable, else a 0700
// folder under the system's temporary folder. Returns an empty string, with a
// log line, when no safe folder can be had.
namespace PrivateTemporaryDirectory {
QString path();
}
