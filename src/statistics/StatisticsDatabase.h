#pragma once

#include "DatabaseErrors.h"
#include "DatabaseQueue.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;

// Owns "statistics.sqlite": opens it in WAL mode with synchronous NORMAL, creates the tables
// and indexes, and keeps the all-time totals row (id 1) in place. Writes and reads run on worker
// threads of their own (see DatabaseQueue): a write that finds the file locked by another process
// waits there and is tried again until it lands, and reads go on meanwhile, so callers that queue
// their writes and read later never wait for the lock. When opening fails the connection stays
// absent for the whole run and every use of it fails with DatabaseUnavailableError.
class StatisticsDatabase
{
public:
    // How long a statement waits while another connection holds the file locked, before a queued
    // write says it is waiting and tries again, and before a read or the reset gives up.
    static constexpr int busyTimeoutMilliseconds = 5000;
    // How long quitting waits for the queued writes in all while the file stays locked.
    static constexpr int quitWaitMilliseconds = 3000;

    // Runs the set-up at once; a failure is printed, not thrown.
    StatisticsDatabase(const QString &filePath, const Clock &clock);
    ~StatisticsDatabase();

    // The program's instance, on "Quavermill/statistics.sqlite" in the application-support folder.
    static StatisticsDatabase &shared();
    static QString defaultFilePath();

    // The connection, or null when the set-up could not open the file.
    DatabaseQueue *dbQueue() const { return m_queue.get(); }
    QString filePath() const { return m_filePath; }

    template <typename Body>
    auto read(Body &&body)
    {
        return requireQueue().read(std::forward<Body>(body));
    }

    template <typename Body>
    auto write(Body &&body, std::optional<DatabaseQueue::Clock::time_point> deadline = std::nullopt)
    {
        return requireQueue().write(std::forward<Body>(body), deadline);
    }

    // Queues a task behind every write queued before it and returns at once (see
    // DatabaseQueue::enqueue). Without a connection the task runs at once, and its reads and
    // writes fail with DatabaseUnavailableError.
    void enqueue(std::function<void()> task, qint64 listeningSeconds = 0);
    // Returns once every task queued so far has run.
    void waitForWrites();
    // The same for at most the bound; false when tasks are still queued or running then.
    bool waitForWrites(std::chrono::milliseconds bound);
    // Returns once every read queued so far has run (for tests and benchmarks).
    void waitForReads();

    // Empties the four tables in one transaction and inserts a fresh totals row; the id sequences
    // stay, so new rows never reuse an id. Waits for the writes queued before it; throws the
    // first error (nothing is changed then), "database is locked" when another process still
    // holds the file the busy timeout after the call.
    void resetDatabase();
    // The same, queued behind the writes before it: returns at once and hands the outcome (an
    // empty text, or the error) to done on the context's thread, at the latest
    // busy timeout after the call. A reset that could not start by then is not made. Once the
    // tables are empty, afterEmptied runs on the write worker, before any task queued after the
    // call.
    void resetDatabaseLater(QObject *context, std::function<void(const QString &error)> done,
                            std::function<void()> afterEmptied = {});

    // Waits for the queued writes for at most the bound in all, then closes the connections; what
    // could not be written by then is given up (see DatabaseQueue::close).
    UnsavedWrites close(std::chrono::milliseconds bound = std::chrono::milliseconds(quitWaitMilliseconds));
    bool isClosed() const { return m_queue && m_queue->isClosed(); }

private:
    void setupDatabase();
    static bool schemaComplete(SQLite::Database &db);
    static void createSchema(SQLite::Database &db);
    void resetTables(SQLite::Database &db) const;
    void insertTotalsRow(SQLite::Database &db) const;
    DatabaseQueue &requireQueue() const;
    DatabaseQueue::Clock::time_point busyDeadline() const;

    QString m_filePath;
    const Clock &m_clock;
    const std::chrono::milliseconds m_busyTimeout{busyTimeoutMilliseconds};
    std::unique_ptr<DatabaseQueue> m_queue;
};
