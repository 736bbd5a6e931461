/*
 * Runs posted jobs on one thread, in order. post adds a job to the deque under the mutex and wakes
 * run, which takes jobs from the front and keeps m_running set while each one runs. m_idle is
 * signalled whenever the queue drains. stop sets m_stopping, so run empties the queue, marks the
 * worker stopped and returns before the join.
 */
#include "SerialWorker.h"

#include <future>
#include <stdexcept>

// m_thread is declared last, so the mutex, the conditions and the deque are built before run
// starts using them.
SerialWorker::SerialWorker() : m_thread(&SerialWorker::run, this) {}

SerialWorker::~SerialWorker() { stop(); }

bool SerialWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_jobsChanged.notify_one();
    return true;
}

void SerialWorker::runAndWait(const std::function<void()> &job)
{
    if (isCurrentThread()) {
        job();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // The job and the promise are captured by reference; finished.get() below keeps both alive
    // until the worker has run the wrapper.
    const bool posted = post([&job, &done] {
        try {
            job();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    if (!posted)
        throw std::runtime_error("The worker has stopped");
    finished.get();
}

bool SerialWorker::waitUntilIdle(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_until(lock, deadline, [this] { return m_jobs.empty() && !m_running; });
}

bool SerialWorker::hasWork() const
{
    std::lock_guard lock(m_mutex);
    return !m_jobs.empty() || m_running;
}

void SerialWorker::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_jobsChanged.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorker::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // Cleared before the wait, so waitUntilIdle and hasWork see the finished job as done.
            m_running = false;
            if (m_jobs.empty())
                m_idle.notify_all();
            m_jobsChanged.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            // The queue can be empty here only when m_stopping is set, so every job posted before
            // stop still runs first.
            if (m_jobs.empty()) {
                m_stopped = true;
                m_idle.notify_all();
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
        }
        job();
    }
}
