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

StatisticsManager::~StatisticsManager() = default;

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

QString StatisticsManager::todayKey() const
{
    return LocalCalendar::dayKey(m_clock.now(), m_clock.timeZone());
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

void StatisticsManager::updatePlayingDuration()
{
    if (!m_currentSession || !m_sessionStartMonotonic) {
        Console::printLine(QStringLiteral("[Statistics] updatePlayingDuration: no current session or startDate"));
        return;
    }
    // Measured on the monotonic counter: setting the wall clock back cannot make it negative.
    const qint64 monotonicNow = m_clock.monotonicMilliseconds();
    const qint64 elapsed = (monotonicNow - *m_sessionStartMonotonic) / 1000;
    Console::printLine(QStringLiteral("[Statistics] updatePlayingDuration: elapsed = ") + number(elapsed) + QStringLiteral(" seconds"));

    PlayingSession updated = *m_currentSession;
    updated.accumulatedDuration += elapsed;
    updated.lastUpdateTime = m_clock.now();
    // The session row, today's row and the all-time row change together or not at all.
    try {
        m_database.write([&](SQLite::Database &db) {
            RecordStore::update(db, updated);
            addDailySeconds(db, elapsed);
            addAppSeconds(db, elapsed);
        });
    } catch (const std::exception &e) {
        // The interval stays pending: the next flush measures it again.
        Console::printLine(QStringLiteral("[Statistics] Failed to update playing duration: ") + StatisticsLines::describe(e));
        return;
    }
    m_currentSession = updated;
    m_sessionStartDate = updated.lastUpdateTime;
    m_sessionStartMonotonic = monotonicNow;
    Console::printLine(QStringLiteral("[Statistics] Duration updated: +") + number(elapsed) + QStringLiteral("s, total accumulated: ")
                       + number(updated.accumulatedDuration) + QStringLiteral("s"));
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
    beginPendingInterval();
    Console::printLine(QStringLiteral("[Statistics] Session created, sessionStartDate: ")
                       + m_sessionStartDate->toTimeZone(m_clock.timeZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    // The session row and its play are stored together.
    try {
        m_database.write([&](SQLite::Database &db) {
            RecordStore::insert(db, session);
            session.id = db.getLastInsertRowid();
            countPlay(db);
        });
        m_currentSession = session;
        Console::printLine(QStringLiteral("[Statistics] Session saved to database with id: ") + number(session.id.value_or(-1)));
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("[Statistics] Failed to start playing session: ") + StatisticsLines::describe(e));
    }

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
    m_currentSession.reset();
    clearPendingInterval();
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

    PlayingSession session = *m_currentSession;
    session.isCompleted = true;
    Console::printLine(QStringLiteral("[Statistics] Creating completed song record: ") + session.songTitle + QStringLiteral(", duration: ")
                       + number(session.accumulatedDuration) + QStringLiteral("s"));
    CompletedSong completed;
    completed.songTitle = session.songTitle;
    completed.artistName = session.artistName;
    completed.albumName = session.albumName;
    completed.coverImageName = session.coverImageName;
    completed.startTime = session.startTime;
    completed.endTime = m_clock.now();
    // The seconds actually listened, pauses excluded.
    completed.duration = session.accumulatedDuration;

    // The completed song, the session's flag and the completed count are stored together.
    try {
        m_database.write([&](SQLite::Database &db) {
            RecordStore::insert(db, completed);
            Console::printLine(QStringLiteral("[Statistics] Completed song record inserted"));
            RecordStore::update(db, session);
            Console::printLine(QStringLiteral("[Statistics] Session marked as completed"));
            countCompletion(db);
        });
        Console::printLine(QStringLiteral("[Statistics] Completed count incremented"));
    } catch (const std::exception &e) {
        Console::printLine(QStringLiteral("[Statistics] Failed to mark song as completed: ") + StatisticsLines::describe(e));
    }

    m_currentSession.reset();
    clearPendingInterval();
    stopUpdateTimer();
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

void StatisticsManager::connectTerminationHookOnce()
{
    if (m_terminationHookConnected || !QCoreApplication::instance())
        return;
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &StatisticsManager::handleAppTermination);
    m_terminationHookConnected = true;
}
