// Playing sessions and the totals they feed, on a real database file and a clock the test sets.
#include "CoreTestSupport.h"
#include "StatisticsTestSupport.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Every fixture uses this zone, so day boundaries and stored times are the same on any machine.
const QTimeZone shanghai("Asia/Shanghai");

qint64 seconds(double value) { return qint64(value * 1000); }

} // namespace

// Drives StatisticsManager against a real database file with a clock the test moves, and checks
// the printed lines, the in-memory session and the stored rows.
class StatisticsSessionsTest : public QObject
{
    Q_OBJECT

private slots:
    // One TestEnvironment serves every test function and lives until the object is destroyed.
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    void fullSessionWithPausesAndCompletion()
    {
        const QDateTime start = localTime(shanghai, 2026, 3, 5, 10, 0);
        StatisticsFixture fixture(start, shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        const Song song = makeSong(QStringLiteral("Blue"), QStringLiteral("Ann"), QStringLiteral("Sky"), QStringLiteral("Ann_Sky.jpg"));

        // The first start of a session creates session row 1, a daily record with one play, and
        // moves the total play count from 0 to 1.
        const QStringList startLines = fixture.linesOf([&] { manager.startPlayingSession(song); });
        QVERIFY(startLines.contains(QStringLiteral("[Statistics] Session created, sessionStartDate: 2026-03-05 10:00:00")));
        QVERIFY(startLines.contains(QStringLiteral("[Statistics] Created new daily record with playCount: 1")));
        QVERIFY(startLines.contains(QStringLiteral("[Statistics] Total play count updated: 0 -> 1")));
        QVERIFY(startLines.contains(QStringLiteral("[Statistics] Session saved to database with id: 1")));
        QCOMPARE(manager.currentSession()->id, std::optional<qint64>(1));
        QVERIFY(manager.isUpdateTimerActive());

        fixture.clock.advance(seconds(10));
        // Called directly, in the place of the 10 s update timer; this stores 10 s.
        fixture.linesOf([&] { manager.updatePlayingDuration(); }); // what the timer does
        fixture.clock.advance(seconds(7.9));
        // The pause flushes 7.9 s as 7 whole seconds, for 17 s in all. The 0.9 s left over is kept
        // for a later flush.
        const QStringList pauseLines = fixture.linesOf([&] { manager.pausePlayingSession(); });
        QCOMPARE(pauseLines.first(), QStringLiteral("[Statistics] updatePlayingDuration: elapsed = 7 seconds"));
        QCOMPARE(pauseLines.last(), QStringLiteral("[Statistics] Duration updated: +7s, total accumulated: 17s"));
        // A pause clears sessionStartDate and stops the timer, but the session itself stays in
        // memory.
        QVERIFY(!manager.sessionStartDate());
        QVERIFY(!manager.isUpdateTimerActive());

        // The clock runs for ten minutes while paused, and none of it is counted.
        fixture.clock.advance(seconds(600)); // paused: not counted
        const QStringList resumeLines = fixture.linesOf([&] { manager.resumeOrStartSession(song); });
        QCOMPARE(resumeLines.first(), QStringLiteral("[Statistics] Resuming existing session for: Blue"));
        QVERIFY(manager.isUpdateTimerActive());
        // 25.5 s after the resume, the session stands at 10 + 7.9 + 25.5 = 43.4 s.
        fixture.clock.advance(seconds(25.5));
        const QStringList completionLines = fixture.linesOf([&] { manager.markSongAsCompleted(); });
        // 10 s, 7.9 s and 25.5 s: the 0.9 s the pause could not record is counted here.
        QVERIFY(completionLines.contains(QStringLiteral("[Statistics] Creating completed song record: Blue, duration: 43s")));
        QVERIFY(completionLines.contains(QStringLiteral("[Statistics] Completed count incremented")));
        // Completion closes the session in memory and stops the timer.
        QVERIFY(!manager.currentSession());
        QVERIFY(!manager.isUpdateTimerActive());

        const QList<PlayingSession> sessions = fixture.sessions();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].songTitle, QStringLiteral("Blue"));
        QCOMPARE(sessions[0].artistName, QStringLiteral("Ann"));
        QCOMPARE(sessions[0].albumName, QStringLiteral("Sky"));
        QCOMPARE(sessions[0].coverImageName, QStringLiteral("Ann_Sky.jpg"));
        // The row keeps the time the session started. lastUpdateTime on the next line is the
        // completion time.
        QCOMPARE(sessions[0].startTime, start);
        QCOMPARE(sessions[0].accumulatedDuration, 43);
        QCOMPARE(sessions[0].lastUpdateTime, fixture.clock.now());
        QVERIFY(sessions[0].isCompleted);

        const QList<CompletedSong> completed = fixture.completedSongs();
        QCOMPARE(completed.size(), 1);
        // The record spans start to end, ten minutes of pause included, while its duration counts
        // only the 43 s of listening.
        QCOMPARE(completed[0].startTime, start);
        QCOMPARE(completed[0].endTime, fixture.clock.now());
        QCOMPARE(completed[0].duration, 43); // pauses excluded
        QCOMPARE(completed[0].coverImageName, QStringLiteral("Ann_Sky.jpg"));

        // The day row for March 5th holds the same 43 s, one play and one completion.
        const std::optional<DailyStatistics> today = fixture.day(QStringLiteral("2026-03-05"));
        QVERIFY(today);
        QCOMPARE(today->duration, 43);
        QCOMPARE(today->playCount, 1);
        QCOMPARE(today->completedCount, 1);
        const std::optional<AppStatistics> totals = fixture.totals();
        QCOMPARE(totals->totalDuration, 43);
        QCOMPARE(totals->totalPlayCount, 1);
        QCOMPARE(totals->totalCompletedCount, 1);
        // lastUpdated equals the clock's time at the completion.
        QCOMPARE(totals->lastUpdated, fixture.clock.now());
    }

    void startingASongReplacesTheOpenSession()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("First"))); });
        fixture.clock.advance(seconds(15));
        // Starting a second song while the first is open pauses the first. No partial save is
        // printed.
        const QStringList lines = fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("Second"))); });
        QVERIFY(lines.contains(QStringLiteral("[Statistics] Previous session exists, pausing it")));
        // The daily play count moves from 1 to 2 on the same day row.
        QVERIFY(lines.contains(QStringLiteral("[Statistics] Daily play count updated: 1 -> 2")));
        QVERIFY(!lines.contains(QStringLiteral("[Statistics] Partial session saved and cleared")));
        QCOMPARE(manager.currentSession()->songTitle, QStringLiteral("Second"));
        QVERIFY(manager.isUpdateTimerActive());

        const QList<PlayingSession> sessions = fixture.sessions();
        QCOMPARE(sessions.size(), 2);
        // The first row keeps its 15 s and stays not completed. The new row starts at 0.
        QCOMPARE(sessions[0].accumulatedDuration, 15);
        QVERIFY(!sessions[0].isCompleted);
        QCOMPARE(sessions[1].accumulatedDuration, 0);
        QCOMPARE(fixture.totals()->totalPlayCount, 2);
        QCOMPARE(fixture.totals()->totalDuration, 15);
    }

    // Each row gives an operation code, mapped by the switch below, and the exact lines that it
    // prints with no session open.
    void operationsWithoutASession_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QStringList>("lines");
        // savePartialSession prints that there is nothing to save, tries a flush that finds no
        // session, and still prints the closing line.
        QTest::newRow("partial")
            << 0 << QStringList{QStringLiteral("[Statistics] savePartialSession called"),
                                QStringLiteral("[Statistics] savePartialSession: no current session to save"),
                                QStringLiteral("[Statistics] updatePlayingDuration: no current session or startDate"),
                                QStringLiteral("[Statistics] Partial session saved and cleared")};
        QTest::newRow("completion")
            << 1 << QStringList{QStringLiteral("[Statistics] markSongAsCompleted called"),
                                QStringLiteral("[Statistics] markSongAsCompleted: no current session!")};
        QTest::newRow("pause")
            << 2 << QStringList{QStringLiteral("[Statistics] updatePlayingDuration: no current session or startDate")};
        // A resume with no session prints nothing at all.
        QTest::newRow("resume") << 3 << QStringList{};
    }
    void operationsWithoutASession()
    {
        QFETCH(int, operation);
        QFETCH(QStringList, lines);
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        // The database dump is taken before and after the call, to show that nothing was written.
        const QStringList before = fixture.dump();
        const QStringList printed = fixture.linesOf([&] {
            switch (operation) {
            case 0: manager.savePartialSession(); break;
            case 1: manager.markSongAsCompleted(); break;
            case 2: manager.pausePlayingSession(); break;
            default: manager.resumePlayingSession();
            }
        });
        QCOMPARE(printed, lines);
        QCOMPARE(fixture.dump(), before);
        // None of these calls may start the timer.
        QVERIFY(!manager.isUpdateTimerActive());
    }

    void secondPauseWritesNothing()
    {
        // The first pause below clears the start date. The second pause then finds no start date
        // and writes nothing.
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("Song"))); });
        fixture.clock.advance(seconds(5));
        fixture.linesOf([&] { manager.pausePlayingSession(); });
        const QStringList before = fixture.dump();
        fixture.clock.advance(seconds(5));
        QCOMPARE(fixture.linesOf([&] { manager.pausePlayingSession(); }),
                 QStringList{QStringLiteral("[Statistics] updatePlayingDuration: no current session or startDate")});
        QCOMPARE(fixture.dump(), before);
        // The session stays in memory after both pauses.
        QVERIFY(manager.currentSession());
    }

    // Seconds land on the day of the flush; the play stays on the day the session started.
    void sessionAcrossMidnight()
    {
        // The session starts ten seconds before midnight on March 5th.
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 23, 59, 50), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("Late"))); });
        fixture.clock.advance(seconds(10));
        // The first flush runs at exactly midnight, so its 10 s create a new daily record for
        // March 6th.
        const QStringList lines = fixture.linesOf([&] { manager.updatePlayingDuration(); });
        QVERIFY(lines.contains(QStringLiteral("[Statistics] Created new daily record with duration 10")));
        fixture.clock.advance(seconds(20));
        // Completion at 00:00:20 adds the last 20 s, and the completion itself, to March 6th.
        fixture.linesOf([&] { manager.markSongAsCompleted(); });

        const std::optional<DailyStatistics> first = fixture.day(QStringLiteral("2026-03-05"));
        const std::optional<DailyStatistics> second = fixture.day(QStringLiteral("2026-03-06"));
        QVERIFY(first && second);
        // March 5th keeps only the play, with 0 s and no completion. March 6th has 30 s and the
        // completion.
        QCOMPARE(QList<qint64>({first->duration, first->playCount, first->completedCount}), QList<qint64>({0, 1, 0}));
        QCOMPARE(QList<qint64>({second->duration, second->playCount, second->completedCount}), QList<qint64>({30, 0, 1}));
        // 00:00:20 in Shanghai is still the 5th in UTC.
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT endTime FROM completedSongs")).toString(),
                 QStringLiteral("2026-03-05 16:00:20.000"));
    }

    // Listening time comes from the monotonic counter: a wall clock set back takes nothing away.
    void wallClockSetBackDoesNotLowerTotals()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("Song"))); });
        // The clock advances by 30 s, then its wall time alone is set back by an hour.
        fixture.clock.advance(seconds(30));
        fixture.clock.setWallTime(fixture.clock.now().addSecs(-3600));
        const QStringList lines = fixture.linesOf([&] { manager.updatePlayingDuration(); });
        // The flush still reports 30 s, so listening time here does not come from the wall time.
        QCOMPARE(lines.first(), QStringLiteral("[Statistics] updatePlayingDuration: elapsed = 30 seconds"));
        QCOMPARE(fixture.totals()->totalDuration, 30);
        QCOMPARE(fixture.sessions().first().accumulatedDuration, 30);
    }

    void resumeOfARunningSessionRecordsItsPendingSeconds()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        const Song song = makeSong(QStringLiteral("Song"));
        fixture.linesOf([&] { manager.startPlayingSession(song); });
        fixture.clock.advance(seconds(8));
        // Resuming the song that is already playing flushes its 8 s at once and leaves the timer
        // running.
        fixture.linesOf([&] { manager.resumeOrStartSession(song); });
        QCOMPARE(fixture.sessions().first().accumulatedDuration, 8);
        QVERIFY(manager.isUpdateTimerActive());
        fixture.clock.advance(seconds(3));
        // Three more seconds are stored by the partial save, for 11 s in all, and nothing is
        // counted as completed.
        fixture.linesOf([&] { manager.savePartialSession(); });
        QCOMPARE(fixture.sessions().first().accumulatedDuration, 11);
        QCOMPARE(fixture.totals()->totalDuration, 11);
        QCOMPARE(fixture.totals()->totalCompletedCount, 0);
    }

    void resumeWithoutSessionStartsOne()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        // With no session open, resumeOrStartSession prints its own line and then goes through
        // startPlayingSession, whose first line follows.
        const QStringList lines = fixture.linesOf([&] { fixture.manager->resumeOrStartSession(makeSong(QStringLiteral("Restored"))); });
        QCOMPARE(lines.first(), QStringLiteral("[Statistics] Starting new session for restored song: Restored"));
        QCOMPARE(lines.at(1), QStringLiteral("[Statistics] startPlayingSession called for: Restored"));
        QCOMPARE(fixture.sessions().size(), 1);
        QCOMPARE(fixture.totals()->totalPlayCount, 1);
    }

    void timerRunsOnlyWhileASessionPlays()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        const Song song = makeSong(QStringLiteral("Song"));
        // The update timer interval is 10000 ms, matching the 10 s flushes simulated elsewhere.
        QCOMPARE(manager.updateTimerInterval(), 10000);
        // Each step is a call and the timer state expected after it. The last two steps override
        // the timer by hand just before an operation, and the operation's own handling decides.
        const QList<std::pair<std::function<void()>, bool>> steps = {
            {[&] { manager.startPlayingSession(song); }, true},
            {[&] { manager.pausePlayingSession(); }, false},
            {[&] { manager.resumeOrStartSession(song); }, true},
            {[&] { manager.savePartialSession(); }, false},
            {[&] { manager.startPlayingSession(song); manager.stopUpdateTimer(); }, false},
            {[&] { manager.startUpdateTimer(); manager.markSongAsCompleted(); }, false},
        };
        for (int i = 0; i < steps.size(); ++i) {
            fixture.linesOf(steps[i].first);
            // Delivers any events posted during the step before the timer state is read.
            QCoreApplication::sendPostedEvents();
            // The failure message names the index of the step that failed.
            QVERIFY2(manager.isUpdateTimerActive() == steps[i].second, qPrintable(QString::number(i)));
        }
    }

    // However many sessions started, quitting flushes the running one exactly once.
    void terminationFlushesTheRunningSessionOnce()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        fixture.linesOf([&] {
            // Each start pauses the session before it, so only C is running when the quit comes.
            for (const char *title : {"A", "B", "C"})
                manager.startPlayingSession(makeSong(QString::fromLatin1(title)));
        });
        fixture.clock.advance(seconds(12));
        // Emits the application's aboutToQuit signal through the meta-object system, as a real
        // quit would.
        const QStringList lines = fixture.linesOf([] { QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"); });
        // Exactly one flush of 12 s, and no flush that found nothing: the quit flushes the running
        // session once.
        QCOMPARE(lines.count(QStringLiteral("[Statistics] updatePlayingDuration: elapsed = 12 seconds")), 1);
        QVERIFY(!lines.contains(QStringLiteral("[Statistics] updatePlayingDuration: no current session or startDate")));
        QCOMPARE(fixture.sessions().last().accumulatedDuration, 12);
        QVERIFY(!fixture.sessions().last().isCompleted);
        // After the quit, C's row holds 12 s, it is not completed, the session is still in memory,
        // and the timer is stopped.
        QVERIFY(manager.currentSession()); // flushed and left open
        QVERIFY(!manager.isUpdateTimerActive());
    }

    // Each write stores all of its rows or none of them.
    void failingStepStoresNothingOfItsWrite_data()
    {
        // Each row gives an SQLite trigger that aborts one statement, the operation to run, and
        // the failure line expected.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("failureLine");
        // At session start, the insert of the day row is refused. The session row and totals
        // written in the same call must not remain either.
        QTest::newRow("session start, day row refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON dailyStatistics BEGIN SELECT RAISE(ABORT, 'refused'); END" << 0
            << "[Statistics] Failed to start playing session: refused";
        QTest::newRow("flush, totals row refused")
            << "CREATE TRIGGER refuse BEFORE UPDATE OF totalDuration ON appStatistics BEGIN SELECT RAISE(ABORT, 'refused'); END" << 1
            << "[Statistics] Failed to update playing duration: refused";
        QTest::newRow("completion, completed count refused")
            << "CREATE TRIGGER refuse BEFORE UPDATE OF completedCount ON dailyStatistics BEGIN SELECT RAISE(ABORT, 'refused'); END" << 2
            << "[Statistics] Failed to mark song as completed: refused";
    }
    void failingStepStoresNothingOfItsWrite()
    {
        QFETCH(QString, trigger);
        QFETCH(int, operation);
        QFETCH(QString, failureLine);
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        // For the flush and completion cases, a session is started and flushed before the trigger
        // exists, so the setup itself is not refused.
        if (operation > 0) {
            fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("Song"))); });
            fixture.clock.advance(seconds(10));
            fixture.linesOf([&] { manager.updatePlayingDuration(); });
        }
        fixture.execute(trigger);
        // The dump is taken with the trigger already in place, so the only difference it could
        // show is the refused operation's own writes.
        const QStringList before = fixture.dump();
        QStringList lines = fixture.linesOf([&] {
            switch (operation) {
            case 0: manager.startPlayingSession(makeSong(QStringLiteral("Song"))); break;
            case 1: fixture.clock.advance(seconds(10)); manager.updatePlayingDuration(); break;
            default: manager.markSongAsCompleted();
            }
        });
        // On failure, the message prints everything the call produced.
        QVERIFY2(lines.contains(failureLine), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(fixture.dump(), before);
    }

    // A flush that failed keeps its interval; the next one records it.
    void failedFlushKeepsItsInterval()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("Song"))); });
        // Every update of playingSessions is refused until the trigger is dropped.
        fixture.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON playingSessions BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        fixture.clock.advance(seconds(10));
        fixture.linesOf([&] { manager.updatePlayingDuration(); });
        // The refused flush leaves the in-memory total at 0, and its 10 s stay pending.
        QCOMPARE(manager.currentSession()->accumulatedDuration, 0);
        fixture.execute(QStringLiteral("DROP TRIGGER refuse"));
        fixture.clock.advance(seconds(5));
        const QStringList lines = fixture.linesOf([&] { manager.updatePlayingDuration(); });
        // The next flush stores the 10 s of the refused flush together with its own 5 s, as +15.
        QCOMPARE(lines.last(), QStringLiteral("[Statistics] Duration updated: +15s, total accumulated: 15s"));
        QCOMPARE(fixture.day(QStringLiteral("2026-03-05"))->duration, 15);
        QCOMPARE(fixture.totals()->totalDuration, 15);
    }

    // Flushes store whole seconds: what each leaves of a second is counted by the next one, of the
    // same song or the next. Over the whole stretch the session rows, today and all time fall short
    // of the time played by less than a second, and so does each session of its own listening. A
    // refused flush hands back exactly what it did not record: nothing is counted twice.
    void listeningTimeIsCountedToTheSecond_data()
    {
        // Each row gives the number of songs, the flushes per song, the milliseconds between
        // flushes, and which timer flush is refused.
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("flushesPerSong");
        QTest::addColumn<qint64>("intervalMilliseconds");
        QTest::addColumn<int>("refusedFlush"); // of the timer's flushes, counted from 0; -1 for none
        // The 10 s timer fires a few milliseconds early.
        QTest::addRow("timer firing early") << 1 << 10 << qint64(9990) << -1;
        QTest::addRow("timer firing early, one flush refused") << 1 << 10 << qint64(9990) << 2;
        // The song is changed every few seconds.
        QTest::addRow("songs changed quickly") << 14 << 1 << qint64(2400) << -1;
        // Six songs with two 4.7 s intervals each make 56.4 s. Each song has one timer flush, so
        // flush 4 belongs to the fifth song.
        QTest::addRow("songs changed after a flush, one refused") << 6 << 2 << qint64(4700) << 4;
    }
    void listeningTimeIsCountedToTheSecond()
    {
        QFETCH(int, songs);
        QFETCH(int, flushesPerSong);
        QFETCH(qint64, intervalMilliseconds);
        QFETCH(int, refusedFlush);
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        const QString refuse = QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON playingSessions BEGIN SELECT RAISE(ABORT, 'refused'); END");
        int timerFlush = 0;
        for (int song = 0; song < songs; ++song) {
            fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("Song %1").arg(song))); });
            // Each song gets flushesPerSong − 1 timer flushes. timerFlush counts them across all
            // songs, so refusedFlush picks one among them.
            for (int i = 1; i < flushesPerSong; ++i, ++timerFlush) {
                fixture.clock.advance(intervalMilliseconds);
                // The trigger exists only around the chosen flush and is dropped right after it,
                // so that flush alone is refused.
                if (timerFlush == refusedFlush)
                    fixture.execute(refuse);
                const QStringList lines = fixture.linesOf([&] { manager.updatePlayingDuration(); });
                if (timerFlush == refusedFlush) {
                    QVERIFY(lines.contains(QStringLiteral("[Statistics] Failed to update playing duration: refused")));
                    fixture.execute(QStringLiteral("DROP TRIGGER refuse"));
                }
            }
            // Flushed by the next song's start, or by the pause at the end.
            fixture.clock.advance(intervalMilliseconds);
        }
        // The pause flushes the last song's final interval.
        fixture.linesOf([&] { manager.pausePlayingSession(); });

        // Within a second below the time played, never above it.
        const auto withinASecond = [](qint64 recordedSeconds, qint64 playedMilliseconds) {
            // For example, 56 s against 56400 ms passes: 56000 ≤ 56400 and 56000 > 55400.
            return recordedSeconds * 1000 <= playedMilliseconds && recordedSeconds * 1000 > playedMilliseconds - 1000;
        };
        // The total time played is songs × flushes per song × interval. For example, 6 × 2 × 4700
        // = 56400 ms.
        const qint64 played = songs * flushesPerSong * intervalMilliseconds;
        const QList<PlayingSession> sessions = fixture.sessions();
        QCOMPARE(sessions.size(), songs);
        qint64 sessionSeconds = 0;
        for (const PlayingSession &session : sessions) {
            sessionSeconds += session.accumulatedDuration;
            // Each session is allowed to be a second off either way of its own listening, since a
            // remainder it leaves may be counted on the next song's row.
            QVERIFY2(qAbs(session.accumulatedDuration * 1000 - flushesPerSong * intervalMilliseconds) < 1000,
                     qPrintable(session.songTitle + QLatin1Char(' ') + QString::number(session.accumulatedDuration)));
        }
        const qint64 daySeconds = fixture.day(QStringLiteral("2026-03-05"))->duration;
        const qint64 totalSeconds = fixture.totals()->totalDuration;
        const QString recorded = QStringLiteral("%1 ms played; sessions %2 s, today %3 s, all time %4 s")
                                     .arg(played).arg(sessionSeconds).arg(daySeconds).arg(totalSeconds);
        QVERIFY2(withinASecond(sessionSeconds, played), qPrintable(recorded));
        QVERIFY2(withinASecond(daySeconds, played), qPrintable(recorded));
        QVERIFY2(withinASecond(totalSeconds, played), qPrintable(recorded));
    }

    // Another process holds the database (a backup, a shell in a transaction): the call returns
    // while the lock is still held, without having written or failed, and its write lands once
    // the lock goes.
    void writeMadeWhileTheDatabaseIsHeldLandsAfterwards_data()
    {
        // Each row names one write, made while another connection holds the database file.
        QTest::addColumn<QString>("operation");
        for (const char *operation : {"session start", "flush", "pause", "partial", "completion"})
            QTest::addRow("%s", operation) << QString::fromLatin1(operation);
    }
    void writeMadeWhileTheDatabaseIsHeldLandsAfterwards()
    {
        QFETCH(QString, operation);
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        const Song song = makeSong(QStringLiteral("Held"));
        // Every operation except the session start needs a session to act on, so one is started
        // before the lock is taken.
        if (operation != QLatin1String("session start"))
            fixture.linesOf([&] { manager.startPlayingSession(song); });
        // Ten seconds are waiting to be flushed when the lock is taken.
        fixture.clock.advance(seconds(10));
        const QStringList before = fixture.dump();

        // The lock is held through another connection to the same file until release is called.
        WriteLock lock(fixture.databasePath());
        ConsoleCapture console;
        // Each call must return while the lock is still held.
        if (operation == QLatin1String("session start"))
            manager.startPlayingSession(song);
        else if (operation == QLatin1String("flush"))
            manager.updatePlayingDuration();
        else if (operation == QLatin1String("pause"))
            manager.pausePlayingSession();
        else if (operation == QLatin1String("partial"))
            manager.savePartialSession();
        else
            manager.markSongAsCompleted();
        // While the lock is held, the dump is unchanged: nothing has been written yet.
        QCOMPARE(fixture.dump(), before);
        lock.release();
        fixture.settle();
        const QStringList lines = console.finish();
        // "ailed" matches both "Failed" and "failed", so no failure line of any kind may appear.
        QVERIFY2(lines.filter(QStringLiteral("ailed")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));

        const std::optional<AppStatistics> totals = fixture.totals();
        const QList<PlayingSession> sessions = fixture.sessions();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(totals->totalPlayCount, 1);
        if (operation == QLatin1String("session start")) {
            // The queued insert's id must reach the in-memory session, so that its later updates
            // find that row.
            QCOMPARE(manager.currentSession()->id, sessions.first().id);
            return;
        }
        // Every other operation ends with the 10 s stored on the session row, on the day row and
        // in the totals.
        QCOMPARE(sessions.first().accumulatedDuration, 10);
        QCOMPARE(totals->totalDuration, 10);
        QCOMPARE(fixture.day(QStringLiteral("2026-03-05"))->duration, 10);
        if (operation == QLatin1String("completion")) {
            QCOMPARE(fixture.completedSongs().size(), 1);
            QCOMPARE(fixture.completedSongs().first().duration, 10);
            QVERIFY(sessions.first().isCompleted);
            QCOMPARE(totals->totalCompletedCount, 1);
        } else if (manager.currentSession()) {
            QCOMPARE(manager.currentSession()->accumulatedDuration, 10);
        }
    }

    // Writes queued behind a held lock land in the order of the calls, and every update of a
    // session reaches the row that the session's own insert made.
    void queuedWritesKeepTheirOrderAndTheirRows()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        WriteLock lock(fixture.databasePath());
        ConsoleCapture console;
        // All the calls below run while the lock is held, so every write is queued.
        manager.startPlayingSession(makeSong(QStringLiteral("A")));
        fixture.clock.advance(seconds(10));
        manager.updatePlayingDuration();
        fixture.clock.advance(seconds(5));
        // Starting B flushes A's last 5 s, so A ends with 10 + 5 = 15 s.
        manager.startPlayingSession(makeSong(QStringLiteral("B"))); // A is flushed and left open
        fixture.clock.advance(seconds(7));
        manager.markSongAsCompleted();
        manager.startPlayingSession(makeSong(QStringLiteral("C")));
        fixture.clock.advance(seconds(3));
        manager.savePartialSession();
        // Nothing is readable while the lock is held.
        QVERIFY(fixture.sessions().isEmpty());
        lock.release();
        fixture.settle();
        const QStringList lines = console.finish();

        // The session rows get ids 1, 2 and 3, in the order of the calls.
        QCOMPARE(lines.filter(QStringLiteral("[Statistics] Session saved to database with id: ")),
                 (QStringList{QStringLiteral("[Statistics] Session saved to database with id: 1"),
                              QStringLiteral("[Statistics] Session saved to database with id: 2"),
                              QStringLiteral("[Statistics] Session saved to database with id: 3")}));
        // The four duration updates land in call order, each on its own session: A twice, then B,
        // then C.
        QCOMPARE(lines.filter(QStringLiteral("[Statistics] Duration updated: ")),
                 (QStringList{QStringLiteral("[Statistics] Duration updated: +10s, total accumulated: 10s"),
                              QStringLiteral("[Statistics] Duration updated: +5s, total accumulated: 15s"),
                              QStringLiteral("[Statistics] Duration updated: +7s, total accumulated: 7s"),
                              QStringLiteral("[Statistics] Duration updated: +3s, total accumulated: 3s")}));
        QVERIFY(lines.contains(QStringLiteral("[Statistics] Creating completed song record: B, duration: 7s")));
        QVERIFY2(lines.filter(QStringLiteral("ailed")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));

        const QList<PlayingSession> sessions = fixture.sessions();
        QCOMPARE(sessions.size(), 3);
        QStringList rows;
        for (const PlayingSession &session : sessions)
            rows << QStringLiteral("%1 %2 %3 %4").arg(*session.id).arg(session.songTitle).arg(session.accumulatedDuration).arg(session.isCompleted);
        QCOMPARE(rows, (QStringList{QStringLiteral("1 A 15 0"), QStringLiteral("2 B 7 1"), QStringLiteral("3 C 3 0")}));
        QCOMPARE(fixture.completedSongs().size(), 1);
        QCOMPARE(fixture.completedSongs().first().songTitle, QStringLiteral("B"));
        QCOMPARE(fixture.completedSongs().first().duration, 7);
        const std::optional<AppStatistics> totals = fixture.totals();
        // Three plays, one completion, and 15 + 7 + 3 = 25 s.
        QCOMPARE(QList<qint64>({totals->totalPlayCount, totals->totalCompletedCount, totals->totalDuration}), QList<qint64>({3, 1, 25}));
    }

    // Reads have a connection of their own: while another process holds the file and the writes
    // wait for it, a read answers at once with what has been committed, and sees the writes once
    // they have landed.
    void readsDoNotWaitForWritesHeldByALock()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        WriteLock lock(fixture.databasePath());
        ConsoleCapture console;
        manager.startPlayingSession(makeSong(QStringLiteral("Read back")));
        fixture.clock.advance(seconds(10));
        manager.updatePlayingDuration();
        // Both writes are still waiting for the lock.
        QVERIFY(fixture.database->dbQueue()->hasPendingWrites());
        // The reads return while the lock is held, with the committed state: the totals row exists
        // with zero plays, and today has no songs yet.
        const std::optional<AppStatistics> during = manager.getAppStatistics();
        const QList<SongRankingItem> todayDuring = manager.getTopPlayedSongsForDate(fixture.clock.now(), 10);
        QVERIFY(fixture.database->dbQueue()->hasPendingWrites()); // the writes still wait
        lock.release();
        fixture.settle();
        console.finish();
        QVERIFY(during);
        // The totals read during the lock shows no plays at all, even though a session start is
        // queued.
        QCOMPARE(during->totalPlayCount, 0);
        QVERIFY(todayDuring.isEmpty());

        // Once the queued writes have landed, a fresh read sees the play and its 10 s.
        const std::optional<AppStatistics> after = manager.getAppStatistics();
        QCOMPARE(after->totalPlayCount, 1);
        QCOMPARE(after->totalDuration, 10);
        const QList<SongRankingItem> today = manager.getTopPlayedSongsForDate(fixture.clock.now(), 10);
        QCOMPARE(today.size(), 1);
        QCOMPARE(today.first().totalDuration, 10);
    }

    // Another process holds the file for longer than a statement waits for it (a backup, a shell
    // in a transaction), across a song change and several flushes. Every write is kept and tried
    // again, in order, until it lands: each session row is inserted once, each play counted once
    // and every second recorded once, the seconds flushed during the lock included.
    void writesOutlastingTheBusyTimeoutLandOnceTheLockGoes()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        // This is the line printed when a write has waited out the busy timeout and keeps waiting.
        const QString waiting = QStringLiteral("[Statistics] The database is locked by another connection; the write waits for it: "
                                               "database is locked");
        WriteLock lock(fixture.databasePath());
        ConsoleCapture console;
        manager.startPlayingSession(makeSong(QStringLiteral("First")));
        fixture.clock.advance(seconds(10));
        manager.updatePlayingDuration();
        fixture.clock.advance(seconds(6));
        manager.startPlayingSession(makeSong(QStringLiteral("Second"))); // Next: First's last 6 s are flushed
        // The first write has now waited out a whole busy timeout, and is tried again.
        QTRY_VERIFY_WITH_TIMEOUT(console.lines().contains(waiting), 3 * StatisticsDatabase::busyTimeoutMilliseconds);
        // Three more 10 s flushes of Second are made while the lock is still held.
        for (int flush = 0; flush < 3; ++flush) {
            fixture.clock.advance(seconds(10));
            manager.updatePlayingDuration();
        }
        fixture.clock.advance(seconds(4));
        // Second ends with 3 × 10 + 4 = 34 s. First has 10 + 6 = 16 s, for 50 s in all.
        manager.savePartialSession();
        lock.release();
        fixture.settle();
        const QStringList lines = console.finish();

        // The waiting line is printed once, not once per retry.
        QCOMPARE(lines.filter(waiting).size(), 1);
        QVERIFY2(lines.filter(QStringLiteral("ailed")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        // No update may miss its row, which would happen if an update ran before its session's
        // insert.
        QVERIFY2(lines.filter(QStringLiteral("Record not found")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QStringList rows;
        for (const PlayingSession &session : fixture.sessions())
            rows << QStringLiteral("%1 %2 %3").arg(*session.id).arg(session.songTitle).arg(session.accumulatedDuration);
        QCOMPARE(rows, (QStringList{QStringLiteral("1 First 16"), QStringLiteral("2 Second 34")}));
        const std::optional<AppStatistics> totals = fixture.totals();
        QCOMPARE(totals->totalPlayCount, 2);
        QCOMPARE(totals->totalDuration, 50);
        QCOMPARE(fixture.day(QStringLiteral("2026-03-05"))->playCount, 2);
        QCOMPARE(fixture.day(QStringLiteral("2026-03-05"))->duration, 50);
    }

    // Quitting folds the running session in and lets the queued writes land, also behind a short
    // lock, so that nothing is lost when the database closes right after.
    void quitFinishesTheQueuedWrites()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        fixture.linesOf([&] { manager.startPlayingSession(makeSong(QStringLiteral("Last"))); });
        fixture.clock.advance(seconds(12));
        ConsoleCapture console;
        {
            // The lock has a 300 ms duration. The reads just after the quit, still inside this
            // scope, find the 12 s, so the quit returned only after its write had landed.
            const WriteLockHolder lock(fixture.databasePath(), std::chrono::milliseconds(300));
            QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
            // Read at once after quitting, through another connection.
            QCOMPARE(fixture.sessions().first().accumulatedDuration, 12);
            QCOMPARE(fixture.totals()->totalDuration, 12);
        }
        const QStringList lines = console.finish();
        QVERIFY(lines.contains(QStringLiteral("[Statistics] Duration updated: +12s, total accumulated: 12s")));
        // Nothing was reported as lost.
        QVERIFY(lines.filter(QStringLiteral("could not be saved")).isEmpty());
    }

    // Another process holds the file through a dozen writes and the quit: quitting waits for them
    // a bounded time in all, not a busy timeout for each, then gives up on them whole, and names in
    // one line what could not be saved.
    void quitDuringALongLockEndsWithinItsBound()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        // The dump is taken before any write is made.
        const QStringList before = fixture.dump();
        WriteLock lock(fixture.databasePath());
        ConsoleCapture console;
        // Six songs skipped through after 10 s each: six session rows, five flushes, and the
        // quit's own flush of the last song make twelve writes with 60 s of listening.
        for (int song = 0; song < 6; ++song) {
            manager.startPlayingSession(makeSong(QStringLiteral("Song %1").arg(song)));
            fixture.clock.advance(seconds(10));
        }
        // Times the quit alone.
        QElapsedTimer quitting;
        quitting.start();
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
        const qint64 elapsed = quitting.elapsed();
        lock.release();
        const QStringList lines = console.finish();

        // The quit must end within the quit wait plus 2 s of slack, far below a busy timeout for
        // each of twelve writes.
        QVERIFY2(elapsed < StatisticsDatabase::quitWaitMilliseconds + 2000, qPrintable(QString::number(elapsed)));
        // A single line reports all twelve writes and their 60 s as lost.
        QCOMPARE(lines.filter(QStringLiteral("could not be saved")),
                 QStringList(QStringLiteral("[Statistics] The database stayed locked: 12 writes with 60s of listening "
                                            "could not be saved before quitting")));
        QVERIFY2(lines.filter(QStringLiteral("ailed")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        // Each write is one transaction: the one that was waiting when the quit came left nothing.
        QCOMPARE(fixture.dump(), before);
        // The database is closed once the quit returns.
        QVERIFY(fixture.database->isClosed());
    }

    // Without the database, every operation prints its failure and leaves memory as it would.
    void withoutDatabaseOperationsPrintAndCarryOn()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        // A directory at the database path keeps the file from being opened; the open's own lines
        // are swallowed by linesOf.
        QVERIFY(QDir().mkpath(fixture.databasePath()));
        fixture.linesOf([&] { fixture.open(); });
        StatisticsManager &manager = *fixture.manager;
        // Each failure line below must end with this reason.
        const QString unavailable = QStringLiteral("The statistics database is not open");
        const QStringList lines = fixture.linesOf([&] {
            manager.startPlayingSession(makeSong(QStringLiteral("Song")));
            fixture.clock.advance(seconds(10));
            manager.updatePlayingDuration();
            manager.markSongAsCompleted();
            // With no database, every read returns empty, whether as nullopt or as an empty list.
            QVERIFY(!manager.getAppStatistics());
            QVERIFY(!manager.getDailyStatistics(fixture.clock.now()));
            QVERIFY(manager.getTopSongs(10).isEmpty());
            QVERIFY(!manager.getMostPlayedSongForDate(fixture.clock.now()));
            QVERIFY(manager.getTopPlayedSongsForDate(fixture.clock.now(), 10).isEmpty());
        });
        // The write failures carry the "[Statistics]" tag, and so does the last read's line; the
        // other read failures are printed without it.
        for (const QString &failure : {QStringLiteral("[Statistics] Failed to start playing session: "),
                                       QStringLiteral("[Statistics] Failed to update playing duration: "),
                                       QStringLiteral("[Statistics] Failed to mark song as completed: "),
                                       QStringLiteral("Failed to get app statistics: "), QStringLiteral("Failed to get daily statistics: "),
                                       QStringLiteral("Failed to get top songs: "), QStringLiteral("Failed to get most played song for date: "),
                                       QStringLiteral("[Statistics] Failed to get top played songs for date: ")})
            QVERIFY2(lines.contains(failure + unavailable), qPrintable(failure));
        // After the failed writes, no session is left in memory and the timer is off.
        QVERIFY(!manager.currentSession());
        QVERIFY(!manager.isUpdateTimerActive());
    }

private:
    // Holds the environment made in initTestCase for the life of the test object.
    std::unique_ptr<TestEnvironment> m_env;
};

// Runs the tests under a QCoreApplication with no GUI. The quit tests emit its aboutToQuit signal
// by hand.
QTEST_GUILESS_MAIN(StatisticsSessionsTest)
#include "tst_statistics_sessions.moc"
