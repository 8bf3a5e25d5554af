#pragma once

#include <QImage>
#include <QStringList>

// Finds the QR codes in an image (zxing-cpp, accurate search) and reads their
// payloads.
class QRCodeDetector
{
public:
    // The text of every readable QR code, in the order the detector finds
    // them; codes without text are left out. Empty for a null image.
    static QStringList payloads(const QImage &image);
};
