#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>

#include <cstdlib>

namespace {
QTemporaryDir *rootDir = nullptr;

void makePrivate(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
}

namespace TestEnvironment {

void isolate()
{
    if (rootDir)
        return;
    rootDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/scrivo-test-XXXXXX"));
    const QString base = rootDir->path();
    const struct {
        const char *variable;
        const char *folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &f : folders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(f.folder);
        makePrivate(path);
        qputenv(f.variable, path.toLocal8Bit());
    }
    // Tests judge what a table capture reads, not how fast the machine is:
    // tests run in parallel and CI may be slower, and out of time a capture
    // finds no table. The bound itself is tested with budgets of its own.
    qputenv("SCRIVO_TABLE_ENGINE_BUDGET_MS", "300000");
}

QString root()
{
    return rootDir ? rootDir->path() : QString();
}

QString binaryPath(const QString &name)
{
    return QStringLiteral(SCRIVO_BINARY_DIR) + QLatin1Char('/') + name;
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(SCRIVO_SOURCE_DIR) + QLatin1Char('/') + relative;
}

}
