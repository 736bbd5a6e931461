#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// A file whose opening hangs, as on a disk or a network share that stopped answering: every open
// of it, by any process, waits until the test lets it go (fanotify permission events, which need
// CAP_SYS_ADMIN: as root they work; otherwise problem() says why not). A thread of its own answers,
// so the held process goes on at once when the hold is released, whatever the test's thread does.
class FileOpenHold
{
public:
    explicit FileOpenHold(const QString &path);
    ~FileOpenHold();
    FileOpenHold(const FileOpenHold &) = delete;
    FileOpenHold &operator=(const FileOpenHold &) = delete;

    // Empty when opens of the file are held.
    QString problem() const { return m_problem; }

    // Waits until a process is held opening the file; false when none came within the bound.
    bool waitForAHeldOpen(std::chrono::milliseconds bound);
    // The process ids held so far.
    std::vector<int> heldProcesses();

    // Lets every held open, and any later one, go on as soon as `trigger` (a path) is removed.
    void releaseWhenRemoved(const QString &trigger);
    // Lets them go on now.
    void release();

private:
    void answer();
    void allowHeld();

    QString m_problem;
    int m_notify = -1;  // fanotify
    int m_removals = -1; // inotify, for releaseWhenRemoved
    int m_wake = -1;     // eventfd: release or stop
    QString m_trigger;
    std::mutex m_mutex;
    std::condition_variable m_held;
    std::vector<int> m_pending; // the held events' descriptors, to answer
    std::vector<int> m_processes;
    bool m_released = false;
    bool m_stopping = false;
    std::thread m_answerer;
};
