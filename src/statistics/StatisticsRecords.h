#pragma once

#include "DatabaseRecord.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// The four rows of the statistics database. Field names are the column names; durations are
// whole seconds. Built field by field by their users, changed in place and written back.

// One listening session, from the moment a song starts playing until the session is closed.
struct PlayingSession
{
    Q_GADGET
    Q_PROPERTY(QString songTitle MEMBER songTitle)
    Q_PROPERTY(QString artistName MEMBER artistName)
    Q_PROPERTY(QString albumName MEMBER albumName)
    Q_PROPERTY(QString coverImageName MEMBER coverImageName)
    Q_PROPERTY(QDateTime startTime MEMBER startTime)
    Q_PROPERTY(QDateTime lastUpdateTime MEMBER lastUpdateTime)
    Q_PROPERTY(qint64 accumulatedDuration MEMBER accumulatedDuration)
    Q_PROPERTY(bool isCompleted MEMBER isCompleted)

public:
    static constexpr const char *tableName = "playingSessions";

    std::optional<qint64> id;
    QString songTitle;
    QString artistName;
    QString albumName;
    QString coverImageName;
    QDateTime startTime;
    QDateTime lastUpdateTime;
    qint64 accumulatedDuration = 0;
    bool isCompleted = false;

    DatabaseRow toRow() const;
    static PlayingSession fromRow(const RowReader &row);
};

// One song played to its end.
struct CompletedSong
{
    Q_GADGET
    Q_PROPERTY(QString songTitle MEMBER songTitle)
    Q_PROPERTY(QString artistName MEMBER artistName)
    Q_PROPERTY(QString albumName MEMBER albumName)
    Q_PROPERTY(QString coverImageName MEMBER coverImageName)
    Q_PROPERTY(QDateTime startTime MEMBER startTime)
    Q_PROPERTY(QDateTime endTime MEMBER endTime)
    Q_PROPERTY(qint64 duration MEMBER duration)

public:
    static constexpr const char *tableName = "completedSongs";

    std::optional<qint64> id;
    QString songTitle;
    QString artistName;
    QString albumName;
    QString coverImageName;
    QDateTime startTime;
    QDateTime endTime;
    qint64 duration = 0;

    DatabaseRow toRow() const;
    static CompletedSong fromRow(const RowReader &row);
};

// The totals of one local calendar day; "date" is the day key ("yyyy-MM-dd"), unique.
struct DailyStatistics
{
    Q_GADGET
    Q_PROPERTY(QString date MEMBER date)
    Q_PROPERTY(qint64 duration MEMBER duration)
    Q_PROPERTY(qint64 playCount MEMBER playCount)
    Q_PROPERTY(qint64 completedCount MEMBER completedCount)

public:
    static constexpr const char *tableName = "dailyStatistics";

    std::optional<qint64> id;
    QString date;
    qint64 duration = 0;
    qint64 playCount = 0;
    qint64 completedCount = 0;

    DatabaseRow toRow() const;
    static DailyStatistics fromRow(const RowReader &row);
};

// The all-time totals: a single row with id 1.
struct AppStatistics
{
    Q_GADGET
    Q_PROPERTY(QDateTime firstUseDate MEMBER firstUseDate)
    Q_PROPERTY(qint64 totalDuration MEMBER totalDuration)
    Q_PROPERTY(qint64 totalPlayCount MEMBER totalPlayCount)
    Q_PROPERTY(qint64 totalCompletedCount MEMBER totalCompletedCount)
    Q_PROPERTY(QDateTime lastUpdated MEMBER lastUpdated)

public:
    static constexpr const char *tableName = "appStatistics";
    static constexpr qint64 rowId = 1;

    qint64 id = rowId;
    QDateTime firstUseDate;
    qint64 totalDuration = 0;
    qint64 totalPlayCount = 0;
    qint64 totalCompletedCount = 0;
    QDateTime lastUpdated;

    DatabaseRow toRow() const;
    static AppStatistics fromRow(const RowReader &row);
};

// The song's four names, which the session, completed-song and ranking records share.
template <typename R>
void appendSongNames(DatabaseRow &row, const R &record)
{
    row.push_back({"songTitle", SqlValues::text(record.songTitle)});
    row.push_back({"artistName", SqlValues::text(record.artistName)});
    row.push_back({"albumName", SqlValues::text(record.albumName)});
    row.push_back({"coverImageName", SqlValues::text(record.coverImageName)});
}

template <typename R>
void readSongNames(R &record, const RowReader &row)
{
    record.songTitle = row.text("songTitle");
    record.artistName = row.text("artistName");
    record.albumName = row.text("albumName");
    record.coverImageName = row.text("coverImageName");
}

Q_DECLARE_METATYPE(PlayingSession)
Q_DECLARE_METATYPE(CompletedSong)
Q_DECLARE_METATYPE(DailyStatistics)
Q_DECLARE_METATYPE(AppStatistics)
