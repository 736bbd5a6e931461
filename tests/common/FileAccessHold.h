#pragma once

#include <QString>

#include <chrono>
#include <vector>

// A file whose opening, or reading, hangs, as on a disk or a network share that stopped answering:
// every open (or read) of it, by any process, waits for as long as this lives (fanotify permission
// events, which need CAP_SYS_ADMIN: as root they work; otherwise problem() says why not). Its end
// lets them all go on.
class FileAccessHold
{
public:
    enum class Access { open, read };

    explicit FileAccessHold(const QString &path, Access access = Access::open);
    ~FileAccessHold();
    FileAccessHold(const FileAccessHold &) = delete;
    FileAccessHold &operator=(const FileAccessHold &) = delete;

    // Empty when accesses to the file are held.
    QString problem() const { return m_problem; }

    // Waits until a process is held in an access to the file; false when none came within the bound.
    bool waitForAHeldAccess(std::chrono::milliseconds bound);
    // The process ids held so far.
    const std::vector<int> &heldProcesses() const { return m_processes; }

private:
    QString m_problem;
    int m_notify = -1; // fanotify
    std::vector<int> m_pending; // the held events' descriptors, answered at the end
    std::vector<int> m_processes;
};
