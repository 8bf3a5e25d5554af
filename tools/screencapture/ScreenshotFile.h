#pragma once

#include <QImage>
#include <QString>

// Writes the output PNG atomically: the path holds either the whole image or
// nothing of this run.
class ScreenshotFile
{
public:
    static bool writeImage(const QImage &image, const QString &path, QString *errorMessage);
    // Copies a picture another program saved; a PNG is copied byte for byte,
    // any other readable picture is converted to PNG.
    static bool copyPicture(const QString &sourcePath, const QString &path, QString *errorMessage);
};
