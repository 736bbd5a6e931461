#include "StatisticsManager.h"

#include "Clock.h"
#include "Console.h"
#include "LocalCalendar.h"
#include "Song.h"
#include "StatisticsDatabase.h"
#include "StatisticsLines.h"

#include <QCoreApplication>
#include <QThread>

using StatisticsLines::number;

StatisticsManager::StatisticsManager(StatisticsDatabase &database, const Clock &clock, QObject *parent)
    : QObject(parent), m_database(database), m_clock(clock)
{
    m_updateTimer.setInterval(updateIntervalMilliseconds);
    connect(&m_updateTimer, &QTimer::timeout, this, [this] {
        Console::printLine(QStringLiteral("[Statistics] Timer fired!"));
        updatePlayingDuration();
    });
}

StatisticsManager::~StatisticsManager()
{
    // Queued tasks call back into this manager, so they run before it goes; a lock that outlasts
    // the bound makes the database give up on them (each then fails at once).
    if (!m_database.waitForWrites(std::chrono::milliseconds(StatisticsDatabase::quitWaitMilliseconds)))
        m_database.close(std::chrono::milliseconds(0));
    // So do the screen's queries.
    m_database.waitForReads();
}

StatisticsManager &StatisticsManager::shared()
{
    static StatisticsManager manager(StatisticsDatabase::shared(), SystemClock::instance());
    return manager;
}

void StatisticsManager::setUseMockData(bool on)
{
    m_useMockData = on;
    emit useMockDataChanged();
}

StatisticsManager::Moment StatisticsManager::moment() const
{
    const QDateTime now = m_clock.now();
    return {LocalCalendar::dayKey(now, m_clock.timeZone()), now};
}

void StatisticsManager::handBackRow(const std::shared_ptr<SessionRow> &row)
{
    QMetaObject::invokeMethod(this, [this, row, recorded = row->recorded] {
        if (m_sessionRow == row)
            m_currentSession = recorded;
    }, Qt::QueuedConnection);
}

void StatisticsManager::handBackInterval(const std::shared_ptr<SessionRow> &row, qint64 milliseconds)
{
    QMetaObject::invokeMethod(this, [this, row, milliseconds] {
        // A session closed meanwhile takes its unrecorded time with it.
        if (m_sessionRow == row)
            m_returnedMilliseconds += milliseconds;
    }, Qt::QueuedConnection);
}

void StatisticsManager::beginPendingInterval()
{
    m_sessionStartDate = m_clock.now();
    m_sessionStartMonotonic = m_clock.monotonicMilliseconds();
}

void StatisticsManager::clearPendingInterval()
{
    m_sessionStartDate.reset();
    m_sessionStartMonotonic.reset();
}

void StatisticsManager::closeSession()
{
    m_currentSession.reset();
    m_sessionRow.reset();
    m_returnedMilliseconds = 0;
    clearPendingInterval();
}

void StatisticsManager::updatePlayingDuration()
{
    if (!m_currentSession || !m_sessionStartMonotonic) {
        Console::printLine(QStringLiteral("[Statistics] updatePlayingDuration: no current session or startDate"));
        return;
    }
    // Measured on the monotonic counter: setting the wall clock back cannot make it negative.
    const qint64 monotonicNow = m_clock.monotonicMilliseconds();
    const qint64 interval = monotonicNow - *m_sessionStartMonotonic + m_returnedMilliseconds + m_carriedMilliseconds;
    // Rows hold whole seconds; the part of a second left over waits for the next flush, so that a
    // timer firing a little early or a song changed after a few seconds loses nothing.
    const qint64 elapsed = interval / 1000;
    m_carriedMilliseconds = interval % 1000;
    Console::printLine(QStringLiteral("[Statistics] updatePlayingDuration: elapsed = ") + number(elapsed) + QStringLiteral(" seconds"));

    const Moment when = moment();
    m_sessionStartDate = when.now;
    m_sessionStartMonotonic = monotonicNow;
    m_returnedMilliseconds = 0;
    m_database.enqueue([this, row = m_sessionRow, elapsed, interval, when] {
        PlayingSession updated;
        // The session row, today's row and the all-time row change together or not at all.
        try {
            m_database.write([&](SQLite::Database &db) {
                updated = liveRow(db, *row, when);
                updated.accumulatedDuration += elapsed;
                updated.lastUpdateTime = when.now;
                RecordStore::update(db, updated);
                addDailySeconds(db, elapsed, when);
                addAppSeconds(db, elapsed, when);
            });
        } catch (const DatabaseClosedError &) {
            return; // counted in the line that closing prints
        } catch (const std::exception &e) {
            Console::printLine(QStringLiteral("[Statistics] Failed to update playing duration: ") + StatisticsLines::describe(e));
            // The seconds are pending again: the next flush measures them once more (the
            // fraction it carries already).
            handBackInterval(row, elapsed * 1000);
            return;
        }
        row->written(updated);
        handBackRow(row);
        Console::printLine(QStringLiteral("[Statistics] Duration updated: +") + number(elapsed) + QStringLiteral("s, total accumulated: ")
                           + number(updated.accumulatedDuration) + QStringLiteral("s"));
    }, elapsed);
}

void StatisticsManager::startPlayingSession(const Song &song)
{
    Console::printLine(QStringLiteral("[Statistics] startPlayingSession called for: ") + song.title());
    if (m_currentSession) {
        Console::printLine(QStringLiteral("[Statistics] Previous session exists, pausing it"));
        pausePlayingSession();
    }

    PlayingSession session;
    session.songTitle = song.title();
    session.artistName = song.artist();
    session.albumName = song.album();
    session.coverImageName = song.coverImagePath();
    session.startTime = m_clock.now();
    session.lastUpdateTime = m_clock.now();
    m_currentSession = session;
    m_sessionRow = std::make_shared<SessionRow>(SessionRow{session, std::nullopt});
    m_returnedMilliseconds = 0;
    beginPendingInterval();
    Console::printLine(QStringLiteral("[Statistics] Session created, sessionStartDate: ")
                       + m_sessionStartDate->toTimeZone(m_clock.timeZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    // The session row and its play are stored together.
    m_database.enqueue([this, row = m_sessionRow, when = moment()] { storeNewRow(row, when); });

    startUpdateTimer();
    connectTerminationHookOnce();
}

void StatisticsManager::pausePlayingSession()
{
    updatePlayingDuration();
    stopUpdateTimer();
    clearPendingInterval();
}

void StatisticsManager::handleAppTermination()
{
    pausePlayingSession();
    // The queued writes get a bounded time in all: another process holding the file must not keep
    // the app from ending. What they could not write by then is named.
    const UnsavedWrites unsaved = m_database.close();
    if (unsaved.writes > 0)
        Console::printLine(QStringLiteral("[Statistics] The database stayed locked: ") + number(unsaved.writes)
                           + (unsaved.writes == 1 ? QStringLiteral(" write") : QStringLiteral(" writes")) + QStringLiteral(" with ")
                           + number(unsaved.listeningSeconds) + QStringLiteral("s of listening could not be saved before quitting"));
}

void StatisticsManager::resetStatisticsLater(QObject *context, std::function<void(const QString &error)> done)
{
    std::function<void()> afterEmptied;
    if (m_currentSession) {
        const bool playing = m_sessionStartMonotonic.has_value();
        // Queued ahead of the reset: kept should it fail.
        if (playing)
            updatePlayingDuration();
        // On the worker, once the tables are empty and before anything queued after the reset.
        afterEmptied = [this, row = m_sessionRow, playing, when = moment()] {
            row->emptiedAt = when.now;
            // Where this fails, the session's next write tries again.
            if (playing)
                storeNewRow(row, when);
        };
    }
    m_database.resetDatabaseLater(context, std::move(done), std::move(afterEmptied));
}

void StatisticsManager::resumePlayingSession()
{
    if (!m_currentSession)
        return;
    // Already running: its pending seconds are recorded rather than dropped.
    if (m_sessionStartMonotonic)
        updatePlayingDuration();
    else
        beginPendingInterval();
    startUpdateTimer();
}

void StatisticsManager::resumeOrStartSession(const Song &song)
{
    if (!m_currentSession) {
        Console::printLine(QStringLiteral("[Statistics] Starting new session for restored song: ") + song.title());
        startPlayingSession(song);
        return;
    }
    Console::printLine(QStringLiteral("[Statistics] Resuming existing session for: ") + song.title());
    resumePlayingSession();
}

void StatisticsManager::savePartialSession()
{
    Console::printLine(QStringLiteral("[Statistics] savePartialSession called"));
    if (m_currentSession) {
        Console::printLine(QStringLiteral("[Statistics] Saving partial session for: ") + m_currentSession->songTitle
                           + QStringLiteral(", accumulated: ") + number(m_currentSession->accumulatedDuration) + QStringLiteral("s"));
    } else {
        Console::printLine(QStringLiteral("[Statistics] savePartialSession: no current session to save"));
    }
    updatePlayingDuration();
    closeSession();
    stopUpdateTimer();
    Console::printLine(QStringLiteral("[Statistics] Partial session saved and cleared"));
}

void StatisticsManager::markSongAsCompleted()
{
    Console::printLine(QStringLiteral("[Statistics] markSongAsCompleted called"));
    if (!m_currentSession) {
        Console::printLine(QStringLiteral("[Statistics] markSongAsCompleted: no current session!"));
        return;
    }
    updatePlayingDuration();

    // Built on the worker, after the flush above: its duration is what the session's row holds.
    m_database.enqueue([this, row = m_sessionRow, when = moment()] {
        // The completed song, the session's flag and the completed count are stored together.
        PlayingSession session;
        try {
            m_database.write([&](SQLite::Database &db) {
                session = liveRow(db, *row, when);
                session.isCompleted = true;
                Console::printLine(QStringLiteral("[Statistics] Creating completed song record: ") + session.songTitle
                                   + QStringLiteral(", duration: ") + number(session.accumulatedDuration) + QStringLiteral("s"));
                CompletedSong completed;
                completed.songTitle = session.songTitle;
                completed.artistName = session.artistName;
                completed.albumName = session.albumName;
                completed.coverImageName = session.coverImageName;
                completed.startTime = session.startTime;
                completed.endTime = when.now;
                // The seconds actually listened, pauses excluded.
                completed.duration = session.accumulatedDuration;
                RecordStore::insert(db, completed);
                Console::printLine(QStringLiteral("[Statistics] Completed song record inserted"));
                RecordStore::update(db, session);
                Console::printLine(QStringLiteral("[Statistics] Session marked as completed"));
                countCompletion(db, when);
            });
            Console::printLine(QStringLiteral("[Statistics] Completed count incremented"));
        } catch (const DatabaseClosedError &) {
            return;
        } catch (const std::exception &e) {
            Console::printLine(QStringLiteral("[Statistics] Failed to mark song as completed: ") + StatisticsLines::describe(e));
            return;
        }
        row->written(session);
    });

    closeSession();
    stopUpdateTimer();
}

void StatisticsManager::storeNewRow(const std::shared_ptr<SessionRow> &row, const Moment &when)
{
    PlayingSession inserted;
    try {
        m_database.write([&](SQLite::Database &db) { inserted = insertRow(db, row->unstored(), when); });
    } catch (const DatabaseClosedError &) {
        return;
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("[Statistics] Failed to start playing session: ") + StatisticsLines::describe(e));
        return;
    }
    row->written(inserted);
    handBackRow(row);
    Console::printLine(QStringLiteral("[Statistics] Session saved to database with id: ") + number(inserted.id.value_or(-1)));
}

PlayingSession StatisticsManager::liveRow(SQLite::Database &db, const SessionRow &row, const Moment &moment)
{
    return row.emptiedAt ? insertRow(db, row.unstored(), moment) : row.recorded;
}

PlayingSession StatisticsManager::insertRow(SQLite::Database &db, PlayingSession session, const Moment &moment)
{
    RecordStore::insert(db, session);
    session.id = db.getLastInsertRowid();
    countPlay(db, moment);
    return session;
}

PlayingSession StatisticsManager::SessionRow::unstored() const
{
    if (!emptiedAt)
        return recorded;
    PlayingSession restarted = recorded;
    restarted.id.reset();
    restarted.startTime = *emptiedAt;
    restarted.lastUpdateTime = *emptiedAt;
    restarted.accumulatedDuration = 0;
    restarted.isCompleted = false;
    return restarted;
}

void StatisticsManager::startUpdateTimer()
{
    Console::printLine(QStringLiteral("[Statistics] startUpdateTimer called"));
    stopUpdateTimer();
    // Started at once, not in a later turn of the event loop, so that a stop right after a start
    // always finds the timer it has to stop.
    Console::printLine(QStringLiteral("[Statistics] Creating timer on main thread"));
    m_updateTimer.start();
    Console::printLine(QStringLiteral("[Statistics] Timer created and scheduled"));
}

void StatisticsManager::stopUpdateTimer()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { m_updateTimer.stop(); }, Qt::BlockingQueuedConnection);
        return;
    }
    m_updateTimer.stop();
}

bool StatisticsManager::whenQueuedWritesLand(QObject *context, std::function<void()> callback)
{
    DatabaseQueue *queue = databaseQueue();
    if (!queue || !queue->hasPendingWrites())
        return false;
    queue->afterQueuedWrites(context, std::move(callback));
    return true;
}

DatabaseQueue *StatisticsManager::databaseQueue() const
{
    return m_database.isClosed() ? nullptr : m_database.dbQueue();
}

void StatisticsManager::connectTerminationHookOnce()
{
    if (m_terminationHookConnected || !QCoreApplication::instance())
        return;
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &StatisticsManager::handleAppTermination);
    m_terminationHookConnected = true;
}
