// The statistics screen's queries of StatisticsManager. Every value reaches SQL as a bound
// parameter; dates are bound in their stored text form, so the range tests compare texts.
#include "StatisticsManager.h"

#include "Clock.h"
#include "Console.h"
#include "LocalCalendar.h"
#include "StatisticsDatabase.h"
#include "StatisticsLines.h"
#include "StoredDate.h"

#include <SQLiteCpp/Statement.h>

using StatisticsLines::number;

namespace {

// Ranks completed plays, one row per title and artist, by how many times each was completed; album
// and cover are bare columns, so SQLite takes them from one row of the group. The limit arrives as
// the one bound parameter.
const char *const topSongsQuery =
    "SELECT songTitle, artistName, albumName, coverImageName,\n"
    "       COUNT(*) as playCount,\n"
    "       SUM(duration) as totalDuration\n"
    "FROM completedSongs\n"
    "GROUP BY songTitle, artistName\n"
    "ORDER BY playCount DESC\n"
    "LIMIT ?";

// Only the day's completions, by end time, in the half-open range [start, end); grouped by title
// alone and ordered by summed seconds rather than by count, so the answer is the song listened to
// longest.
const char *const dayTopSongQuery =
    "SELECT songTitle, coverImageName, COUNT(*) as playCount, SUM(duration) as totalDuration\n"
    "FROM completedSongs\n"
    "WHERE endTime >= ? AND endTime < ?\n"
    "GROUP BY songTitle\n"
    "ORDER BY totalDuration DESC\n"
    "LIMIT 1";

// Reads sessions rather than completions, so every started play counts, finished or not; a session
// falls on the day it started, even when it is listened to past midnight.
const char *const dayPlayedSongsQuery =
    "SELECT songTitle, artistName, albumName, coverImageName,\n"
    "       COUNT(*) as playCount,\n"
    "       SUM(accumulatedDuration) as totalDuration\n"
    "FROM playingSessions\n"
    "WHERE startTime >= ? AND startTime < ?\n"
    "GROUP BY songTitle, artistName\n"
    "ORDER BY totalDuration DESC\n"
    "LIMIT ?";

void bindDate(SQLite::Statement &statement, int index, const QDateTime &date)
{
    SqlValues::bind(statement, index, SqlValues::date(date));
}

// All rows are read before the first item is built, so a failing read yields no partial list.
QList<SongRankingItem> fetchRanking(SQLite::Statement &statement)
{
    QList<SongRankingItem> items;
    // Each step yields one group; an exception from a step leaves the loop and reaches the
    // caller's catch, which discards the items built so far.
    while (statement.executeStep()) {
        const RowReader row(statement);
        SongRankingItem item;
        readSongNames(item, row);
        item.playCount = row.integer("playCount");
        item.totalDuration = row.integer("totalDuration");
        items.append(item);
    }
    return items;
}

} // namespace

std::optional<AppStatistics> StatisticsManager::getAppStatistics()
{
    // The flag is atomic because this query may run on the read worker while the main thread sets
    // it; sample figures never touch the database.
    if (m_useMockData)
        return generateMockAppStatistics();
    try {
        return m_database.read([](SQLite::Database &db) { return RecordStore::fetchById<AppStatistics>(db, AppStatistics::rowId); });
    } catch (const std::exception &e) {
        // A failed read and the absence of an all-time row both reach the screen as none.
        Console::printLine(QStringLiteral("Failed to get app statistics: ") + StatisticsLines::describe(e));
        return std::nullopt;
    }
}

std::optional<DailyStatistics> StatisticsManager::getDailyStatistics(const QDateTime &date)
{
    // Without a zone, the day is taken in the clock's zone; callers on the read worker pass the
    // zone themselves.
    return getDailyStatistics(date, m_clock.timeZone());
}

std::optional<DailyStatistics> StatisticsManager::getDailyStatistics(const QDateTime &date, const QTimeZone &zone)
{
    // Computed before the sample branch so that the sample carries the requested day's key as
    // well.
    const QString key = LocalCalendar::dayKey(date, zone);
    if (m_useMockData) {
        DailyStatistics sample;
        sample.id = 1;
        sample.date = key;
        sample.duration = 7200;
        sample.playCount = 15;
        sample.completedCount = 12;
        return sample;
    }
    try {
        // Capturing by reference is fine here because the read returns its result before this
        // function returns.
        return m_database.read([&](SQLite::Database &db) {
            return RecordStore::fetchFirst<DailyStatistics>(db, "date", SqlValues::text(key));
        });
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("Failed to get daily statistics: ") + StatisticsLines::describe(e));
        return std::nullopt;
    }
}

QList<SongRankingItem> StatisticsManager::getTopSongs(int limit)
{
    if (m_useMockData)
        return generateMockTopSongs(limit);
    try {
        return m_database.read([&](SQLite::Database &db) {
            SQLite::Statement statement(db, topSongsQuery);
            // SQLite treats a negative limit as no limit, so -1 would return every song.
            statement.bind(1, int64_t(limit));
            return fetchRanking(statement);
        });
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("Failed to get top songs: ") + StatisticsLines::describe(e));
        return {};
    }
}

std::optional<DayTopSong> StatisticsManager::getMostPlayedSongForDate(const QDateTime &date)
{
    return getMostPlayedSongForDate(date, m_clock.timeZone());
}

std::optional<DayTopSong> StatisticsManager::getMostPlayedSongForDate(const QDateTime &date, const QTimeZone &zone)
{
    if (m_useMockData)
        return generateMockMostPlayedSong(date);
    const QString key = LocalCalendar::dayKey(date, zone);
    // The start and end of the local day in the given zone, bound below as texts so the range test
    // is a text comparison.
    const LocalCalendar::DayRange range = LocalCalendar::dayRange(date, zone);
    Console::printLine(QStringLiteral("[Statistics] getMostPlayedSongForDate query: date=") + key + QStringLiteral(", start=")
                       + StoredDate::describe(range.start) + QStringLiteral(", end=") + StoredDate::describe(range.end));
    try {
        return m_database.read([&](SQLite::Database &db) -> std::optional<DayTopSong> {
            SQLite::Statement statement(db, dayTopSongQuery);
            bindDate(statement, 1, range.start);
            bindDate(statement, 2, range.end);
            // No row means no song was completed in that range.
            if (!statement.executeStep()) {
                Console::printLine(QStringLiteral("[Statistics] No record found for date: ") + key);
                return std::nullopt;
            }
            const RowReader row(statement);
            DayTopSong top{row.text("songTitle"), row.text("coverImageName"), row.integer("playCount")};
            // Read directly rather than through RowReader, so a NULL sum, as SUM gives when every
            // duration in the group is NULL, is printed as 0 instead of failing; the seconds only
            // go to the line, not into the result.
            const SQLite::Column summed = statement.getColumn("totalDuration");
            const qint64 seconds = summed.isInteger() ? summed.getInt64() : 0;
            Console::printLine(QStringLiteral("[Statistics] Found record: song=") + top.songTitle + QStringLiteral(", cover=")
                               + top.coverImageName + QStringLiteral(", count=") + number(top.playCount)
                               + QStringLiteral(", duration=") + number(seconds));
            return top;
        });
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("Failed to get most played song for date: ") + StatisticsLines::describe(e));
        return std::nullopt;
    }
}

QList<SongRankingItem> StatisticsManager::getTopPlayedSongsForDate(const QDateTime &date, int limit)
{
    return getTopPlayedSongsForDate(date, m_clock.timeZone(), limit);
}

QList<SongRankingItem> StatisticsManager::getTopPlayedSongsForDate(const QDateTime &date, const QTimeZone &zone, int limit)
{
    if (m_useMockData)
        return generateMockTopPlayedSongs(date, limit);
    // Computed outside the read so that the range is fixed before the lambda captures it by
    // reference.
    const LocalCalendar::DayRange range = LocalCalendar::dayRange(date, zone);
    Console::printLine(QStringLiteral("[Statistics] getTopPlayedSongsForDate called for date: ") + LocalCalendar::dayKey(date, zone));
    try {
        return m_database.read([&](SQLite::Database &db) {
            SQLite::Statement statement(db, dayPlayedSongsQuery);
            bindDate(statement, 1, range.start);
            bindDate(statement, 2, range.end);
            // The third parameter follows the two dates; as in getTopSongs, a negative limit
            // returns every song.
            statement.bind(3, int64_t(limit));
            QList<SongRankingItem> items = fetchRanking(statement);
            Console::printLine(QStringLiteral("[Statistics] Found ") + number(items.size()) + QStringLiteral(" played songs for date"));
            return items;
        });
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("[Statistics] Failed to get top played songs for date: ") + StatisticsLines::describe(e));
        // An empty list is what a day without sessions also gives; only the printed line tells the
        // two apart.
        return {};
    }
}
