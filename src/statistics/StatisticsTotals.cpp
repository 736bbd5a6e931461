// Daily and all-time totals of StatisticsManager.
#include "StatisticsManager.h"

#include "Clock.h"
#include "Console.h"
#include "StatisticsDatabase.h"
#include "StatisticsLines.h"

using StatisticsLines::number;

std::optional<qint64> StatisticsManager::addToToday(SQLite::Database &db, qint64 DailyStatistics::*field, qint64 amount)
{
    const QString key = todayKey();
    std::optional<DailyStatistics> day = RecordStore::fetchFirst<DailyStatistics>(db, "date", SqlValues::text(key));
    if (day) {
        const qint64 old = (*day).*field;
        (*day).*field += amount;
        RecordStore::update(db, *day);
        return old;
    }
    DailyStatistics created;
    created.date = key;
    created.*field = amount;
    RecordStore::insert(db, created);
    return std::nullopt;
}

struct StatisticsManager::CountLines
{
    QString called;
    QString dailyUpdated;
    QString created;
    QString totalUpdated;
};

void StatisticsManager::countOne(SQLite::Database &db, qint64 DailyStatistics::*dayField, qint64 AppStatistics::*totalField,
                                 const CountLines &lines)
{
    Console::printLine(lines.called + todayKey());
    if (const std::optional<qint64> old = addToToday(db, dayField, 1))
        Console::printLine(lines.dailyUpdated + number(*old) + QStringLiteral(" -> ") + number(*old + 1));
    else
        Console::printLine(lines.created);

    // Without the all-time row the day still counts, silently.
    std::optional<AppStatistics> totals = RecordStore::fetchById<AppStatistics>(db, AppStatistics::rowId);
    if (!totals)
        return;
    const qint64 old = (*totals).*totalField;
    (*totals).*totalField += 1;
    totals->lastUpdated = m_clock.now();
    RecordStore::update(db, *totals);
    Console::printLine(lines.totalUpdated + number(old) + QStringLiteral(" -> ") + number(old + 1));
}

void StatisticsManager::countPlay(SQLite::Database &db)
{
    countOne(db, &DailyStatistics::playCount, &AppStatistics::totalPlayCount,
             {QStringLiteral("[Statistics] incrementPlayCount called for date: "), QStringLiteral("[Statistics] Daily play count updated: "),
              QStringLiteral("[Statistics] Created new daily record with playCount: 1"), QStringLiteral("[Statistics] Total play count updated: ")});
}

void StatisticsManager::countCompletion(SQLite::Database &db)
{
    countOne(db, &DailyStatistics::completedCount, &AppStatistics::totalCompletedCount,
             {QStringLiteral("[Statistics] incrementCompletedCount called for date: "),
              QStringLiteral("[Statistics] Daily completed count updated: "),
              QStringLiteral("[Statistics] Created new daily record with completedCount: 1"),
              QStringLiteral("[Statistics] Total completed count updated: ")});
}

void StatisticsManager::addDailySeconds(SQLite::Database &db, qint64 seconds)
{
    Console::printLine(QStringLiteral("[Statistics] updateDailyDuration: duration=") + number(seconds) + QStringLiteral(", date=") + todayKey());
    if (const std::optional<qint64> old = addToToday(db, &DailyStatistics::duration, seconds))
        Console::printLine(QStringLiteral("[Statistics] Updated daily duration to ") + number(*old + seconds));
    else
        Console::printLine(QStringLiteral("[Statistics] Created new daily record with duration ") + number(seconds));
}

void StatisticsManager::addAppSeconds(SQLite::Database &db, qint64 seconds)
{
    Console::printLine(QStringLiteral("[Statistics] updateAppDuration: duration=") + number(seconds));
    std::optional<AppStatistics> totals = RecordStore::fetchById<AppStatistics>(db, AppStatistics::rowId);
    if (!totals) {
        Console::printLine(QStringLiteral("[Statistics] ERROR: No AppStatistics record found!"));
        return;
    }
    totals->totalDuration += seconds;
    totals->lastUpdated = m_clock.now();
    RecordStore::update(db, *totals);
    Console::printLine(QStringLiteral("[Statistics] Updated app totalDuration to ") + number(totals->totalDuration));
}

void StatisticsManager::incrementPlayCount()
{
    try {
        m_database.write([this](SQLite::Database &db) { countPlay(db); });
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("[Statistics] Failed to increment play count: ") + StatisticsLines::describe(e));
    }
}

void StatisticsManager::incrementCompletedCount()
{
    try {
        m_database.write([this](SQLite::Database &db) { countCompletion(db); });
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("[Statistics] Failed to increment completed count: ") + StatisticsLines::describe(e));
    }
}

void StatisticsManager::updateDailyDuration(qint64 seconds)
{
    try {
        m_database.write([&](SQLite::Database &db) { addDailySeconds(db, seconds); });
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("[Statistics] Failed to update daily duration: ") + StatisticsLines::describe(e));
    }
}

void StatisticsManager::updateAppDuration(qint64 seconds)
{
    try {
        m_database.write([&](SQLite::Database &db) { addAppSeconds(db, seconds); });
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("[Statistics] Failed to update app duration: ") + StatisticsLines::describe(e));
    }
}
