/*
 * Both entry points end in a PNG at the given path, written through QSaveFile, which collects the
 * data in a temporary file and renames it over the target only in commit(). Any earlier return
 * therefore leaves an existing file there untouched. Failures return false with a message in
 * errorMessage, which is dereferenced unchecked and so must not be null.
 */
#include "ScreenshotFile.h"

#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

bool commit(QSaveFile &file, const QString &path, QString *errorMessage)
{
    if (!file.commit()) {
        *errorMessage = QStringLiteral("Could not write the screenshot to \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}

bool ScreenshotFile::writeImage(const QImage &image, const QString &path, QString *errorMessage)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *errorMessage = QStringLiteral("Could not create the screenshot file \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        *errorMessage = QStringLiteral("Could not write the screenshot to \"%1\": %2")
                            .arg(path, file.error() != QFileDevice::NoError ? file.errorString()
                                                                            : QStringLiteral("PNG encoding failed"));
        return false;
    }
    return commit(file, path, errorMessage);
}

bool ScreenshotFile::copyPicture(const QString &sourcePath, const QString &path, QString *errorMessage)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        *errorMessage = QStringLiteral("Could not read the screenshot \"%1\": %2").arg(sourcePath, source.errorString());
        return false;
    }
    const QByteArray bytes = source.readAll();
    // readAll() has no failure result of its own and may return partial data, so the error state
    // has to be checked before the bytes are used.
    if (source.error() != QFileDevice::NoError) {
        *errorMessage = QStringLiteral("Could not read the screenshot \"%1\": %2").arg(sourcePath, source.errorString());
        return false;
    }
    // Only the first eight bytes are compared, so a PNG damaged further on is still copied
    // unchanged. An empty file fails this test and then gives a null image below.
    if (!bytes.startsWith(pngSignature)) {
        QImage image = QImage::fromData(bytes);
        if (image.isNull()) {
            *errorMessage = QStringLiteral("The screenshot \"%1\" is not a picture that can be read.").arg(sourcePath);
            return false;
        }
        return writeImage(image, path, errorMessage);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *errorMessage = QStringLiteral("Could not create the screenshot file \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        // cancelWriting() sets an error text of its own, so the cause of the short write is saved
        // first.
        const QString reason = file.errorString();
        file.cancelWriting();
        *errorMessage = QStringLiteral("Could not write the screenshot to \"%1\": %2").arg(path, reason);
        return false;
    }
    return commit(file, path, errorMessage);
}
