#pragma once

#include "Platform/Vision/RecognizedTextObservation.h"
#include "Platform/Vision/TextRecognizer.h"

#include <QList>
#include <QSize>

// Turns recognised lines into runs of text. The engine reads a table row as
// one line across all its cells; a gap wider than the line is high ends a
// run, so each cell becomes a run of its own.
class TextLineSplitter
{
public:
    static QList<RecognizedTextObservation> observations(const QList<TextRecognizer::Line> &lines,
                                                         const QSize &imageSize);
};
