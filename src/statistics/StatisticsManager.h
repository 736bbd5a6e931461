#pragma once

#include "ScreenRecords.h"
#include "StatisticsRecords.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace SQLite {
class Database;
}
class Clock;
class Song;
class StatisticsDatabase;

// Records what the user listens to: at most one open playing session, whose listening time is
// added to its row, to today's row and to the all-time row every 10 s while playing and at every
// pause, skip, stop, completion and exit. Answers the statistics screen's queries, or sample
// figures while useMockData is on. Main thread only; no operation reports to its caller: every
// failure is printed as one line and absorbed.
class StatisticsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool useMockData READ useMockData WRITE setUseMockData NOTIFY useMockDataChanged)

public:
    static constexpr int updateIntervalMilliseconds = 10000;

    StatisticsManager(StatisticsDatabase &database, const Clock &clock, QObject *parent = nullptr);
    ~StatisticsManager() override;

    // The program's instance, on the shared database and the system clock.
    static StatisticsManager &shared();

    // Playing sessions, as the playback engine drives them.
    void startPlayingSession(const Song &song);
    void pausePlayingSession();
    void resumeOrStartSession(const Song &song);
    void resumePlayingSession();
    void savePartialSession();
    void markSongAsCompleted();
    // The flush: adds the whole seconds since the last one to the session, today and all time.
    void updatePlayingDuration();
    void startUpdateTimer();
    void stopUpdateTimer();
    void handleAppTermination();

    // Totals, each one transaction of its own.
    void incrementPlayCount();
    void incrementCompletedCount();
    void updateDailyDuration(qint64 seconds);
    void updateAppDuration(qint64 seconds);

    // Queries of the statistics screen; a failed read gives none or an empty list.
    std::optional<AppStatistics> getAppStatistics();
    std::optional<DailyStatistics> getDailyStatistics(const QDateTime &date);
    QList<SongRankingItem> getTopSongs(int limit);
    std::optional<DayTopSong> getMostPlayedSongForDate(const QDateTime &date);
    QList<SongRankingItem> getTopPlayedSongsForDate(const QDateTime &date, int limit);

    // Cover names and sample figures.
    void loadCachedCovers();
    QString randomCoverName();
    AppStatistics generateMockAppStatistics();
    QList<SongRankingItem> generateMockTopSongs(int limit);
    DayTopSong generateMockMostPlayedSong(const QDateTime &date);
    QList<SongRankingItem> generateMockTopPlayedSongs(const QDateTime &date, int limit);

    bool useMockData() const { return m_useMockData; }
    void setUseMockData(bool on);

    const std::optional<PlayingSession> &currentSession() const { return m_currentSession; }
    // The instant since which listening time is pending; none while paused or without a session.
    std::optional<QDateTime> sessionStartDate() const { return m_sessionStartDate; }
    bool isUpdateTimerActive() const { return m_updateTimer.isActive(); }
    int updateTimerInterval() const { return m_updateTimer.interval(); }
    QStringList cachedCoverNames() const { return m_cachedCoverNames; }
    StatisticsDatabase &database() const { return m_database; }
    const Clock &clock() const { return m_clock; }

signals:
    void useMockDataChanged();

private:
    struct CountLines;

    // Bodies that run inside a caller's transaction and print their lines.
    void countPlay(SQLite::Database &db);
    void countCompletion(SQLite::Database &db);
    // One more in a field of today's row and in a field of the all-time row.
    void countOne(SQLite::Database &db, qint64 DailyStatistics::*dayField, qint64 AppStatistics::*totalField, const CountLines &lines);
    void addDailySeconds(SQLite::Database &db, qint64 seconds);
    void addAppSeconds(SQLite::Database &db, qint64 seconds);
    // Adds to one field of today's row, creating the row when the day has none; the old value.
    std::optional<qint64> addToToday(SQLite::Database &db, qint64 DailyStatistics::*field, qint64 amount);

    void beginPendingInterval();
    void clearPendingInterval();
    void connectTerminationHookOnce();
    QString todayKey() const;
    SongRankingItem sampleItem(int row, qint64 count);

    StatisticsDatabase &m_database;
    const Clock &m_clock;
    std::optional<PlayingSession> m_currentSession;
    std::optional<QDateTime> m_sessionStartDate;
    std::optional<qint64> m_sessionStartMonotonic;
    QTimer m_updateTimer;
    bool m_terminationHookConnected = false;
    bool m_useMockData = false;
    QStringList m_cachedCoverNames;
};
