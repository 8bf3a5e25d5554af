#pragma once

#include <QString>

// Any error seen from outside its component: a stable domain per error type,
// a stable code per case, and the message the user reads.
struct ScrivoError
{
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
};
