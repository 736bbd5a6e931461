#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A FIFO at a path, for tests that the app never opens one. Whoever opens a FIFO for reading
// blocks until a writer comes; after a grace time this fixture comes as that writer (and closes
// at once, so the reader sees an empty stream), so that such a test fails instead of hanging.
class FifoFixture
{
public:
    explicit FifoFixture(QString path, std::chrono::milliseconds grace = std::chrono::seconds(5));
    ~FifoFixture();
    FifoFixture(const FifoFixture &) = delete;
    FifoFixture &operator=(const FifoFixture &) = delete;

    // False when the FIFO could not be made.
    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    // True when some reader had opened the FIFO and had to be let go.
    bool releasedAReader() const { return m_released.load(); }

private:
    void watch(std::chrono::milliseconds grace);

    QString m_path;
    bool m_valid = false;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::atomic<bool> m_released{false};
    std::thread m_watcher;
};
