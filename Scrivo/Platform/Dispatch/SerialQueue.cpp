/*
 * async() puts jobs in a deque under the mutex and wakes the worker thread, whose run() takes them
 * off the front and runs each with the lock released, so a job may itself call async().
 */
#include "SerialQueue.h"

#include "Platform/Logging/LogCategories.h"

#include <exception>
#include <future>

// m_thread is declared last in the class, so the mutex, deque and flag exist before run() touches
// them.
SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label))
    , m_thread([this] { run(); })
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()> &job)
{
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        job();
        done.set_value();
    });
    finished.wait();
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Awake with an empty deque means stopping; while jobs are left the loop goes on, even
            // after m_stopping is set.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // A job that throws must not take the queue down with it.
        try {
            job();
        } catch (const std::exception &e) {
            qCWarning(lcApp, "Job on queue %s threw: %s", qPrintable(m_label), e.what());
        } catch (...) {
            qCWarning(lcApp, "Job on queue %s threw an unknown exception", qPrintable(m_label));
        }
    }
}
