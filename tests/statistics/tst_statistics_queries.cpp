// The statistics screen's queries and the sample figures.
#include "CoreTestSupport.h"
#include "LocalCalendar.h"
#include "StatisticsTestSupport.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

namespace {

// In summer Berlin is at UTC+2, so a local day starts at 22:00 UTC the day before, as the logged
// query range in emptyDatabase shows.
const QTimeZone berlin("Europe/Berlin");

// Plays a song through the manager so that it completes at `end` after `listened` seconds.
void completeSong(StatisticsFixture &fixture, const QString &title, const QString &artist, const QDateTime &end, qint64 listened)
{
    // Starting listened seconds before end and advancing the clock by as much makes the completion
    // fall exactly at end; linesOf settles the queued writes.
    fixture.clock.setWallTime(end.addSecs(-listened));
    fixture.linesOf([&] {
        fixture.manager->startPlayingSession(makeSong(title, artist));
        fixture.clock.advance(listened * 1000);
        fixture.manager->markSongAsCompleted();
    });
}

// A session that starts at `start` and is closed unfinished after `listened` seconds.
void playPartly(StatisticsFixture &fixture, const QString &title, const QDateTime &start, qint64 listened)
{
    // The session begins at start and is saved unfinished after listened seconds of clock time.
    fixture.clock.setWallTime(start);
    fixture.linesOf([&] {
        fixture.manager->startPlayingSession(makeSong(title));
        fixture.clock.advance(listened * 1000);
        fixture.manager->savePartialSession();
    });
}

// Formats each item as title/artist:count:seconds, for example Often/A:3:300.
QStringList titlesAndCounts(const QList<SongRankingItem> &items)
{
    QStringList result;
    for (const SongRankingItem &item : items)
        result << item.songTitle + QLatin1Char('/') + item.artistName + QLatin1Char(':') + QString::number(item.playCount)
                      + QLatin1Char(':') + QString::number(item.totalDuration);
    return result;
}

QList<qint64> counts(const QList<SongRankingItem> &items)
{
    QList<qint64> result;
    for (const SongRankingItem &item : items)
        result << item.playCount;
    return result;
}

} // namespace

class StatisticsQueriesTest : public QObject
{
    Q_OBJECT

private slots:
    // The environment is made once for all tests; coverNamesFromTheCoverFolder uses its documents
    // folder.
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

    void emptyDatabase()
    {
        StatisticsFixture fixture(localTime(berlin, 2026, 6, 10, 12, 0), berlin);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        const std::optional<AppStatistics> totals = manager.getAppStatistics();
        QVERIFY(totals);
        // Even with nothing recorded, getAppStatistics answers totals, all of them 0.
        QCOMPARE(totals->totalDuration + totals->totalPlayCount + totals->totalCompletedCount, 0);
        QVERIFY(!manager.getDailyStatistics(fixture.clock.now()));
        QVERIFY(manager.getTopSongs(10).isEmpty());
        QVERIFY(manager.getTopPlayedSongsForDate(fixture.clock.now(), 10).isEmpty());
        std::optional<DayTopSong> top;
        // A miss is logged with the day's bounds in UTC, followed by a no-record line.
        const QStringList lines = ConsoleCapture::linesOf([&] { top = manager.getMostPlayedSongForDate(fixture.clock.now()); });
        QVERIFY(!top);
        QCOMPARE(lines, QStringList({QStringLiteral("[Statistics] getMostPlayedSongForDate query: date=2026-06-10, "
                                                    "start=2026-06-09 22:00:00 +0000, end=2026-06-10 22:00:00 +0000"),
                                     QStringLiteral("[Statistics] No record found for date: 2026-06-10")}));
    }

    // The day's winner is the title with the most listened seconds, not the most completions.
    void dayTopSongBySummedSeconds()
    {
        StatisticsFixture fixture(localTime(berlin, 2026, 6, 10, 8, 0), berlin);
        fixture.open();
        // Often sums 3 × 100 = 300 s against Long's single 400 s, so Long must win with a play
        // count of 1.
        for (int hour : {9, 10, 11})
            completeSong(fixture, QStringLiteral("Often"), QStringLiteral("A"), localTime(berlin, 2026, 6, 10, hour), 100);
        completeSong(fixture, QStringLiteral("Long"), QStringLiteral("B"), localTime(berlin, 2026, 6, 10, 12), 400);
        // One title by two artists is one group of the day.
        completeSong(fixture, QStringLiteral("Twin"), QStringLiteral("C"), localTime(berlin, 2026, 6, 11, 9), 50);
        completeSong(fixture, QStringLiteral("Twin"), QStringLiteral("D"), localTime(berlin, 2026, 6, 11, 10), 60);

        std::optional<DayTopSong> top;
        // 23:00 local time still lies in the same day as the plays above.
        const QStringList lines = ConsoleCapture::linesOf([&] { top = fixture.manager->getMostPlayedSongForDate(localTime(berlin, 2026, 6, 10, 23)); });
        QVERIFY(top);
        QCOMPARE(top->songTitle, QStringLiteral("Long"));
        QCOMPARE(top->playCount, 1);
        QCOMPARE(lines.last(), QStringLiteral("[Statistics] Found record: song=Long, cover=default_album, count=1, duration=400"));
        // Local midnight opens the next day, whose Twin plays by C (50 s) and D (60 s) count as
        // one title with a play count of 2.
        const std::optional<DayTopSong> twin = fixture.manager->getMostPlayedSongForDate(localTime(berlin, 2026, 6, 11, 0));
        QCOMPARE(twin->songTitle, QStringLiteral("Twin"));
        QCOMPARE(twin->playCount, 2);
    }

    // Here Twin by C and Twin by D stay separate groups; limit 2 keeps the first two rows and
    // limit 0 keeps none.
    void topSongsGroupByTitleAndArtist_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = {QStringLiteral("Often/A:3:300"), QStringLiteral("Twin/C:2:100"),
                                 QStringLiteral("Twin/D:1:50")};
        QTest::newRow("all groups") << 10 << all;
        QTest::newRow("limit below the groups") << 2 << all.mid(0, 2);
        QTest::newRow("limit 0") << 0 << QStringList();
    }
    void topSongsGroupByTitleAndArtist()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        StatisticsFixture fixture(localTime(berlin, 2026, 6, 10, 8, 0), berlin);
        fixture.open();
        const QDateTime day = localTime(berlin, 2026, 6, 10, 9);
        // Often is completed at 09:00, 10:00 and 11:00, 100 s each, and Twin on the three
        // following days, 50 s each.
        for (int i = 0; i < 3; ++i)
            completeSong(fixture, QStringLiteral("Often"), QStringLiteral("A"), day.addSecs(3600 * i), 100);
        completeSong(fixture, QStringLiteral("Twin"), QStringLiteral("C"), day.addDays(1), 50);
        completeSong(fixture, QStringLiteral("Twin"), QStringLiteral("C"), day.addDays(2), 50);
        completeSong(fixture, QStringLiteral("Twin"), QStringLiteral("D"), day.addDays(3), 50);
        const QList<SongRankingItem> first = fixture.manager->getTopSongs(limit);
        QCOMPARE(titlesAndCounts(first), expected);
        // Every load draws new ids.
        const QList<SongRankingItem> second = fixture.manager->getTopSongs(limit);
        for (int i = 0; i < first.size(); ++i)
            QVERIFY(first[i].id != second[i].id);
    }

    // A completion at the day's first instant belongs to it; one at the next day's first instant
    // does not. The days the clocks change last 23 and 25 hours.
    void dayRangeBoundaries_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<qint64>("hours");
        QTest::newRow("ordinary day") << QDate(2026, 6, 10) << qint64(24);
        QTest::newRow("clocks go forward") << QDate(2026, 3, 29) << qint64(23);
        QTest::newRow("clocks go back") << QDate(2026, 10, 25) << qint64(25);
    }
    void dayRangeBoundaries()
    {
        QFETCH(QDate, day);
        QFETCH(qint64, hours);
        // Taken from local noon, the range spans the whole local day: 23 h on the spring change
        // and 25 h on the autumn one.
        const LocalCalendar::DayRange range = LocalCalendar::dayRange(day.startOfDay(berlin).addSecs(3600 * 12), berlin);
        QCOMPARE(range.start.secsTo(range.end), hours * 3600);

        // The clock starts a day early so that sessions can begin before the day: AtStart starts
        // 10 s before range.start and completes on it.
        StatisticsFixture fixture(range.start.addDays(-1), berlin);
        fixture.open();
        completeSong(fixture, QStringLiteral("AtStart"), QStringLiteral("A"), range.start, 10);
        completeSong(fixture, QStringLiteral("LateEvening"), QStringLiteral("A"), range.end.addSecs(-1), 5);
        // AtEnd starts 500 s before the day ends and completes at range.end, the next day's first
        // instant.
        completeSong(fixture, QStringLiteral("AtEnd"), QStringLiteral("A"), range.end, 500);
        playPartly(fixture, QStringLiteral("Played"), range.end.addSecs(-60), 1800); // runs into the next day

        StatisticsManager &manager = *fixture.manager;
        // Two hours in, the day's winner is AtStart, whose completion falls at the day's first
        // instant; at range.end it is AtEnd, whose completion counts for the next day.
        QCOMPARE(manager.getMostPlayedSongForDate(range.start.addSecs(7200))->songTitle, QStringLiteral("AtStart"));
        QCOMPARE(manager.getMostPlayedSongForDate(range.end)->songTitle, QStringLiteral("AtEnd"));
        const QList<SongRankingItem> played = manager.getTopPlayedSongsForDate(range.start, 10);
        // Sessions count wholly for the day they started: AtStart's began the day before, AtEnd's
        // and Played's on this day, whatever ran past its end.
        QCOMPARE(titlesAndCounts(played), QStringList({QStringLiteral("Played/Artist:1:1800"),
                                                       QStringLiteral("AtEnd/A:1:500"),
                                                       QStringLiteral("LateEvening/A:1:5")}));
        // No session began on the next day, so its played list is empty, even though AtEnd
        // completed and Played ran into it.
        QVERIFY(manager.getTopPlayedSongsForDate(range.end, 10).isEmpty());
    }

    // Short's two sessions sum 30 + 40 = 70 s over two plays, Long's single 300 s ranks first, and
    // the session on the next day is left out.
    void playedSongsOfADayGroupAndOrderBySeconds()
    {
        StatisticsFixture fixture(localTime(berlin, 2026, 6, 10, 8, 0), berlin);
        fixture.open();
        playPartly(fixture, QStringLiteral("Short"), localTime(berlin, 2026, 6, 10, 9), 30);
        playPartly(fixture, QStringLiteral("Short"), localTime(berlin, 2026, 6, 10, 10), 40);
        playPartly(fixture, QStringLiteral("Long"), localTime(berlin, 2026, 6, 10, 11), 300);
        playPartly(fixture, QStringLiteral("Other day"), localTime(berlin, 2026, 6, 11, 11), 900);
        std::optional<QList<SongRankingItem>> played;
        const QStringList lines = ConsoleCapture::linesOf([&] { played = fixture.manager->getTopPlayedSongsForDate(localTime(berlin, 2026, 6, 10, 20), 10); });
        QCOMPARE(titlesAndCounts(*played),
                 QStringList({QStringLiteral("Long/Artist:1:300"), QStringLiteral("Short/Artist:2:70")}));
        QCOMPARE(lines,
                 QStringList({QStringLiteral("[Statistics] getTopPlayedSongsForDate called for date: 2026-06-10"),
                              QStringLiteral("[Statistics] Found 2 played songs for date")}));
        // A limit of 1 cuts the list to one item.
        QCOMPARE(fixture.manager->getTopPlayedSongsForDate(localTime(berlin, 2026, 6, 10, 20), 1).size(), 1);
    }

    void coverNamesFromTheCoverFolder()
    {
        StatisticsFixture fixture(localTime(berlin, 2026, 6, 10, 8, 0), berlin);
        fixture.open();
        const QString covers = m_env->documentsFolder() + QStringLiteral("/MusicCovers");
        // With the cover folder gone, drawing a cover falls back to default_album and prints one
        // failure line.
        QDir(covers).removeRecursively();
        StatisticsManager &manager = *fixture.manager;
        QString drawn;
        const QStringList lines = ConsoleCapture::linesOf([&] { drawn = manager.randomCoverName(); });
        QCOMPARE(drawn, QStringLiteral("default_album"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("Failed to load cached covers: ")));

        QVERIFY(QDir().mkpath(covers));
        // Of these files, only a.JPG, b.png and d.jpeg are expected as covers: the .gif and the
        // dotfile are left out, and an upper-case extension still counts.
        for (const char *name : {"a.JPG", "b.png", "c.gif", "d.jpeg", ".DS_Store"}) {
            QFile file(covers + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        manager.loadCachedCovers();
        QStringList names = manager.cachedCoverNames();
        QCOMPARE(QSet<QString>(names.begin(), names.end()),
                 QSet<QString>({QStringLiteral("a.JPG"), QStringLiteral("b.png"), QStringLiteral("d.jpeg")}));
        QVERIFY(names.contains(manager.randomCoverName()));
        // Once filled, the list stays as it was read.
        QFile::remove(covers + QStringLiteral("/a.JPG"));
        manager.randomCoverName();
        QCOMPARE(manager.cachedCoverNames().size(), 3);
    }

    void sampleFiguresReplaceTheDatabase()
    {
        StatisticsFixture fixture(localTime(berlin, 2026, 6, 10, 8, 0), berlin);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        // From here on, the manager answers with sample figures instead of the database's rows.
        manager.setUseMockData(true);
        QStringList lines = ConsoleCapture::linesOf([&] {
            const std::optional<AppStatistics> totals = manager.getAppStatistics();
            QCOMPARE(totals->totalDuration, 432000);
            QCOMPARE(totals->totalPlayCount, 1234);
            QCOMPARE(totals->totalCompletedCount, 856);
            QCOMPARE(totals->firstUseDate, localTime(berlin, 2026, 3, 12, 8, 0)); // 90 calendar days, across the clock change
            QCOMPARE(totals->lastUpdated, fixture.clock.now());
            // A date outside summer time still gets its sample day: 7200 s, 15 plays and 12
            // completions.
            const std::optional<DailyStatistics> day = manager.getDailyStatistics(localTime(berlin, 2026, 1, 2, 0, 30));
            QCOMPARE(day->date, QStringLiteral("2026-01-02"));
            QCOMPARE(QList<qint64>({day->duration, day->playCount, day->completedCount}), QList<qint64>({7200, 15, 12}));
        });
        // Cover loading may print its failure when no cover folder exists; nothing else may be
        // printed.
        QVERIFY(lines.isEmpty() || lines.first().startsWith(QStringLiteral("Failed to load cached covers")));

        // The top three counts are 45, 38 and 35; the third's 8400 s is 35 × 240, the rule checked
        // below for every item.
        QCOMPARE(counts(manager.getTopSongs(3)), QList<qint64>({45, 38, 35}));
        QCOMPARE(manager.getTopSongs(3).at(2).totalDuration, 8400);
        QVERIFY(manager.getTopSongs(0).isEmpty());
        // Asking for 20 gives only 10 items, with ten distinct titles all by one artist.
        const QList<SongRankingItem> ten = manager.getTopSongs(20);
        QCOMPARE(ten.size(), 10);
        QSet<QString> titles;
        for (const SongRankingItem &item : ten) {
            titles.insert(item.songTitle);
            QCOMPARE(item.artistName, ten.first().artistName);
            QCOMPARE(item.totalDuration, item.playCount * 240);
        }
        QCOMPARE(titles.size(), 10);
        QCOMPARE(ten[3].albumName, ten[3].songTitle);
        QCOMPARE(ten[5].albumName, ten[8].albumName);
        // Sample figures write nothing, so the file holds no sessions.
        QCOMPARE(fixture.sessions().size(), 0);
    }

    // The day's sample ranking is the table rotated by the date's index.
    void sampleDayRankingRotatesByDate()
    {
        StatisticsFixture fixture(localTime(berlin, 2026, 6, 10, 8, 0), berlin);
        fixture.open();
        StatisticsManager &manager = *fixture.manager;
        manager.setUseMockData(true);
        const QList<SongRankingItem> table = manager.getTopSongs(10);
        QDateTime date = fixture.clock.now();
        QList<SongRankingItem> rotated;
        // Steps of 3671 s, just over an hour, move through the dates (about 21 days over 500
        // steps) until the day's list begins with the table's fourth title.
        for (int i = 0; i < 500; ++i, date = date.addSecs(3671)) {
            rotated = manager.getTopPlayedSongsForDate(date, 10);
            if (rotated.first().songTitle == table[3].songTitle)
                break;
        }
        QCOMPARE(rotated.first().songTitle, table[3].songTitle);
        // The counts equal 5, 4, 3, 3, 2, 2, 2, 1, 1, 1 rotated left by three, in step with the
        // titles.
        QCOMPARE(counts(rotated), QList<qint64>({3, 2, 2, 2, 1, 1, 1, 5, 4, 3}));
        QCOMPARE(manager.getTopPlayedSongsForDate(date, 10).first().songTitle, table[3].songTitle); // stable per date

        // The day's winner is the same on each call for a date, is played 3 to 8 times, and is one
        // of the table's first five titles.
        const DayTopSong top = *manager.getMostPlayedSongForDate(date);
        QCOMPARE(top.songTitle, manager.getMostPlayedSongForDate(date)->songTitle);
        QVERIFY(top.playCount >= 3 && top.playCount <= 8);
        QSet<QString> firstFive;
        for (int i = 0; i < 5; ++i)
            firstFive.insert(table[i].songTitle);
        QVERIFY(firstFive.contains(top.songTitle));
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(StatisticsQueriesTest)
#include "tst_statistics_queries.moc"
