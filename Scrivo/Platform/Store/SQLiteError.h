#pragma once

#include <QString>

// What SQLite reported for a failed call: its primary and extended result
// codes and its own message, plus what we were doing when it happened.
struct SQLiteError
{
    int code = 0;
    int extendedCode = 0;
    QString message;
    QString operation;

    // The file is not a database, or its content is damaged: no retry helps.
    bool isCorruption() const;
    // "operation: message" when we know the operation, else the message.
    QString description() const;
};
