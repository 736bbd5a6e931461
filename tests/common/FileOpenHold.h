#pragma once

#include <QString>

#include <chrono>
#include <vector>

// A file whose opening hangs, as on a disk or a network share that stopped answering: every open
// of it, by any process, waits for as long as this lives (fanotify permission events, which need
// CAP_SYS_ADMIN: as root they work; otherwise problem() says why not). Its end lets them all go on.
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
    const std::vector<int> &heldProcesses() const { return m_processes; }

private:
    QString m_problem;
    int m_notify = -1; // fanotify
    std::vector<int> m_pending; // the held events' descriptors, answered at the end
    std::vector<int> m_processes;
};
