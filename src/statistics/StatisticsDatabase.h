#pragma once

#include "DatabaseErrors.h"
#include "DatabaseQueue.h"

#include <QString>

#include <functional>
#include <memory>

class Clock;

// Owns "statistics.sqlite": opens it in WAL mode with synchronous NORMAL, creates the tables
// and indexes, and keeps the all-time totals row (id 1) in place. A statement finding the file
// locked by another connection waits for it up to busyTimeoutMilliseconds; that wait happens on
// the connection's worker thread, so callers that queue their writes never wait for it. When
// opening fails the connection stays absent for the whole run and every use of it fails with
// DatabaseUnavailableError.
class StatisticsDatabase
{
public:
    // How long a statement waits while another connection holds the file locked.
    static constexpr int busyTimeoutMilliseconds = 5000;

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
    auto write(Body &&body)
    {
        return requireQueue().write(std::forward<Body>(body));
    }

    // Queues a task behind every write queued before it and returns at once (see
    // DatabaseQueue::enqueue). Without a connection the task runs at once, and its reads and
    // writes fail with DatabaseUnavailableError.
    void enqueue(std::function<void()> task);
    // Returns once every task queued so far has run.
    void waitForWrites();

    // Empties the four tables in one transaction and inserts a fresh totals row; the id sequences
    // stay, so new rows never reuse an id. Waits for the writes queued before it; throws the
    // first error (nothing is changed then).
    void resetDatabase();

private:
    void setupDatabase();
    static void createSchema(SQLite::Database &db);
    void insertTotalsRow(SQLite::Database &db) const;
    DatabaseQueue &requireQueue() const;

    QString m_filePath;
    const Clock &m_clock;
    std::unique_ptr<DatabaseQueue> m_queue;
};
