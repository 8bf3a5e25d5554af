#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread running jobs one after another in the order they were
// queued. Destroying the queue finishes the jobs already queued, then joins.
class SerialQueue
{
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void async(std::function<void()> job);
    // Runs the job on the queue and waits for it. Must not be called from the queue itself.
    void sync(const std::function<void()> &job);
    bool isCurrent() const;
    const QString &label() const { return m_label; }

private:
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
