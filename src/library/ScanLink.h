#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

class MusicFileScanner;

// The line from scan workers back to the object that started them. Workers post work through it;
// once the owner closes it (it is going away, or the app quits) posts are dropped and every
// registered scanner is asked to stop, so nothing ever waits for a worker.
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

private:
    std::mutex m_mutex;
    QObject *m_owner; // null once closed
    std::vector<std::weak_ptr<MusicFileScanner>> m_scanners;
};
