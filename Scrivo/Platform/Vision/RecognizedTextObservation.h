#pragma once

#include <QRectF>
#include <QString>

#include <optional>

// A run of text the engine found, with its box in normalised image
// coordinates: 0 to 1 across the image, origin bottom-left, y growing upwards.
struct RecognizedTextObservation
{
    // The best reading, if the engine offered one.
    std::optional<QString> topCandidate;
    QRectF boundingBox;
};
