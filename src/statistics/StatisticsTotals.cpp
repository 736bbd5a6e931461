// Daily and all-time totals of StatisticsManager.
#include "StatisticsManager.h"

#include "Console.h"
#include "StatisticsDatabase.h"
#include "StatisticsLines.h"

using StatisticsLines::number;

// Adds amount to one counter of the day row found by dayKey; the pointer to member lets one
// routine serve playCount, completedCount and duration. Returns the value before the change, or
// nullopt after inserting a new row whose chosen counter is amount and whose other counters keep
// their default of zero, so callers can tell an update from a creation.
std::optional<qint64> StatisticsManager::addToToday(SQLite::Database &db, qint64 DailyStatistics::*field, qint64 amount,
                                                   const QString &dayKey)
{
    std::optional<DailyStatistics> day = RecordStore::fetchFirst<DailyStatistics>(db, "date", SqlValues::text(dayKey));
    if (day) {
        // Kept only so callers can log the old and new values.
        const qint64 old = (*day).*field;
        (*day).*field += amount;
        RecordStore::update(db, *day);
        return old;
    }
    DailyStatistics created;
    created.date = dayKey;
    created.*field = amount;
    RecordStore::insert(db, created);
    return std::nullopt;
}

// The four log texts countOne prints: on entry, on updating an existing day, on creating a day,
// and on updating the all-time total.
struct StatisticsManager::CountLines
{
    QString called;
    QString dailyUpdated;
    QString created;
    QString totalUpdated;
};

// Adds one to a day counter and then to the matching all-time counter. With a daily playCount of 3
// it logs "3 -> 4"; a new day logs the created text instead, since the new row already holds 1.
void StatisticsManager::countOne(SQLite::Database &db, qint64 DailyStatistics::*dayField, qint64 AppStatistics::*totalField,
                                 const CountLines &lines, const Moment &moment)
{
    Console::printLine(lines.called + moment.dayKey);
    if (const std::optional<qint64> old = addToToday(db, dayField, 1, moment.dayKey))
        Console::printLine(lines.dailyUpdated + number(*old) + QStringLiteral(" -> ") + number(*old + 1));
    else
        Console::printLine(lines.created);

    // Without the all-time row the day still counts, silently.
    std::optional<AppStatistics> totals = RecordStore::fetchById<AppStatistics>(db, AppStatistics::rowId);
    if (!totals)
        return;
    const qint64 old = (*totals).*totalField;
    (*totals).*totalField += 1;
    // Stamped with the moment captured when the call was queued, not when this write runs.
    totals->lastUpdated = moment.now;
    RecordStore::update(db, *totals);
    Console::printLine(lines.totalUpdated + number(old) + QStringLiteral(" -> ") + number(old + 1));
}

void StatisticsManager::countPlay(SQLite::Database &db, const Moment &moment)
{
    countOne(db, &DailyStatistics::playCount, &AppStatistics::totalPlayCount,
             {QStringLiteral("[Statistics] incrementPlayCount called for date: "), QStringLiteral("[Statistics] Daily play count updated: "),
              QStringLiteral("[Statistics] Created new daily record with playCount: 1"), QStringLiteral("[Statistics] Total play count updated: ")},
             moment);
}

void StatisticsManager::countCompletion(SQLite::Database &db, const Moment &moment)
{
    countOne(db, &DailyStatistics::completedCount, &AppStatistics::totalCompletedCount,
             {QStringLiteral("[Statistics] incrementCompletedCount called for date: "),
              QStringLiteral("[Statistics] Daily completed count updated: "),
              QStringLiteral("[Statistics] Created new daily record with completedCount: 1"),
              QStringLiteral("[Statistics] Total completed count updated: ")},
             moment);
}

// Touches only the day's duration; the all-time duration goes through addAppSeconds as a separate
// queued write.
void StatisticsManager::addDailySeconds(SQLite::Database &db, qint64 seconds, const Moment &moment)
{
    Console::printLine(QStringLiteral("[Statistics] updateDailyDuration: duration=") + number(seconds) + QStringLiteral(", date=") + moment.dayKey);
    if (const std::optional<qint64> old = addToToday(db, &DailyStatistics::duration, seconds, moment.dayKey))
        Console::printLine(QStringLiteral("[Statistics] Updated daily duration to ") + number(*old + seconds));
    else
        Console::printLine(QStringLiteral("[Statistics] Created new daily record with duration ") + number(seconds));
}

void StatisticsManager::addAppSeconds(SQLite::Database &db, qint64 seconds, const Moment &moment)
{
    Console::printLine(QStringLiteral("[Statistics] updateAppDuration: duration=") + number(seconds));
    std::optional<AppStatistics> totals = RecordStore::fetchById<AppStatistics>(db, AppStatistics::rowId);
    // Unlike countOne, a missing all-time row is logged as an error and nothing is added.
    if (!totals) {
        Console::printLine(QStringLiteral("[Statistics] ERROR: No AppStatistics record found!"));
        return;
    }
    totals->totalDuration += seconds;
    totals->lastUpdated = moment.now;
    RecordStore::update(db, *totals);
    Console::printLine(QStringLiteral("[Statistics] Updated app totalDuration to ") + number(totals->totalDuration));
}

// Moves body into a task on the database queue that runs it through m_database.write. A
// DatabaseClosedError ends the task without a line; any other std::exception is printed after
// failureText and goes no further, so callers never see a failure.
void StatisticsManager::queueWrite(const QString &failureText, std::function<void(SQLite::Database &)> body)
{
    m_database.enqueue([this, failureText, body = std::move(body)] {
        try {
            m_database.write(body);
        } catch (const DatabaseClosedError &) {
        } catch (const std::exception &e) {
            Console::printLine(failureText + StatisticsLines::describe(e));
        }
    });
}

void StatisticsManager::incrementPlayCount()
{
    // moment() is evaluated here, when the call is made, so a play counted just before midnight
    // lands on that day even if the write runs after it.
    queueWrite(QStringLiteral("[Statistics] Failed to increment play count: "),
               [this, when = moment()](SQLite::Database &db) { countPlay(db, when); });
}

void StatisticsManager::incrementCompletedCount()
{
    queueWrite(QStringLiteral("[Statistics] Failed to increment completed count: "),
               [this, when = moment()](SQLite::Database &db) { countCompletion(db, when); });
}

// The seconds and the moment are both captured now; the day key inside the moment picks the row.
void StatisticsManager::updateDailyDuration(qint64 seconds)
{
    queueWrite(QStringLiteral("[Statistics] Failed to update daily duration: "),
               [this, seconds, when = moment()](SQLite::Database &db) { addDailySeconds(db, seconds, when); });
}

void StatisticsManager::updateAppDuration(qint64 seconds)
{
    queueWrite(QStringLiteral("[Statistics] Failed to update app duration: "),
               [this, seconds, when = moment()](SQLite::Database &db) { addAppSeconds(db, seconds, when); });
}
