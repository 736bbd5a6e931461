/*
 * Sets up the statistics SQLite file and runs all work on it through a DatabaseQueue. The
 * constructor creates the folder and the queue, then checks in a single read that all six schema
 * objects and the totals row exist; it writes the schema and the row only when that check fails.
 * Later reads, writes, waits and the close are handed to the queue. Without a queue, reads and
 * writes throw DatabaseUnavailableError and enqueued tasks run at once. A reset deletes the rows
 * of the four tables and inserts the totals row again, either by waiting for it or queued and
 * racing a timer.
 */
#include "StatisticsDatabase.h"

#include "Clock.h"
#include "Console.h"
#include "Paths.h"
#include "StatisticsLines.h"
#include "StatisticsRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace {

// Executed in this order at every set-up; existing tables and indexes stay as they are.
const char *const schemaStatements[] = {
    R"(CREATE TABLE IF NOT EXISTS "appStatistics" ("id" INTEGER PRIMARY KEY, "firstUseDate" DATETIME NOT NULL, "totalDuration" INTEGER NOT NULL DEFAULT 0, "totalPlayCount" INTEGER NOT NULL DEFAULT 0, "totalCompletedCount" INTEGER NOT NULL DEFAULT 0, "lastUpdated" DATETIME NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS "dailyStatistics" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "date" TEXT NOT NULL UNIQUE, "duration" INTEGER NOT NULL DEFAULT 0, "playCount" INTEGER NOT NULL DEFAULT 0, "completedCount" INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE INDEX IF NOT EXISTS "idx_daily_date" ON "dailyStatistics"("date"))",
    R"(CREATE TABLE IF NOT EXISTS "completedSongs" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "songTitle" TEXT NOT NULL, "artistName" TEXT NOT NULL, "albumName" TEXT NOT NULL, "coverImageName" TEXT NOT NULL, "startTime" DATETIME NOT NULL, "endTime" DATETIME NOT NULL, "duration" INTEGER NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS "idx_completed_endTime" ON "completedSongs"("endTime"))",
    R"(CREATE TABLE IF NOT EXISTS "playingSessions" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "songTitle" TEXT NOT NULL, "artistName" TEXT NOT NULL, "albumName" TEXT NOT NULL, "coverImageName" TEXT NOT NULL, "startTime" DATETIME NOT NULL, "lastUpdateTime" DATETIME NOT NULL, "accumulatedDuration" INTEGER NOT NULL DEFAULT 0, "isCompleted" BOOLEAN NOT NULL DEFAULT 0))",
};

// Handed to DatabaseQueue as the set-up for its connections; WAL mode lets readers of the file go
// on while a write is under way.
void configureConnection(SQLite::Database &db)
{
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = NORMAL");
}

// Names of the tables and indexes that the set-up creates.
const char *const schemaObjectNames[] = {"appStatistics", "dailyStatistics", "idx_daily_date", "completedSongs",
                                         "idx_completed_endTime", "playingSessions"};

} // namespace

StatisticsDatabase::StatisticsDatabase(const QString &filePath, const Clock &clock)
    : m_filePath(filePath), m_clock(clock)
{
    // Catching here lets the program run without statistics. A failure before the queue is made
    // leaves m_queue null, and every later call then sees no connection.
    try {
        setupDatabase();
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("Failed to setup database: ") + QString::fromUtf8(e.what()));
    }
}

StatisticsDatabase::~StatisticsDatabase() = default;

StatisticsDatabase &StatisticsDatabase::shared()
{
    // A function-local static: built on the first call and destroyed at program exit.
    static StatisticsDatabase database(defaultFilePath(), SystemClock::instance());
    return database;
}

QString StatisticsDatabase::defaultFilePath()
{
    return Paths::applicationSupportFolder() + QStringLiteral("/Quavermill/statistics.sqlite");
}

void StatisticsDatabase::setupDatabase()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // mkpath also returns true when the folder already exists, so only a real failure throws.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Could not create the folder " + folder.toStdString());
    Console::printLine(QStringLiteral("Statistics database path: ") + m_filePath);
    m_queue = std::make_unique<DatabaseQueue>(m_filePath, m_busyTimeout, &configureConnection);
    // A file that has it all needs no write, so another process holding it does not hold up the
    // launch; one that needs the write waits for such a lock no longer than a statement would.
    if (m_queue->read(&StatisticsDatabase::schemaComplete))
        return;
    // The deadline bounds how long this write waits for another process's lock before it throws,
    // which ends the set-up in the constructor's catch.
    m_queue->write([this](SQLite::Database &db) {
        createSchema(db);
        // Whenever row 1 is missing, not only when the table is empty: the totals need that row.
        if (!RecordStore::rowExists(db, AppStatistics::tableName, AppStatistics::rowId)) {
            insertTotalsRow(db);
            Console::printLine(QStringLiteral("Initialized app statistics record"));
        }
    }, busyDeadline());
}

bool StatisticsDatabase::schemaComplete(SQLite::Database &db)
{
    // Matches by name only: the six names are bound in turn to the six placeholders, and the count
    // reaches six only when every table and index is present.
    SQLite::Statement statement(db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?, ?, ?, ?, ?)");
    int index = 1;
    for (const char *name : schemaObjectNames)
        statement.bind(index++, name);
    statement.executeStep();
    // Both tests must hold. A file with every table but no row 1 still goes through the write,
    // which then inserts the row.
    return statement.getColumn(0).getInt() == int(std::size(schemaObjectNames))
           && RecordStore::rowExists(db, AppStatistics::tableName, AppStatistics::rowId);
}

void StatisticsDatabase::createSchema(SQLite::Database &db)
{
    for (const char *statement : schemaStatements)
        db.exec(statement);
}

void StatisticsDatabase::insertTotalsRow(SQLite::Database &db) const
{
    AppStatistics totals;
    // The fixed id puts the totals in the row that schemaComplete and the set-up check for.
    totals.id = AppStatistics::rowId;
    totals.firstUseDate = m_clock.now();
    totals.lastUpdated = m_clock.now();
    RecordStore::insert(db, totals);
}

void StatisticsDatabase::resetTables(SQLite::Database &db) const
{
    // DELETE keeps the AUTOINCREMENT sequences, so new rows never reuse an id. The totals row goes
    // too and is inserted again at the end.
    db.exec("DELETE FROM appStatistics");
    db.exec("DELETE FROM dailyStatistics");
    db.exec("DELETE FROM completedSongs");
    db.exec("DELETE FROM playingSessions");
    insertTotalsRow(db);
}

void StatisticsDatabase::resetDatabase()
{
    // Through write, which throws DatabaseUnavailableError when there is no connection.
    write([this](SQLite::Database &db) { resetTables(db); }, busyDeadline());
}

void StatisticsDatabase::resetDatabaseLater(QObject *context, std::function<void(const QString &error)> done,
                                            std::function<void()> afterEmptied)
{
    // With no queue, done still reaches the context's thread queued, not from inside this call.
    if (!m_queue) {
        QMetaObject::invokeMethod(context, [done] { done(StatisticsLines::describe(DatabaseUnavailableError())); },
                                  Qt::QueuedConnection);
        return;
    }
    // Whichever comes first settles the outcome: the worker starting the reset, or the deadline
    // passing while the writes before it still wait for a lock.
    enum : int { waiting, started, givenUp };
    // Shared between the queued task and the timer below. Whichever of them first swaps the state
    // away from waiting acts; the other does nothing.
    auto state = std::make_shared<std::atomic<int>>(waiting);
    // Taken now, so the reset's own write runs out of time together with the timer: both end the
    // busy timeout after the call.
    const std::chrono::steady_clock::time_point deadline = busyDeadline();
    // done is skipped if the context is destroyed before the result arrives.
    QPointer<QObject> guard(context);
    m_queue->enqueue([this, state, deadline, guard, done, afterEmptied] {
        int expected = waiting;
        // Fails when the timer has already given up; the reset is then not made.
        if (!state->compare_exchange_strong(expected, started))
            return;
        QString error;
        try {
            m_queue->write([this](SQLite::Database &db) { resetTables(db); }, deadline);
        } catch (const std::exception &e) {
            error = StatisticsLines::describe(e);
        }
        // afterEmptied runs only after a successful reset, on this worker, before any task queued
        // after this one.
        if (error.isEmpty() && afterEmptied)
            afterEmptied();
        // The outcome is posted through the queue object, and the guard is checked when the call
        // is delivered, not when it is posted.
        QMetaObject::invokeMethod(m_queue.get(), [guard, done, error] {
            if (guard)
                done(error);
        }, Qt::QueuedConnection);
    });
    // The timer belongs to context, so it is dropped with it. Example: if writes queued earlier
    // wait six seconds for a lock, the timer fires at five, reports SQLite's busy text and sets
    // givenUp; when the task finally runs, it returns without resetting.
    QTimer::singleShot(m_busyTimeout, context, [state, done] {
        int expected = waiting;
        if (state->compare_exchange_strong(expected, givenUp))
            done(QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)));
    });
}

DatabaseQueue::Clock::time_point StatisticsDatabase::busyDeadline() const
{
    // Measured on DatabaseQueue's clock from the moment of the call.
    return DatabaseQueue::Clock::now() + m_busyTimeout;
}

UnsavedWrites StatisticsDatabase::close(std::chrono::milliseconds bound)
{
    // With no queue nothing was ever queued, so nothing is reported unsaved.
    return m_queue ? m_queue->close(bound) : UnsavedWrites{};
}

void StatisticsDatabase::enqueue(std::function<void()> task, qint64 listeningSeconds)
{
    // Without a queue the task runs at once on the caller's thread.
    if (m_queue)
        m_queue->enqueue(std::move(task), listeningSeconds);
    else
        task();
}

void StatisticsDatabase::waitForWrites()
{
    if (m_queue)
        m_queue->waitForWrites();
}

bool StatisticsDatabase::waitForWrites(std::chrono::milliseconds bound)
{
    // True when there is no queue, since no task can be waiting.
    return !m_queue || m_queue->waitForWrites(bound);
}

void StatisticsDatabase::waitForReads()
{
    if (m_queue)
        m_queue->waitForReads();
}

DatabaseQueue &StatisticsDatabase::requireQueue() const
{
    if (!m_queue)
        throw DatabaseUnavailableError();
    return *m_queue;
}
