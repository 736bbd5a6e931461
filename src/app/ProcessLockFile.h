#pragma once

#include <QString>

// A lock on a file that the kernel holds for this process and lets go of when the process ends,
// however it ends (flock). Whatever the file holds, and whatever a crash, a power cut, a restored
// backup or a folder synced from another computer leaves in it, only a running process that holds
// the lock keeps another out. The file stays when the lock goes: removing it would let a process
// that opened it just before lock a name that no longer leads to it, beside one that made it anew.
// Only this user may open it: another who could would take the lock, and keep every launch out.
class ProcessLockFile
{
public:
    enum class Status {
        locked,  // this process holds the lock
        held,    // another process holds it
        failed,  // no lock could be had here (a read-only folder without the file, a file this
                 // user cannot open, anything but a regular file at the path)
    };

    explicit ProcessLockFile(QString path);
    ~ProcessLockFile();
    ProcessLockFile(const ProcessLockFile &) = delete;
    ProcessLockFile &operator=(const ProcessLockFile &) = delete;

    // Never waits: a process that holds the lock answers held at once. A lock on a file that the
    // path no longer names (one replaced or removed meanwhile) keeps no one out, and is let go of
    // for the file the path names now.
    Status tryLock();
    // Keeps the lock for the rest of the process's life, past this object: the kernel lets go of
    // it when the process ends.
    void holdUntilExit();

private:
    bool open();
    bool pathNamesTheOpenFile() const;
    void writeProcessId();

    QString m_path;
    int m_descriptor = -1;
    bool m_locked = false;
};
