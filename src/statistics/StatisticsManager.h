#pragma once

#include "DatabaseQueue.h"
#include "ScreenRecords.h"
#include "StatisticsRecords.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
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
// figures while useMockData is on. Called on the main thread only; no operation reports to its
// caller: every failure is printed as one line and absorbed.
//
// The writes never hold up the main thread: each is queued on the database's worker, in the order
// of the calls, and its outcome lines are printed there once it is known. A write that finds the
// file locked by another process waits there until it lands, with the writes behind it. The
// worker keeps what the open session's row holds (its id once the insert has run), so later
// updates reach that row; it hands the row back to the main thread after each write that changed
// it, and hands back the seconds of a flush that failed, which the next flush of the session
// measures again. Reads run on a connection of their own and see what has been committed. At quit
// the running session is folded in and the queued writes get a bounded time to land; what they
// could not write is named in one line.
class StatisticsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool useMockData READ useMockData WRITE setUseMockData NOTIFY useMockDataChanged)

public:
    static constexpr int updateIntervalMilliseconds = 10000;

    StatisticsManager(StatisticsDatabase &database, const Clock &clock, QObject *parent = nullptr);
    // Finishes the writes queued so far.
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
    // The flush: adds the whole seconds since the last one to the session, today and all time,
    // and carries the rest of a second to the next flush.
    void updatePlayingDuration();
    void startUpdateTimer();
    void stopUpdateTimer();
    void handleAppTermination();

    // The laboratory's reset of the tables, queued behind the writes before it (see
    // StatisticsDatabase::resetDatabaseLater): done gets the outcome on the context's thread. The
    // open session's seconds so far are flushed ahead of it, so that they stay should it fail.
    // When it empties the tables, the session goes on in a new row from the moment of the call:
    // inserted with its play at once if it plays, otherwise by its next write. Whatever the
    // session does while the reset waits (a flush, a pause, its completion) lands in that row
    // then, and in its own row when the reset fails, as if none had been tried.
    void resetStatisticsLater(QObject *context, std::function<void(const QString &error)> done);

    // Totals, each one transaction of its own, queued like every write.
    void incrementPlayCount();
    void incrementCompletedCount();
    void updateDailyDuration(qint64 seconds);
    void updateAppDuration(qint64 seconds);

    // Runs the fetch (which calls the queries below) where reads never wait for queued writes, on
    // the database's read worker, and hands its result to deliver on the context's thread unless
    // the context has gone by then. For the screen, which must not wait for the database.
    template <typename Fetch, typename Deliver>
    void queryLater(QObject *context, Fetch fetch, Deliver deliver)
    {
        if (DatabaseQueue *queue = databaseQueue()) {
            queue->readLater(context, [fetch = std::move(fetch)](SQLite::Database &) { return fetch(); }, std::move(deliver));
            return;
        }
        // Without a connection the queries fail at once, and print so, as they do on the worker.
        QMetaObject::invokeMethod(context, [value = fetch(), deliver = std::move(deliver)] { deliver(value); }, Qt::QueuedConnection);
    }

    // True when writes are queued: the callback then comes on the context's thread once they
    // have run (landed, or failed).
    bool whenQueuedWritesLand(QObject *context, std::function<void()> callback);

    // Queries of the statistics screen; a failed read gives none or an empty list. The days are
    // those of the clock's time zone, or of the zone given, which is how the queries run on
    // another thread.
    std::optional<AppStatistics> getAppStatistics();
    std::optional<DailyStatistics> getDailyStatistics(const QDateTime &date);
    std::optional<DailyStatistics> getDailyStatistics(const QDateTime &date, const QTimeZone &zone);
    QList<SongRankingItem> getTopSongs(int limit);
    std::optional<DayTopSong> getMostPlayedSongForDate(const QDateTime &date);
    std::optional<DayTopSong> getMostPlayedSongForDate(const QDateTime &date, const QTimeZone &zone);
    QList<SongRankingItem> getTopPlayedSongsForDate(const QDateTime &date, int limit);
    QList<SongRankingItem> getTopPlayedSongsForDate(const QDateTime &date, const QTimeZone &zone, int limit);

    // Cover names and sample figures.
    void loadCachedCovers();
    QString randomCoverName();
    AppStatistics generateMockAppStatistics();
    QList<SongRankingItem> generateMockTopSongs(int limit);
    DayTopSong generateMockMostPlayedSong(const QDateTime &date);
    QList<SongRankingItem> generateMockTopPlayedSongs(const QDateTime &date, int limit);

    bool useMockData() const { return m_useMockData; }
    void setUseMockData(bool on);

    // The open session; its id and recorded seconds as the last write of its row left them, once
    // that write's outcome has come back to the main thread.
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
    // The open session as its row holds it; the worker's alone once the session's insert is queued.
    struct SessionRow
    {
        PlayingSession recorded;
        // Set by a reset that emptied the tables under the row: the session goes on from then in a
        // new row, which its next write inserts.
        std::optional<QDateTime> emptiedAt;

        // After a write of the row has landed.
        void written(const PlayingSession &session)
        {
            recorded = session;
            emptiedAt.reset();
        }
        // The row as it is inserted: the session's new one, or the one it goes on in from the
        // moment a reset emptied the tables.
        PlayingSession unstored() const;
    };
    // When a write happens: the day its values land on and the time it stamps. Read on the main
    // thread at the call, so that the worker never reads the clock.
    struct Moment
    {
        QString dayKey;
        QDateTime now;
    };

    // Bodies that run inside a caller's transaction, on the worker, and print their lines.
    // The session's row as a write of it finds it: as last written, or inserted anew (with its
    // play) after a reset emptied the tables under it.
    PlayingSession liveRow(SQLite::Database &db, const SessionRow &row, const Moment &moment);
    // The session's row inserted with its play; the session as stored.
    PlayingSession insertRow(SQLite::Database &db, PlayingSession session, const Moment &moment);
    void countPlay(SQLite::Database &db, const Moment &moment);
    void countCompletion(SQLite::Database &db, const Moment &moment);
    // One more in a field of today's row and in a field of the all-time row.
    void countOne(SQLite::Database &db, qint64 DailyStatistics::*dayField, qint64 AppStatistics::*totalField, const CountLines &lines,
                  const Moment &moment);
    void addDailySeconds(SQLite::Database &db, qint64 seconds, const Moment &moment);
    void addAppSeconds(SQLite::Database &db, qint64 seconds, const Moment &moment);
    // Adds to one field of today's row, creating the row when the day has none; the old value.
    static std::optional<qint64> addToToday(SQLite::Database &db, qint64 DailyStatistics::*field, qint64 amount, const QString &dayKey);

    Moment moment() const;
    // On the worker: inserts the session's row as a session starts, or as it goes on after a reset
    // emptied the tables, and hands it back; a failure is printed.
    void storeNewRow(const std::shared_ptr<SessionRow> &row, const Moment &when);
    // Queues one transaction on the worker; a failure prints the text and the error.
    void queueWrite(const QString &failureText, std::function<void(SQLite::Database &)> body);
    // From the worker: the session's row as last written, and what a failed flush did not record.
    void handBackRow(const std::shared_ptr<SessionRow> &row);
    void handBackInterval(const std::shared_ptr<SessionRow> &row, qint64 milliseconds);
    void closeSession();
    void beginPendingInterval();
    void clearPendingInterval();
    void connectTerminationHookOnce();
    DatabaseQueue *databaseQueue() const;
    SongRankingItem sampleItem(int row, qint64 count);

    StatisticsDatabase &m_database;
    const Clock &m_clock;
    std::optional<PlayingSession> m_currentSession;
    std::shared_ptr<SessionRow> m_sessionRow;
    std::optional<QDateTime> m_sessionStartDate;
    std::optional<qint64> m_sessionStartMonotonic;
    // Listening time of failed flushes of the open session, measured again by its next flush.
    qint64 m_returnedMilliseconds = 0;
    // The part of a second the last flush could not record, whichever session it was of; the
    // next flush adds it.
    qint64 m_carriedMilliseconds = 0;
    QTimer m_updateTimer;
    bool m_terminationHookConnected = false;
    std::atomic<bool> m_useMockData = false; // read by queries on the read worker
    QStringList m_cachedCoverNames;
};
