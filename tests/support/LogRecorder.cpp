/*
 * Hooks Qt's process-wide message handler and copies matching messages into a list. The list, the
 * categories and the previous handler are shared at file level because a Qt handler is a plain
 * function, so recorders must not overlap in time.
 */
#include "LogRecorder.h"

#include <QtGlobal>

#include <mutex>

namespace {
std::mutex recordMutex;
QStringList recordedCategories;
QStringList recorded;
QtMessageHandler previousHandler = nullptr;

void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard lock(recordMutex);
        if (context.category && recordedCategories.contains(QString::fromLatin1(context.category)))
            recorded.append(message);
    }
    // Called with the lock released, so a handler that logs something itself does not deadlock on
    // recordMutex.
    if (previousHandler)
        previousHandler(type, context, message);
}
}

LogRecorder::LogRecorder(QStringList categories)
{
    std::lock_guard lock(recordMutex);
    recordedCategories = std::move(categories);
    recorded.clear();
    previousHandler = qInstallMessageHandler(record);
}

LogRecorder::~LogRecorder()
{
    qInstallMessageHandler(previousHandler);
    std::lock_guard lock(recordMutex);
    recordedCategories.clear();
    recorded.clear();
}

QStringList LogRecorder::messages() const
{
    std::lock_guard lock(recordMutex);
    return recorded;
}

void LogRecorder::clear()
{
    std::lock_guard lock(recordMutex);
    recorded.clear();
}
