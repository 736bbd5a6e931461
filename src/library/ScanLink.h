#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class MusicFileScanner;

// The line from scan workers back to the object that started them. Workers post work through it;
// once the owner closes it (it is going away, or the app quits) posts are dropped and every
// registered scanner is asked to stop. At quit the owner waits a bounded time for the workers to
// leave their files; where one has not, the process ends without tearing Qt down under it.
class ScanLink
{
public:
    explicit ScanLink(QObject *owner) : m_owner(owner) {}

    // From any thread: runs `work` on the owner's thread, after the work posted before it.
    void post(std::function<void()> work);

    void addScanner(const std::shared_ptr<MusicFileScanner> &scanner);
    void removeScanner(const std::shared_ptr<MusicFileScanner> &scanner);

    // Owner's thread: drops later posts and stops the running scans.
    void close();

    // Worker threads are counted from their start (on the owner's thread) to their very end.
    void workerStarted();
    void workerFinished();
    int runningWorkers();
    // True when every worker has ended within the bound. A worker that has not is left behind,
    // which workersMayStillRun tells from then on.
    bool waitForWorkers(std::chrono::milliseconds bound);

    // Whether a worker of any link in the process may still run: one is counted, or one was left
    // behind at a quit. That stays true once set: a worker counted out after the bound may still
    // be in the last steps of its thread, which Qt's thread data takes part in.
    static bool workersMayStillRun();

private:
    std::mutex m_mutex;
    QObject *m_owner; // null once closed
    std::vector<std::weak_ptr<MusicFileScanner>> m_scanners;
    std::condition_variable m_workersChanged;
    int m_runningWorkers = 0;

    static inline std::atomic<int> s_runningWorkers = 0;
    static inline std::atomic<bool> s_workersLeftBehind = false;
};
