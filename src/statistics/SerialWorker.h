#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs its jobs one after another, in the order they were posted. Stopping lets
// it finish every job posted before, then joins it; a job posted after that is dropped.
class SerialWorker
{
public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // False, and the job dropped, once the worker has stopped.
    bool post(std::function<void()> job);
    // Runs the job after every job posted before it and returns once it has run (rethrowing what
    // it threw); at once when called on the worker itself. Throws std::runtime_error once the
    // worker has stopped.
    void runAndWait(const std::function<void()> &job);
    // Waits until no job is queued or running, or until the deadline; true when idle.
    bool waitUntilIdle(std::chrono::steady_clock::time_point deadline);
    bool hasWork() const;
    bool isCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    void stop();

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_jobsChanged;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false; // a job is under way
    bool m_stopping = false;
    bool m_stopped = false;
    std::thread m_thread; // started last
};
