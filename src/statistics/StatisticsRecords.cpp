/*
 * Converts each of the four statistics records to a database row and back, one column per field.
 * toRow builds a DatabaseRow of name and value pairs through the SqlValues helpers, and fromRow
 * reads the same column names back through a RowReader. The session and completed-song records put
 * the four shared song-name columns right after "id" with appendSongNames and read them back with
 * readSongNames. The records with an optional id go through optionalInteger, while AppStatistics
 * writes and reads its plain id.
 */
#include "StatisticsRecords.h"

using namespace SqlValues;

DatabaseRow PlayingSession::toRow() const
{
    DatabaseRow row{{"id", optionalInteger(id)}};
    appendSongNames(row, *this);
    // Inserted at the end so the names pushed by appendSongNames stay between "id" and the times.
    row.insert(row.end(), {{"startTime", date(startTime)},
                           {"lastUpdateTime", date(lastUpdateTime)},
                           {"accumulatedDuration", integer(accumulatedDuration)},
                           {"isCompleted", boolean(isCompleted)}});
    return row;
}

PlayingSession PlayingSession::fromRow(const RowReader &row)
{
    PlayingSession session;
    session.id = row.optionalInteger("id");
    readSongNames(session, row);
    session.startTime = row.date("startTime");
    session.lastUpdateTime = row.date("lastUpdateTime");
    session.accumulatedDuration = row.integer("accumulatedDuration");
    session.isCompleted = row.boolean("isCompleted");
    return session;
}

DatabaseRow CompletedSong::toRow() const
{
    DatabaseRow row{{"id", optionalInteger(id)}};
    appendSongNames(row, *this);
    // Same order as the session row: id, the four names, then this record's own columns.
    row.insert(row.end(), {{"startTime", date(startTime)}, {"endTime", date(endTime)}, {"duration", integer(duration)}});
    return row;
}

CompletedSong CompletedSong::fromRow(const RowReader &row)
{
    CompletedSong song;
    song.id = row.optionalInteger("id");
    readSongNames(song, row);
    song.startTime = row.date("startTime");
    song.endTime = row.date("endTime");
    song.duration = row.integer("duration");
    return song;
}

DatabaseRow DailyStatistics::toRow() const
{
    // The day is stored as its text key, not as a date value like the timestamps of the other
    // records, so lookups by "date" compare text.
    return {{"id", optionalInteger(id)},
            {"date", text(date)},
            {"duration", integer(duration)},
            {"playCount", integer(playCount)},
            {"completedCount", integer(completedCount)}};
}

DailyStatistics DailyStatistics::fromRow(const RowReader &row)
{
    DailyStatistics day;
    day.id = row.optionalInteger("id");
    day.date = row.text("date");
    day.duration = row.integer("duration");
    day.playCount = row.integer("playCount");
    day.completedCount = row.integer("completedCount");
    return day;
}

DatabaseRow AppStatistics::toRow() const
{
    return {{"id", integer(id)},
            {"firstUseDate", date(firstUseDate)},
            {"totalDuration", integer(totalDuration)},
            {"totalPlayCount", integer(totalPlayCount)},
            {"totalCompletedCount", integer(totalCompletedCount)},
            {"lastUpdated", date(lastUpdated)}};
}

AppStatistics AppStatistics::fromRow(const RowReader &row)
{
    AppStatistics totals;
    // Read as a plain integer because this record always carries an id, normally
    // AppStatistics::rowId.
    totals.id = row.integer("id");
    totals.firstUseDate = row.date("firstUseDate");
    totals.totalDuration = row.integer("totalDuration");
    totals.totalPlayCount = row.integer("totalPlayCount");
    totals.totalCompletedCount = row.integer("totalCompletedCount");
    totals.lastUpdated = row.date("lastUpdated");
    return totals;
}
