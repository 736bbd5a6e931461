#pragma once

#include "Clock.h"
#include "ConsoleCapture.h"
#include "StatisticsDatabase.h"
#include "StatisticsManager.h"
#include "StatisticsRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Song.h"

// A statistics database in a fresh temporary folder, driven by a clock the test sets, and a
// second connection of its own that reads back what the file holds.
class StatisticsFixture
{
public:
    explicit StatisticsFixture(const QDateTime &start, const QTimeZone &zone = QTimeZone::utc());
    ~StatisticsFixture();

    QString databasePath() const;
    // Opens the database (running its set-up) and a manager on it; printing as they do.
    void open();
    // Lets every queued write and read finish and hands their outcomes back to the main thread.
    void settle();
    // The lines an action prints, those of the writes it queued included.
    QStringList linesOf(const std::function<void()> &action);

    SettableClock clock;
    std::unique_ptr<StatisticsDatabase> database;
    std::unique_ptr<StatisticsManager> manager;

    // Read back through a separate connection.
    QVariant scalar(const QString &sql) const;
    std::optional<AppStatistics> totals() const;
    std::optional<DailyStatistics> day(const QString &key) const;
    QList<PlayingSession> sessions() const;
    QList<CompletedSong> completedSongs() const;
    // Every row of the four tables as text, to compare the whole file before and after.
    QStringList dump() const;
    // Runs statements on the separate connection (for rows and triggers the program would not write).
    void execute(const QString &sql) const;

private:
    QTemporaryDir m_folder;
};

// Another connection to the file (a backup, a shell in a transaction) holding its write lock on
// the calling thread until released.
class WriteLock
{
public:
    explicit WriteLock(const QString &path);
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    void release();

private:
    std::unique_ptr<SQLite::Database> m_db;
};

// The same on a thread of its own, which keeps the lock for a while and then lets it go; the
// constructor returns once the lock is held.
class WriteLockHolder
{
public:
    WriteLockHolder(const QString &path, std::chrono::milliseconds hold);
    ~WriteLockHolder();
    WriteLockHolder(const WriteLockHolder &) = delete;
    WriteLockHolder &operator=(const WriteLockHolder &) = delete;

private:
    std::thread m_thread;
};

Song makeSong(const QString &title, const QString &artist = QStringLiteral("Artist"),
              const QString &album = QStringLiteral("Album"), const QString &cover = QStringLiteral("default_album"));

// An instant given as local wall time in a zone.
QDateTime localTime(const QTimeZone &zone, int year, int month, int day, int hour, int minute = 0, int second = 0);

// A day on which a zone's clocks jump forward, and a time of day that the jump skips on it.
struct ClockJump
{
    QByteArray zone;
    QDate day;
    QTime skipped; // no such local time on `day`
    QTime landed;  // where a calendar puts it: as far past the jump as it lay past the jump's start
};
// An hour at 02:00 (Berlin, New York), half an hour at 02:00 (Lord Howe) and the hour from
// midnight, so that the day itself begins at 01:00 (Santiago, Beirut).
QList<ClockJump> forwardClockJumps();
