/*
 * Keeps the owner, the registered scanners and the worker counts behind one mutex. Once close()
 * clears the owner, post() drops work and addScanner() stops each newcomer. Counts are kept both
 * per link and process-wide, and the latter feeds workersMayStillRun().
 */
#include "ScanLink.h"

#include "MusicFileScanner.h"

void ScanLink::post(std::function<void()> work)
{
    // Posting under the lock keeps the owner alive for the call: close() cannot finish meanwhile.
    // Events still queued when the owner is deleted are discarded by Qt.
    std::lock_guard lock(m_mutex);
    if (m_owner)
        QMetaObject::invokeMethod(m_owner, std::move(work), Qt::QueuedConnection);
}

void ScanLink::addScanner(const std::shared_ptr<MusicFileScanner> &scanner)
{
    std::lock_guard lock(m_mutex);
    // A scanner registered after close() is stopped at once, so a scan that starts late still ends
    // at its next file.
    if (!m_owner)
        scanner->requestStop();
    m_scanners.push_back(scanner);
}

void ScanLink::removeScanner(const std::shared_ptr<MusicFileScanner> &scanner)
{
    std::lock_guard lock(m_mutex);
    // Also prunes entries whose scanner is already gone.
    std::erase_if(m_scanners, [&scanner](const std::weak_ptr<MusicFileScanner> &entry) {
        const auto held = entry.lock();
        return !held || held == scanner;
    });
}

void ScanLink::close()
{
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
    for (const auto &entry : m_scanners) {
        if (const auto scanner = entry.lock())
            scanner->requestStop();
    }
    m_scanners.clear();
}

void ScanLink::workerStarted()
{
    std::lock_guard lock(m_mutex);
    ++m_runningWorkers;
    ++s_runningWorkers;
}

void ScanLink::workerFinished()
{
    {
        std::lock_guard lock(m_mutex);
        --m_runningWorkers;
        --s_runningWorkers;
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    m_workersChanged.notify_all();
}

int ScanLink::runningWorkers()
{
    std::lock_guard lock(m_mutex);
    return m_runningWorkers;
}

bool ScanLink::waitForWorkers(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    if (m_workersChanged.wait_for(lock, bound, [this] { return m_runningWorkers == 0; }))
        return true;
    s_workersLeftBehind = true;
    return false;
}

bool ScanLink::workersMayStillRun()
{
    return s_workersLeftBehind || s_runningWorkers > 0;
}
