/*
 * Builds paths from the program's folder and the relative folders in BuildConfig, looking at the
 * disk only to see whether a file exists.
 */
#include "InstallLayout.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

const QString InstallLayout::applicationId = QStringLiteral("com.halvern.scrivo");

InstallLayout::InstallLayout(QString programFolder)
    : m_programFolder(std::move(programFolder))
{
}

InstallLayout InstallLayout::running()
{
    // Needs a QCoreApplication object to exist already.
    return InstallLayout(QCoreApplication::applicationDirPath());
}

QString InstallLayout::helperProgram(const QString &name) const
{
    const QDir folder(m_programFolder);
    const QString beside = folder.filePath(name);
    if (QFileInfo(beside).isFile())
        return beside;
    // Returned without a check, so a missing helper shows only when the path is used.
    return QDir::cleanPath(folder.filePath(QString::fromUtf8(BuildConfig::libexecFromBin) + QLatin1Char('/') + name));
}

QString InstallLayout::installedDesktopEntry() const
{
    // cleanPath() folds any ".." as text, without following symbolic links.
    const QString path = QDir::cleanPath(QDir(m_programFolder).filePath(
        QString::fromUtf8(BuildConfig::dataFromBin) + QStringLiteral("/applications/") + applicationId
        + QStringLiteral(".desktop")));
    return QFileInfo(path).isFile() ? path : QString();
}
