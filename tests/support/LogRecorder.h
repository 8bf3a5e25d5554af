#pragma once

#include <QStringList>

// Records the messages logged in the given categories while it lives (from
// any thread), passing every message on to the previous handler too.
class LogRecorder
{
public:
    explicit LogRecorder(QStringList categories);
    ~LogRecorder();
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;

    QStringList messages() const;
    void clear();
};
