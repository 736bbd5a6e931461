#include "StatisticsDatabase.h"

#include "Clock.h"
#include "Console.h"
#include "Paths.h"
#include "StatisticsRecords.h"

#include <QDir>
#include <QFileInfo>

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

void configureConnection(SQLite::Database &db)
{
    // Another process may hold the file for a moment (a backup, a shell in a transaction): each
    // statement waits for it rather than failing at once and losing what it was to record.
    db.setBusyTimeout(StatisticsDatabase::busyTimeoutMilliseconds);
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = NORMAL");
}

} // namespace

StatisticsDatabase::StatisticsDatabase(const QString &filePath, const Clock &clock)
    : m_filePath(filePath), m_clock(clock)
{
    try {
        setupDatabase();
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("Failed to setup database: ") + QString::fromUtf8(e.what()));
    }
}

StatisticsDatabase::~StatisticsDatabase() = default;

StatisticsDatabase &StatisticsDatabase::shared()
{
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
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Could not create the folder " + folder.toStdString());
    Console::printLine(QStringLiteral("Statistics database path: ") + m_filePath);
    m_queue = std::make_unique<DatabaseQueue>(m_filePath, &configureConnection);
    m_queue->write([this](SQLite::Database &db) {
        createSchema(db);
        // Whenever row 1 is missing, not only when the table is empty: the totals need that row.
        if (!RecordStore::rowExists(db, AppStatistics::tableName, AppStatistics::rowId)) {
            insertTotalsRow(db);
            Console::printLine(QStringLiteral("Initialized app statistics record"));
        }
    });
}

void StatisticsDatabase::createSchema(SQLite::Database &db)
{
    for (const char *statement : schemaStatements)
        db.exec(statement);
}

void StatisticsDatabase::insertTotalsRow(SQLite::Database &db) const
{
    AppStatistics totals;
    totals.id = AppStatistics::rowId;
    totals.firstUseDate = m_clock.now();
    totals.lastUpdated = m_clock.now();
    RecordStore::insert(db, totals);
}

void StatisticsDatabase::resetDatabase()
{
    write([this](SQLite::Database &db) {
        db.exec("DELETE FROM appStatistics");
        db.exec("DELETE FROM dailyStatistics");
        db.exec("DELETE FROM completedSongs");
        db.exec("DELETE FROM playingSessions");
        insertTotalsRow(db);
    });
}

void StatisticsDatabase::enqueue(std::function<void()> task)
{
    if (m_queue)
        m_queue->enqueue(std::move(task));
    else
        task();
}

void StatisticsDatabase::waitForWrites()
{
    if (m_queue)
        m_queue->waitForWrites();
}

DatabaseQueue &StatisticsDatabase::requireQueue() const
{
    if (!m_queue)
        throw DatabaseUnavailableError();
    return *m_queue;
}
