// The statistics database file: value encodings, schema, set-up, reset, and the access layer's
// transactions and observations.
#include "CoreTestSupport.h"
#include "DatabaseErrors.h"
#include "LocalCalendar.h"
#include "StatisticsTestSupport.h"
#include "StoredDate.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTest>

#include <chrono>
#include <set>
#include <thread>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Fixed UTC instant at which every fixture's clock starts, so stored dates can be compared exactly
// against it and against offsets from it.
const QDateTime startOfTest(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());

// Builds a session with fixed fields and no id, which the update-without-id failure case relies
// on; lastUpdateTime is one millisecond after startTime, so a round trip that lost milliseconds
// would show.
PlayingSession sessionRecord(const QString &title, bool completed = false)
{
    PlayingSession session;
    session.songTitle = title;
    session.artistName = QStringLiteral("Artist");
    session.albumName = QStringLiteral("Album");
    session.coverImageName = QStringLiteral("default_album");
    session.startTime = startOfTest;
    session.lastUpdateTime = startOfTest.addMSecs(1);
    session.accumulatedDuration = 42;
    session.isCompleted = completed;
    return session;
}

// Counts the values an observation delivers.
struct ObservedValues
{
    // Values in the order the observation delivered them on the event loop.
    QList<qint64> values;
    // Messages from runs whose read closure threw; a run ends in either a value or an error.
    QStringList errors;
    // Each run prepares the given SQL on the database's connection and returns the first column of
    // its first row as an integer. The callbacks capture this object, so it must outlive the
    // returned handle's activity; sql is captured as a pointer, so callers pass literals.
    DatabaseObservation start(DatabaseQueue &queue, const char *sql)
    {
        return queue.observe<qint64>(
            [sql](SQLite::Database &db) {
                SQLite::Statement statement(db, sql);
                // The result of the step is not checked; every query given here is an aggregate or
                // reads the single totals row, so a row exists.
                statement.executeStep();
                return qint64(statement.getColumn(0).getInt64());
            },
            [this](const qint64 &value) { values.append(value); }, [this](const QString &error) { errors.append(error); });
    }
};

} // namespace

class StatisticsStorageTest : public QObject
{
    Q_OBJECT

private slots:
    // One environment serves the whole test case; the default-path test compares against its data
    // folder.
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    // Each row gives an instant, its stored text (always UTC, millisecond precision) and its local
    // day key in Shanghai. Example: 03:30 on 5 March in Shanghai (UTC+8) is 19:30 UTC on 4 March,
    // so the text says 03-04 while the day key stays 03-05.
    void storedDateText_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dayKey");
        const QTimeZone shanghai("Asia/Shanghai");
        QTest::newRow("utc with milliseconds") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 67), QTimeZone::utc())
                                               << "2026-01-02 03:04:05.067" << "2026-01-02";
        QTest::newRow("early morning east of utc is the previous utc date")
            << localTime(shanghai, 2026, 3, 5, 3, 30) << "2026-03-04 19:30:00.000" << "2026-03-05";
        QTest::newRow("evening east of utc") << localTime(shanghai, 2026, 3, 5, 23, 59, 59) << "2026-03-05 15:59:59.000"
                                             << "2026-03-05";
    }
    // Checks the text both ways, so text and instant map one to one, and checks that the day key
    // follows local time, not the stored UTC date.
    void storedDateText()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QString, text);
        QFETCH(QString, dayKey);
        QCOMPARE(StoredDate::toText(instant), text);
        QCOMPARE(StoredDate::fromText(text), instant);
        QCOMPARE(LocalCalendar::dayKey(instant, QTimeZone("Asia/Shanghai")), dayKey);
    }

    // Stored texts are zero-padded with fixed-width fields, so comparing them as strings orders
    // them like the instants; a is the last millisecond of 2026 and b crosses into 2027, where a
    // digit carry would break a badly padded format.
    void storedDateTextsOrderAsInstants()
    {
        const QDateTime a(QDate(2026, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
        const QDateTime b = a.addMSecs(1);
        QVERIFY(StoredDate::toText(a) < StoredDate::toText(b));
        QCOMPARE(StoredDate::toText(b), QStringLiteral("2027-01-01 00:00:00.000"));
        // Rejected forms: no milliseconds, a T separator, month 13, and nothing at all; fromText
        // returns an invalid QDateTime rather than a near guess.
        for (const char *bad : {"2026-01-02 03:04:05", "2026-01-02T03:04:05.000", "2026-13-02 03:04:05.000", ""})
            QVERIFY2(!StoredDate::fromText(QString::fromLatin1(bad)).isValid(), bad);
    }

    void schemaAsStored()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        // A separate read-only connection reads sqlite_master; ordering by rowid gives creation
        // order, and excluding sqlite_ names drops internal objects such as autoindexes.
        SQLite::Database db(fixture.databasePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement statement(db, "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
        QStringList stored;
        while (statement.executeStep())
            stored << QString::fromUtf8(statement.getColumn(0).getText()) + QStringLiteral(": ")
                          + QString::fromUtf8(statement.getColumn(1).getText());
        // SQLite keeps each statement's text, without its IF NOT EXISTS.
        const QStringList expected = {
            QStringLiteral(R"(appStatistics: CREATE TABLE "appStatistics" ("id" INTEGER PRIMARY KEY, "firstUseDate" DATETIME NOT NULL, "totalDuration" INTEGER NOT NULL DEFAULT 0, "totalPlayCount" INTEGER NOT NULL DEFAULT 0, "totalCompletedCount" INTEGER NOT NULL DEFAULT 0, "lastUpdated" DATETIME NOT NULL))"),
            QStringLiteral(R"(dailyStatistics: CREATE TABLE "dailyStatistics" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "date" TEXT NOT NULL UNIQUE, "duration" INTEGER NOT NULL DEFAULT 0, "playCount" INTEGER NOT NULL DEFAULT 0, "completedCount" INTEGER NOT NULL DEFAULT 0))"),
            QStringLiteral(R"(idx_daily_date: CREATE INDEX "idx_daily_date" ON "dailyStatistics"("date"))"),
            QStringLiteral(R"(completedSongs: CREATE TABLE "completedSongs" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "songTitle" TEXT NOT NULL, "artistName" TEXT NOT NULL, "albumName" TEXT NOT NULL, "coverImageName" TEXT NOT NULL, "startTime" DATETIME NOT NULL, "endTime" DATETIME NOT NULL, "duration" INTEGER NOT NULL))"),
            QStringLiteral(R"(idx_completed_endTime: CREATE INDEX "idx_completed_endTime" ON "completedSongs"("endTime"))"),
            QStringLiteral(R"(playingSessions: CREATE TABLE "playingSessions" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "songTitle" TEXT NOT NULL, "artistName" TEXT NOT NULL, "albumName" TEXT NOT NULL, "coverImageName" TEXT NOT NULL, "startTime" DATETIME NOT NULL, "lastUpdateTime" DATETIME NOT NULL, "accumulatedDuration" INTEGER NOT NULL DEFAULT 0, "isCompleted" BOOLEAN NOT NULL DEFAULT 0))"),
        };
        // The unique constraint adds its own index on "date" (an autoindex, filtered out above).
        QCOMPARE(stored, expected);
        // Two indexes on dailyStatistics: idx_daily_date and the autoindex the UNIQUE constraint
        // creates.
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = 'dailyStatistics' AND type = 'index'")).toLongLong(), 2);
        // The journal mode is stored in the file, so any connection reports wal.
        QCOMPARE(fixture.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        // synchronous is a per-connection setting in SQLite, so it is read through the database's
        // own connection instead of a fresh one.
        const qint64 synchronous = fixture.database->read([](SQLite::Database &connection) {
            SQLite::Statement pragma(connection, "PRAGMA synchronous");
            pragma.executeStep();
            return qint64(pragma.getColumn(0).getInt64());
        });
        QCOMPARE(synchronous, 1); // NORMAL
    }

    // First open creates the folder, the file and the totals row dated at the clock's time; a
    // second open logs only the path and leaves the row's values as they were.
    void firstStartCreatesTotalsRowSecondStartKeepsIt()
    {
        StatisticsFixture fixture(startOfTest);
        // The folder does not exist yet, so opening must create it.
        QVERIFY(!QDir(QFileInfo(fixture.databasePath()).path()).exists());
        const QStringList first = fixture.linesOf([&] { fixture.open(); });
        QCOMPARE(first, QStringList({QStringLiteral("Statistics database path: ") + fixture.databasePath(),
                                     QStringLiteral("Initialized app statistics record")}));
        const std::optional<AppStatistics> created = fixture.totals();
        QVERIFY(created);
        QCOMPARE(created->firstUseDate, startOfTest);
        QCOMPARE(created->lastUpdated, startOfTest);
        QCOMPARE(created->totalDuration + created->totalPlayCount + created->totalCompletedCount, 0);

        // A hand-set total and a clock moved by 60 s make any re-initialization on the second open
        // visible, as a reset count or a later firstUseDate.
        fixture.execute(QStringLiteral("UPDATE appStatistics SET totalPlayCount = 7"));
        fixture.clock.advance(60000);
        const QStringList second = fixture.linesOf([&] { fixture.open(); });
        QCOMPARE(second, QStringList({QStringLiteral("Statistics database path: ") + fixture.databasePath()}));
        QCOMPARE(fixture.totals()->totalPlayCount, 7);
        QCOMPARE(fixture.totals()->firstUseDate, startOfTest);
    }

    // Rows present but none with id 1: the totals row is put back, or every total would be lost.
    void setupRestoresMissingTotalsRow()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        // Moving the only row to id 2 leaves the table non-empty, so set-up must look for id 1
        // specifically, not merely for any row.
        fixture.execute(QStringLiteral("UPDATE appStatistics SET id = 2"));
        fixture.clock.advance(1000);
        const QStringList lines = fixture.linesOf([&] { fixture.open(); });
        QVERIFY(lines.contains(QStringLiteral("Initialized app statistics record")));
        QVERIFY(fixture.totals());
        // The restored row is new, dated after the 1 s advance, not a copy of the moved row.
        QCOMPARE(fixture.totals()->firstUseDate, startOfTest.addSecs(1));
        // The moved row stays, so the table ends with two rows.
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM appStatistics")).toLongLong(), 2);
    }

    void sharedDatabaseLivesInTheApplicationSupportFolder()
    {
        // The default path is independent of any fixture: data home, then the Quavermill folder,
        // then statistics.sqlite.
        QCOMPARE(StatisticsDatabase::defaultFilePath(), m_env->dataHome() + QStringLiteral("/Quavermill/statistics.sqlite"));
    }

    // A schema step that fails leaves the file as it was, and the connection open.
    void failedSchemaStepChangesNothing()
    {
        StatisticsFixture fixture(startOfTest);
        // The file is made by hand with an appStatistics table whose columns differ from the
        // schema, so set-up meets a table it cannot use.
        QVERIFY(QDir().mkpath(QFileInfo(fixture.databasePath()).path()));
        {
            SQLite::Database db(fixture.databasePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("CREATE TABLE appStatistics (id INTEGER PRIMARY KEY, note TEXT NOT NULL)");
        }
        const QStringList lines = fixture.linesOf([&] { fixture.open(); });
        // Two lines: the path line, then the failure.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().startsWith(QStringLiteral("Failed to setup database: ")));
        QVERIFY(fixture.database->dbQueue());
        // Only the hand-made table remains in sqlite_master, so the tables and indexes set-up
        // created before failing were rolled back too.
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toLongLong(), 1);
    }

    void unopenableFileLeavesNoConnection()
    {
        StatisticsFixture fixture(startOfTest);
        // With a folder at the file's path, the file cannot be opened.
        QVERIFY(QDir().mkpath(fixture.databasePath())); // a folder where the file belongs
        QStringList lines = fixture.linesOf([&] { fixture.open(); });
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().startsWith(QStringLiteral("Failed to setup database: ")));
        // No queue is kept after an open failure, and reset reports that with
        // DatabaseUnavailableError instead of touching a null queue.
        QVERIFY(!fixture.database->dbQueue());
        QVERIFY_THROWS_EXCEPTION(DatabaseUnavailableError, fixture.database->resetDatabase());
    }

    void recordsRoundTrip()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        // The hand-written row takes id 1, so the records inserted next get ids 2 and 3.
        fixture.execute(QStringLiteral("INSERT INTO playingSessions (songTitle, artistName, albumName, coverImageName, startTime, lastUpdateTime) "
                                       "VALUES ('x', 'a', 'b', 'c', 'd', 'e')"));
        PlayingSession open = sessionRecord(QStringLiteral("Open"));
        PlayingSession done = sessionRecord(QStringLiteral("Done"), true);
        fixture.database->write([&](SQLite::Database &db) {
            RecordStore::insert(db, open);
            RecordStore::insert(db, done);
        });
        QVERIFY(!open.id); // the insert leaves the id to the caller
        // group_concat gives id:isCompleted pairs in one text, checking both ids and the stored
        // flag at once.
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT group_concat(id || ':' || isCompleted) FROM playingSessions WHERE id > 1")).toString(),
                 QStringLiteral("2:0,3:1"));
        // Reads run through the database's read path, after the write above has committed.
        const auto fetch = [&](qint64 id) {
            return fixture.database->read([id](SQLite::Database &db) { return RecordStore::fetchById<PlayingSession>(db, id); });
        };
        const std::optional<PlayingSession> second = fetch(2);
        const std::optional<PlayingSession> third = fetch(3);
        QVERIFY(second && third);
        QCOMPARE(third->id, std::optional<qint64>(3));
        QCOMPARE(third->songTitle, QStringLiteral("Done"));
        QCOMPARE(third->startTime, startOfTest);
        QCOMPARE(third->lastUpdateTime, startOfTest.addMSecs(1));
        QCOMPARE(third->accumulatedDuration, 42);
        QVERIFY(third->isCompleted);
        QVERIFY(!second->isCompleted);
        // The hand-written first row holds texts that are not dates.
        QVERIFY_THROWS_EXCEPTION(RecordDecodingError, fixture.database->read([](SQLite::Database &db) {
            return RecordStore::fetchById<PlayingSession>(db, 1);
        }));
    }

    // Cases 0 and 1 break a constraint and surface as SQLite exceptions; cases 2 and 3 update a
    // record that cannot be found and surface as RecordNotFoundError.
    void failedStepRollsBackTheWholeWrite_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("second totals row") << 0;
        QTest::newRow("second row for a day key") << 1;
        QTest::newRow("update of a record without id") << 2;
        QTest::newRow("update of a deleted row") << 3;
    }
    void failedStepRollsBackTheWholeWrite()
    {
        QFETCH(int, failure);
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        DailyStatistics day;
        day.date = QStringLiteral("2026-03-05");
        // Runs inside the same write as a successful session insert, after it.
        const auto failingStep = [&](SQLite::Database &db) {
            switch (failure) {
            case 0: {
                AppStatistics second;
                second.firstUseDate = second.lastUpdated = startOfTest;
                RecordStore::insert(db, second);
                break;
            }
            case 1:
                RecordStore::insert(db, day);
                break;
            case 2:
                RecordStore::update(db, sessionRecord(QStringLiteral("no id")));
                break;
            default: {
                PlayingSession gone = sessionRecord(QStringLiteral("gone"));
                gone.id = 999;
                RecordStore::update(db, gone);
            }
            }
        };
        // The day row is committed in its own earlier write, so case 1's second insert for the
        // same date collides with the UNIQUE date column.
        fixture.database->write([&](SQLite::Database &db) { RecordStore::insert(db, day); });
        bool threw = false;
        try {
            fixture.database->write([&](SQLite::Database &db) {
                RecordStore::insert(db, sessionRecord(QStringLiteral("kept only on success")));
                failingStep(db);
            });
        } catch (const SQLite::Exception &e) {
            // Set only when the exception type matches the case, so a wrong kind of failure also
            // fails the test.
            threw = failure < 2;
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("constraint failed")), e.what());
        } catch (const RecordNotFoundError &) {
            threw = failure >= 2;
        }
        QVERIFY(threw);
        // The session insert that preceded the failure was rolled back with it.
        QCOMPARE(fixture.sessions().size(), 0);
    }

    void resetEmptiesTablesAndKeepsIdSequences()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        // The log lines are captured and ignored. One is completed after 30 s; Two is saved as a
        // partial session, giving two session rows.
        fixture.linesOf([&] {
            manager.startPlayingSession(makeSong(QStringLiteral("One")));
            fixture.clock.advance(30000);
            manager.markSongAsCompleted();
            manager.startPlayingSession(makeSong(QStringLiteral("Two")));
            manager.savePartialSession();
        });
        QCOMPARE(fixture.sessions().size(), 2);
        // Reset happens 30 s + 3600 s after the start, so the new totals row is dated startOfTest
        // + 3630 s.
        fixture.clock.advance(3600 * 1000);
        fixture.database->resetDatabase();
        for (const char *table : {"dailyStatistics", "completedSongs", "playingSessions"})
            QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong(), 0);
        const std::optional<AppStatistics> totals = fixture.totals();
        QVERIFY(totals);
        QCOMPARE(totals->firstUseDate, startOfTest.addSecs(3630));
        QCOMPARE(totals->totalPlayCount + totals->totalDuration + totals->totalCompletedCount, 0);

        fixture.linesOf([&] {
            manager.startPlayingSession(makeSong(QStringLiteral("Three")));
            manager.markSongAsCompleted();
        });
        // New rows continue the ids used before the reset (session 3, completed song 2, day 2), so
        // reset does not restart the AUTOINCREMENT counters.
        QCOMPARE(fixture.sessions().first().id, std::optional<qint64>(3));
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT id FROM completedSongs")).toLongLong(), 2);
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT id FROM dailyStatistics")).toLongLong(), 2);
    }

    void failedResetChangesNothing()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        fixture.linesOf([&] {
            fixture.manager->startPlayingSession(makeSong(QStringLiteral("One")));
            fixture.manager->markSongAsCompleted();
        });
        // The trigger aborts any delete from playingSessions, making one step of the reset fail.
        fixture.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON playingSessions BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, fixture.database->resetDatabase());
        // Totals, completed songs and day rows survive, so the reset is all or nothing across its
        // tables.
        QCOMPARE(fixture.totals()->totalPlayCount, 1);
        QCOMPARE(fixture.completedSongs().size(), 1);
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM dailyStatistics")).toLongLong(), 1);
    }

    // While another connection holds the write lock for half a second, every write waits for it
    // and is stored; none fails with "database is locked".
    void writesWaitWhileAnotherConnectionHoldsTheLock_data()
    {
        // One row for each kind of write that must wait for the lock.
        QTest::addColumn<QString>("write");
        for (const char *write : {"set-up", "session start", "flush", "completion", "reset"})
            QTest::addRow("%s", write) << QString::fromLatin1(write);
    }
    void writesWaitWhileAnotherConnectionHoldsTheLock()
    {
        QFETCH(QString, write);
        StatisticsFixture fixture(startOfTest);
        StatisticsManager *manager = nullptr;
        // Preparation without the lock: flush, completion and reset need a running session, reset
        // also a completion so there is data to delete, and 10 s pass so the flush has time to
        // store. For set-up, manager and database are closed, so that open runs under the lock.
        const QStringList before = fixture.linesOf([&] {
            fixture.open();
            manager = fixture.manager.get();
            if (write == QLatin1String("flush") || write == QLatin1String("completion") || write == QLatin1String("reset"))
                manager->startPlayingSession(makeSong(QStringLiteral("Held")));
            if (write == QLatin1String("reset"))
                manager->markSongAsCompleted();
            fixture.clock.advance(10000);
            if (write == QLatin1String("set-up")) {
                fixture.manager.reset();
                fixture.database.reset();
            }
        });
        // "ailed" matches both Failed and failed.
        QVERIFY(!before.join(QLatin1Char('\n')).contains(QStringLiteral("ailed")));

        QString thrown; // the reset throws its failure to its caller
        const QStringList lines = fixture.linesOf([&] {
            // Another connection holds the write lock for 500 ms while the write below is
            // attempted.
            const WriteLockHolder lock(fixture.databasePath(), std::chrono::milliseconds(500));
            try {
                if (write == QLatin1String("set-up"))
                    fixture.open();
                else if (write == QLatin1String("session start"))
                    manager->startPlayingSession(makeSong(QStringLiteral("Held")));
                else if (write == QLatin1String("flush"))
                    manager->updatePlayingDuration();
                else if (write == QLatin1String("completion"))
                    manager->markSongAsCompleted();
                else
                    fixture.database->resetDatabase();
            } catch (const std::exception &e) {
                thrown = QString::fromUtf8(e.what());
            }
            // Settling inside the captured block also collects the log lines of work finishing
            // asynchronously.
            fixture.settle();
        });
        QCOMPARE(thrown, QString());
        QCOMPARE(lines.filter(QStringLiteral("locked")), QStringList());
        QCOMPARE(lines.filter(QStringLiteral("ailed")), QStringList());

        const std::optional<AppStatistics> totals = fixture.totals();
        QVERIFY(totals);
        if (write == QLatin1String("set-up")) {
            QVERIFY(fixture.database->dbQueue());
        } else if (write == QLatin1String("session start")) {
            QCOMPARE(fixture.sessions().size(), 1);
            QVERIFY(fixture.manager->currentSession()->id);
            QCOMPARE(totals->totalPlayCount, 1);
        } else if (write == QLatin1String("flush")) {
            // 10 seconds, from the 10000 ms clock advance before the lock.
            QCOMPARE(fixture.sessions().first().accumulatedDuration, 10);
            QCOMPARE(totals->totalDuration, 10);
        } else if (write == QLatin1String("completion")) {
            QCOMPARE(fixture.completedSongs().size(), 1);
            QVERIFY(fixture.sessions().first().isCompleted);
            QCOMPARE(totals->totalCompletedCount, 1);
        } else {
            QCOMPARE(fixture.completedSongs().size(), 0);
            QCOMPARE(fixture.sessions().size(), 0);
            QCOMPARE(totals->totalPlayCount, 0);
        }
    }

    // One worker, not the caller's thread, runs every write task in the order queued; reads run on
    // another, so that they never wait behind the writes.
    void queuedTasksRunInOrderOnOneWorker()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        DatabaseQueue &queue = *fixture.database->dbQueue();
        QList<int> order;
        std::set<std::thread::id> threads; // both touched by the worker alone until it is waited for
        for (int i = 0; i < 100; ++i) {
            // Tasks are fire-and-forget and capture the locals by reference; nothing reads them
            // until the write below returns.
            queue.enqueue([&, i] {
                order.append(i);
                threads.insert(std::this_thread::get_id());
            });
        }
        // read and write block until their closure has run and return its result.
        const std::thread::id reader = queue.read([](SQLite::Database &) { return std::this_thread::get_id(); });
        const std::thread::id writer = queue.write([](SQLite::Database &) { return std::this_thread::get_id(); });
        // The write runs on the same worker after every task queued before it, so once it returns
        // all 100 tasks have run and order is safe to read.
        QCOMPARE(order.size(), 100);
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(order.at(i), i);
        QCOMPARE(threads.size(), size_t(1));
        QVERIFY(*threads.begin() != std::this_thread::get_id());
        QVERIFY(writer == *threads.begin());
        QVERIFY(reader != writer);
        QVERIFY(reader != std::this_thread::get_id());
    }

    // Closing the database finishes what was queued, also behind another connection's lock.
    void closingFinishesTheQueuedWrites()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        // Without the manager, only the task queued below writes.
        fixture.manager.reset();
        DatabaseQueue &queue = *fixture.database->dbQueue();
        {
            const WriteLockHolder lock(fixture.databasePath(), std::chrono::milliseconds(300));
            // The queued task itself makes a blocking write, which must wait for the held lock.
            queue.enqueue([&queue] {
                queue.write([](SQLite::Database &db) { RecordStore::insert(db, sessionRecord(QStringLiteral("queued"))); });
            });
            // Closing happens while the lock is still held, so it must wait for the queued task,
            // and that task for the lock.
            fixture.database.reset();
        }
        // The write reached the file once the lock was released.
        QCOMPARE(fixture.sessions().size(), 1);
    }

    // The first value comes through the event loop too: starting never waits for the database.
    void observationDeliversFirstValueThroughTheEventLoop()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        ObservedValues observed;
        DatabaseObservation handle = observed.start(*fixture.database->dbQueue(), "SELECT totalPlayCount FROM appStatistics");
        // The handle is active as soon as start returns, before any value arrives.
        QVERIFY(handle.isActive());
        fixture.settle();
        // Only after settling is the single first value, 0, delivered.
        QCOMPARE(observed.values, QList<qint64>({0}));
    }

    void observationFiresOncePerCommitThatTouchesItsTables()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        DatabaseQueue &queue = *fixture.database->dbQueue();
        ObservedValues sessions;
        DatabaseObservation handle = sessions.start(queue, "SELECT COUNT(*) FROM playingSessions");
        // Delivers the initial 0 before any write.
        fixture.settle();
        const auto insertSession = [](SQLite::Database &db) { RecordStore::insert(db, sessionRecord(QStringLiteral("s"))); };

        // Commit 1 adds one session row.
        queue.write(insertSession);
        queue.write([&](SQLite::Database &db) { insertSession(db); insertSession(db); }); // one commit
        queue.write([](SQLite::Database &db) { db.exec("UPDATE appStatistics SET totalPlayCount = 5"); }); // another table
        try {
            // The closure's exception reaches the caller; the write is rolled back, so it is not a
            // commit and notifies nothing.
            queue.write([&](SQLite::Database &db) { insertSession(db); throw std::runtime_error("rolled back"); });
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(sessions.values, QList<qint64>({0})); // later values arrive on the event loop
        fixture.settle();
        // Two commits touched the table: two more values. Each is read after its commit on the
        // read connection, so it may already show a later commit.
        QCOMPARE(sessions.values.size(), 3);
        QCOMPARE(sessions.values.first(), 0);
        // 1 if read before the second commit, 3 if read after it.
        QVERIFY(sessions.values.at(1) == 1 || sessions.values.at(1) == 3);
        QCOMPARE(sessions.values.last(), 3);
        QVERIFY(sessions.errors.isEmpty());
    }

    // The deleted table must be recognised whether or not the statement has a WHERE clause and
    // whether or not its name is quoted.
    void deleteNotifiesWithOrWithoutWhere_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("truncation") << "DELETE FROM playingSessions";
        QTest::newRow("with where") << "DELETE FROM playingSessions WHERE id > 0";
        QTest::newRow("quoted name") << "DELETE FROM \"playingSessions\"";
    }
    void deleteNotifiesWithOrWithoutWhere()
    {
        QFETCH(QString, statement);
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        DatabaseQueue &queue = *fixture.database->dbQueue();
        // One row exists before observing, so the first value is 1.
        queue.write([](SQLite::Database &db) { RecordStore::insert(db, sessionRecord(QStringLiteral("s"))); });
        ObservedValues sessions;
        DatabaseObservation handle = sessions.start(queue, "SELECT COUNT(*) FROM playingSessions");
        queue.waitForReads(); // the first value is read before the deletion
        queue.write([&](SQLite::Database &db) { db.exec(statement.toStdString()); });
        fixture.settle();
        // One value from before the deletion and one after, whatever form the statement took.
        QCOMPARE(sessions.values, QList<qint64>({1, 0}));
    }

    void cancelledObservationDeliversNothingMore()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        DatabaseQueue &queue = *fixture.database->dbQueue();
        ObservedValues totals;
        DatabaseObservation handle = totals.start(queue, "SELECT totalPlayCount FROM appStatistics");
        fixture.settle();
        queue.write([](SQLite::Database &db) { db.exec("UPDATE appStatistics SET totalPlayCount = 5"); });
        queue.waitForReads();
        // cancel returns while a value is still on its way.
        handle.cancel(); // the value of that commit is already queued
        queue.write([](SQLite::Database &db) { db.exec("UPDATE appStatistics SET totalPlayCount = 6"); });
        fixture.settle();
        // Only the initial 0: the queued value of the update to 5 is dropped, and the update to 6
        // produces none.
        QCOMPARE(totals.values, QList<qint64>({0}));
        // The handle reports itself inactive after cancel.
        QVERIFY(!handle.isActive());
    }

    void resetNotifiesEveryObservedTable()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        DatabaseQueue &queue = *fixture.database->dbQueue();
        ObservedValues totals, days, completed;
        // Handles are kept in named locals, so all three observations stay active until the end.
        DatabaseObservation a = totals.start(queue, "SELECT totalPlayCount FROM appStatistics");
        DatabaseObservation b = days.start(queue, "SELECT COUNT(*) FROM dailyStatistics");
        DatabaseObservation c = completed.start(queue, "SELECT COUNT(*) FROM completedSongs");
        fixture.settle();
        // Reset counts as one write touching all three tables.
        fixture.database->resetDatabase();
        fixture.settle();
        // Each table counts as touched even when it had no row to delete.
        QCOMPARE(totals.values, QList<qint64>({0, 0}));
        QCOMPARE(days.values, QList<qint64>({0, 0}));
        QCOMPARE(completed.values, QList<qint64>({0, 0}));
    }

    // Preparing SQL that names a missing table throws inside the run, which goes to the error
    // callback instead of the value callback.
    void failingObservationRunReportsItsError()
    {
        StatisticsFixture fixture(startOfTest);
        fixture.open();
        ObservedValues broken;
        DatabaseObservation handle = broken.start(*fixture.database->dbQueue(), "SELECT COUNT(*) FROM noSuchTable");
        fixture.settle();
        QVERIFY(broken.values.isEmpty());
        // Exactly one error, from the first run; with no later commits there is no other run.
        QCOMPARE(broken.errors.size(), 1);
        QVERIFY(broken.errors.first().contains(QStringLiteral("noSuchTable")));
    }

private:
    // Created in initTestCase and kept for every test.
    std::unique_ptr<TestEnvironment> m_env;
};

// A main without a GUI application; tests still get the event loop that settle and observation
// deliveries use.
QTEST_GUILESS_MAIN(StatisticsStorageTest)
#include "tst_statistics_storage.moc"
