/*
 * Turns the name of an embedded sound into a file on disk and hands that file to one shared
 * player. The first request for a name copies the resource into the private temporary folder and
 * remembers its path; later requests in the same run are answered from that memory. A failed
 * request is not remembered, so the next one goes through all the steps again.
 */
#include "BundledSound.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Files/PrivateTemporaryDirectory.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Sound/SoundPlayer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>

// Resources built into a static library are registered by hand.
static void registerSounds()
{
    // The static's initialiser runs once, however often this is called. The function stays outside
    // the namespace because Q_INIT_RESOURCE declares a symbol that must be found at global scope.
    static const bool registered = [] {
        Q_INIT_RESOURCE(Sounds);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace BundledSound {

QString filePath(const QString &name)
{
    Q_ASSERT(MainQueue::isMainThread());
    // Filled without a lock, which is why calls must come from the main thread.
    static QHash<QString, QString> written;
    if (const auto it = written.constFind(name); it != written.constEnd())
        return it.value();

    registerSounds();
    QFile resource(QStringLiteral(":/sounds/") + name + QStringLiteral(".wav"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = resource.readAll();

    const QString folder = PrivateTemporaryDirectory::path();
    if (folder.isEmpty())
        return {};
    const QString soundsFolder = folder + QStringLiteral("/sounds");
    if (!QDir().mkpath(soundsFolder)) {
        qCWarning(lcSound, "Could not create %s for the application's sounds; they stay silent.",
                  qPrintable(soundsFolder));
        return {};
    }
    const QString path = soundsFolder + QLatin1Char('/') + name + QStringLiteral(".wav");
    // Written every run, so that a file left by another version never plays.
    QSaveFile file(path);
    // QSaveFile puts the bytes in place only on commit(), so a short write leaves no half-written
    // sound under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcSound, "Could not write the sound %s to %s, so it stays silent: %s", qPrintable(name),
                  qPrintable(path), qPrintable(file.errorString()));
        return {};
    }
    written.insert(name, path);
    return path;
}

bool play(const QString &name)
{
    const QString path = filePath(name);
    if (path.isEmpty())
        return false;
    // Lives as long as the process, so that sounds still playing are not cut off.
    static SoundPlayer *const player = new SoundPlayer;
    return player->playFile(path, name);
}

}
