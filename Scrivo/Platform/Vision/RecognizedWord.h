#pragma once

#include <QRect>
#include <QString>

// A word the engine read, with its box in image pixels (origin top-left).
struct RecognizedWord
{
    QString text;
    QRect box;
    float confidence = 0;
};
