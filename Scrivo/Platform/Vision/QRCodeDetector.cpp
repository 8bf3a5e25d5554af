/*
 * Turns an image into the texts of its QR codes by handing a grey copy of its pixels to ZXing and
 * keeping the valid, non-empty results.
 */
#include "QRCodeDetector.h"

#include "Platform/Logging/LogCategories.h"

#include <ZXing/ReadBarcode.h>

#include <exception>

QStringList QRCodeDetector::payloads(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QStringList texts;
    try {
        // The view only points into the pixels of grey, which must outlive the read; rows are
        // padded to four bytes, so a width of 10 has a stride of 12.
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
        for (const ZXing::Result &result : results) {
            if (!result.isValid())
                continue;
            const QString text = QString::fromStdString(result.text());
            if (!text.isEmpty())
                texts.append(text);
        }
    } catch (const std::exception &e) {
        // A detector failure only means no payloads; text recognition still runs.
        qCWarning(lcTextRecognition, "QR code detection failed: %s", e.what());
        // Texts gathered before the exception are dropped too.
        return {};
    }
    return texts;
}
