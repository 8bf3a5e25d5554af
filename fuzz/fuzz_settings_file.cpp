// The settings file as any program may have left it: every key reads without
// harm, and a file that cannot be parsed is kept byte for byte, never overwritten.
#include "Platform/Defaults/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir *folder = nullptr;

const char *const knownKeys[] = {
    "CopyHistoryCountKey", "CheckForAutomaticUpdatesKey", "isQRDetectionEnabledKey", "CaptureSoundKey",
    "playSoundOnCopyKey", "captureSuccessNotificationKey", "ClearHistoryOnQuitKey", "TableCopyFormatKey",
    "OpenAtLoginKey", "LineBreakFromCapturedSCKey", "OpenURLFromCopiedSCKey", "OnboardingShownKey",
};

// The values are dropped, since reading them without a crash is the main test. One relation is
// checked: a key that contains() reports must also have an entry, while the reverse is not
// required.
void readEverything(const UserDefaults &defaults, const QString &key)
{
    (void)defaults.value(key);
    (void)defaults.hasEntry(key);
    (void)defaults.boolForKey(key);
    (void)defaults.integerForKey(key);
    (void)defaults.stringForKey(key);
    if (defaults.contains(key) && !defaults.hasEntry(key))
        std::abort();
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/scrivo-fuzz-settings-XXXXXX"));
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QDir dir(folder->path());
    // Files set aside for the previous input would otherwise be counted in the check at the end,
    // which expects exactly one.
    for (const QString &name : dir.entryList(QDir::Files))
        dir.remove(name);
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    {
        // The inner scope closes the file, and so flushes it, before UserDefaults is given the
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }

    UserDefaults defaults(path);
    for (const char *key : knownKeys)
        readEverything(defaults, QString::fromLatin1(key));
    // Parsed here separately to judge what UserDefaults had to do. Valid JSON that is not an
    // object, such as [1], counts as unparseable too, and so does empty input, whose kept copy
    // must be empty as well.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Adds the names the fuzzer made up, which knownKeys cannot cover.
    const QStringList keys = document.isObject() ? document.object().keys() : QStringList();
    for (const QString &key : keys)
        readEverything(defaults, key);

    // Unparseable: moved aside whole, and nothing left in its place.
    if (!document.isObject()) {
        const QStringList aside = dir.entryList({QStringLiteral("defaults.json.broken-*")}, QDir::Files);
        if (aside.size() != 1 || QFile::exists(path))
            std::abort();
        QFile kept(dir.filePath(aside.first()));
        if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != bytes)
            std::abort();
    }
    return 0;
}
