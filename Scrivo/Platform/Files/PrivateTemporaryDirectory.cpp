/*
 * Each candidate folder is created with mkdir() and then checked as it stands on disk, so one that
 * was already there must pass the same test as a new one; path() returns the first that does.
 */
#include "PrivateTemporaryDirectory.h"

#include "Platform/Logging/LogCategories.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder must be a real folder (not a link), owned by us and closed to others.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info;
    // lstat() describes a link itself, where stat() would describe its target.
    if (lstat(path.constData(), &info) != 0)
        return false;
    // 077 covers the permission bits of group and others: 0700 passes, 0750 does not.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcApp, "Could not create the private folder %s: %s", native.constData(), strerror(errno));
        return false;
    }
    if (!isPrivateFolder(native)) {
        qCWarning(lcApp, "%s is not a private folder of this user; it is not used for temporary files.",
                  native.constData());
        return false;
    }
    return true;
}

}

namespace PrivateTemporaryDirectory {

QString path()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        const QString candidate = QFile::decodeName(runtime) + QStringLiteral("/scrivo");
        if (ensurePrivateFolder(candidate))
            return candidate;
    }
    // The user id keeps the folders of several users apart under a shared temporary path.
    const QString fallback = QDir::tempPath() + QStringLiteral("/scrivo-") + QString::number(geteuid());
    if (ensurePrivateFolder(fallback))
        return fallback;
    return {};
}

}
