#pragma once

#include <QString>

// The sounds that ship inside the application, played by name ("copy-sound").
// libcanberra plays files, so a sound is written out once per run to the
// private temporary folder and played from there.
namespace BundledSound {

// Starts the sound without waiting; false when there is no sound of that
// name, it could not be written out, or there is no sound output.
bool play(const QString &name);

// The file the sound is played from, written out on first use; empty when
// the application has no sound of that name or it could not be written.
QString filePath(const QString &name);

}
