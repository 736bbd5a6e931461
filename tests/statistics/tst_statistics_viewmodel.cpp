// The statistics screen's model: observations, the month calendar, the daily records and the
// duration texts.
#include "CoreTestSupport.h"
#include "LocalCalendar.h"
#include "LocalizationManager.h"
#include "StatisticsDateText.h"
#include "StatisticsTestSupport.h"
#include "StatisticsViewModel.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

namespace {

const QTimeZone shanghai("Asia/Shanghai");
const QTimeZone berlin("Europe/Berlin");

// Observed and requested values reach the model through the event loop once the writes and reads
// queued so far have run.
void deliverQueued(StatisticsFixture &fixture) { fixture.settle(); }

// Builds the model inside linesOf so the log lines of its start are captured and dropped, then
// delivers the queued values so that the first figures are already in place when the model is
// returned.
std::unique_ptr<StatisticsViewModel> makeModel(StatisticsFixture &fixture, Qt::DayOfWeek firstDay = Qt::Monday)
{
    std::unique_ptr<StatisticsViewModel> model;
    fixture.linesOf([&] {
        model = std::make_unique<StatisticsViewModel>(*fixture.manager, firstDay);
        deliverQueued(fixture);
    });
    return model;
}

} // namespace

class StatisticsViewModelTest : public QObject
{
    Q_OBJECT

private slots:
    // One environment serves every test in this class. English is chosen so that the unit texts
    // and the "Today"/"Yesterday" words resolve to known strings.
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        LocalizationManager::shared().setLanguage(QStringLiteral("en"));
    }

    // A negative hours value means the expected text has no hours part. Seconds below a full
    // minute are dropped: 59 gives 0 minutes, and 3599 gives 59 minutes. Hours are not folded into
    // days: 90060 = 25 × 3600 + 60 gives 25 hours and 1 minute.
    void formatDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("hours"); // -1: minutes only
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("zero") << qint64(0) << qint64(-1) << qint64(0);
        QTest::newRow("under a minute") << qint64(59) << qint64(-1) << qint64(0);
        QTest::newRow("just under an hour") << qint64(3599) << qint64(-1) << qint64(59);
        QTest::newRow("one hour") << qint64(3600) << qint64(1) << qint64(0);
        QTest::newRow("hour and minute") << qint64(3661) << qint64(1) << qint64(1);
        QTest::newRow("hours never become days") << qint64(90060) << qint64(25) << qint64(1);
    }
    // The expected text joins the localized unit strings in the same order as the model. The last
    // check makes sure the lookups answered real texts and did not give back their keys.
    void formatDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, hours);
        QFETCH(qint64, minutes);
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        const auto model = makeModel(fixture);
        const LocalizationManager &texts = LocalizationManager::shared();
        QString expected = hours < 0 ? QString() : QString::number(hours) + texts.localizedString(QStringLiteral("Statistics.hours"));
        expected += QString::number(minutes) + texts.localizedString(QStringLiteral("Statistics.minutes"));
        QCOMPARE(model->formatDuration(seconds), expected);
        QVERIFY(!expected.contains(QStringLiteral("Statistics.")));
    }

    // One month starting on each weekday, with Monday and with Sunday as the first day of the week.
    void calendarGridStartsOnTheFirstWeekday_data()
    {
        // Each row pairs a month with a first weekday and the number of days the grid shows before
        // that month's 1st.
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<int>("leadIn");
        const QList<QDate> months = {QDate(2026, 6, 1), QDate(2026, 9, 1), QDate(2026, 4, 1), QDate(2026, 1, 1),
                                     QDate(2026, 5, 1), QDate(2026, 8, 1), QDate(2026, 2, 1)}; // Monday .. Sunday
        for (const QDate &month : months) {
            // The row name is made from the month's short name and its first weekday. It is turned
            // into Latin-1 bytes because newRow takes a C string.
            const QByteArray name = month.toString(QStringLiteral("MMM (ddd)")).toLatin1();
            // Qt numbers the weekdays from Monday = 1 to Sunday = 7. With Monday first, the
            // lead-in is dayOfWeek - 1. With Sunday first it is dayOfWeek % 7. For example, 1
            // September 2026 is a Tuesday, so the lead-in is 1 with Monday first and 2 with Sunday
            // first.
            QTest::newRow((name + " monday first").constData()) << month << int(Qt::Monday) << month.dayOfWeek() - 1;
            QTest::newRow((name + " sunday first").constData()) << month << int(Qt::Sunday) << month.dayOfWeek() % 7;
        }
    }
    void calendarGridStartsOnTheFirstWeekday()
    {
        QFETCH(QDate, month);
        QFETCH(int, firstDay);
        QFETCH(int, leadIn);
        // The clock is set to noon on the 15th, so the model opens on the month being tested.
        StatisticsFixture fixture(localTime(berlin, month.year(), month.month(), 15, 12), berlin);
        fixture.open();
        const auto model = makeModel(fixture, Qt::DayOfWeek(firstDay));
        const QList<DayItem> &cells = model->calendarDays();
        // Forty-two cells hold six full weeks, which is enough for any month and lead-in.
        QCOMPARE(cells.size(), 42);
        QCOMPARE(cells.first().date, month.addDays(-leadIn).startOfDay(berlin));
        // Qt::Sunday is 7, the same as QDate::dayOfWeek for a Sunday, so the int column compares
        // directly.
        QCOMPARE(cells.first().date.toTimeZone(berlin).date().dayOfWeek(), firstDay);
        QCOMPARE(cells.at(leadIn).date.toTimeZone(berlin).date(), month);
        // Each cell must be the next local date's start of day, not the previous cell plus 24
        // hours. This check holds whatever the length of the day.
        for (int i = 1; i < cells.size(); ++i)
            QCOMPARE(cells.at(i).date, cells.at(i - 1).date.toTimeZone(berlin).date().addDays(1).startOfDay(berlin));
    }

    // Three sessions of the same song are recorded on 5 March and each one is completed. Exactly
    // one cell must then carry that song, its cover and a play count of 3. Every other cell must
    // show neither a song nor a cover.
    void calendarCellsShowEachDaysTopSong()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        fixture.linesOf([&] {
            for (int i = 0; i < 3; ++i) {
                fixture.manager->startPlayingSession(makeSong(QStringLiteral("Thrice"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A_B.jpg")));
                fixture.clock.advance(20000);
                fixture.manager->markSongAsCompleted();
            }
        });
        const auto model = makeModel(fixture);
        int withSong = 0;
        for (const DayItem &cell : model->calendarDays()) {
            if (!cell.topSong) {
                QVERIFY(!cell.coverImageName);
                QCOMPARE(cell.playCount, 0);
                continue;
            }
            ++withSong;
            QCOMPARE(cell.date, QDate(2026, 3, 5).startOfDay(shanghai));
            QCOMPARE(*cell.topSong, QStringLiteral("Thrice"));
            QCOMPARE(*cell.coverImageName, QStringLiteral("A_B.jpg"));
            QCOMPARE(cell.playCount, 3);
        }
        QCOMPARE(withSong, 1);
    }

    // The day of the month is clamped to the length of the target month, and the year rolls over
    // at both ends. For example, 31 March back one month gives 28 February 2026, and 30 January
    // 2028 forward gives 29 February in that leap year.
    void monthNavigation_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("back from january") << localTime(berlin, 2026, 1, 10, 9) << -1 << QDate(2025, 12, 10);
        QTest::newRow("back from the 31st of march") << localTime(berlin, 2026, 3, 31, 9) << -1 << QDate(2026, 2, 28);
        QTest::newRow("forward from december") << localTime(berlin, 2026, 12, 31, 9) << 1 << QDate(2027, 1, 31);
        QTest::newRow("forward into a leap february") << localTime(berlin, 2028, 1, 30, 9) << 1 << QDate(2028, 2, 29);
    }
    // The selected month keeps the opening time of day (9:00). The step emits calendarDaysChanged
    // twice: once when the grid is rebuilt, and once when the day songs arrive.
    void monthNavigation()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, months);
        QFETCH(QDate, expected);
        StatisticsFixture fixture(start, berlin);
        fixture.open();
        const auto model = makeModel(fixture);
        QSignalSpy calendar(model.get(), &StatisticsViewModel::calendarDaysChanged);
        // The step runs inside linesOf, so its log output stays out of the test output.
        fixture.linesOf([&] { months < 0 ? model->previousMonth() : model->nextMonth(); });
        QCOMPARE(model->selectedMonth().toTimeZone(berlin).date(), expected);
        QCOMPARE(model->selectedMonth().toTimeZone(berlin).time(), QTime(9, 0));
        QCOMPARE(calendar.count(), 2); // the new month's days at once, their songs once read
        // A reload keeps the month the user moved to.
        fixture.linesOf([&] { model->loadData(); });
        // Cell 20 always falls inside the shown month. The lead-in is 0 to 6 days, so cell 20 is
        // day 21 minus the lead-in, which is the 15th to the 21st.
        const QDate middle = model->calendarDays().at(20).date.toTimeZone(berlin).date();
        QCOMPARE(middle.month(), expected.month());
    }

    // Opened at a time of day that the clocks skip one month away: the calendar still moves there.
    void monthStepsIntoTheMonthOfAClockJump_data()
    {
        // Each forward clock jump gives a zone, the day of the jump, a wall time that the jump
        // skips, and the time the model is expected to land on.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("skipped");
        QTest::addColumn<QTime>("landed");
        QTest::addColumn<int>("months");
        // The "back" row opens a month after the jump day and steps back into it.
        for (const ClockJump &jump : forwardClockJumps()) {
            QTest::addRow("%s, back", jump.zone.constData()) << jump.zone << jump.day << jump.skipped << jump.landed << -1;
            // Forward only where the month before has the same day.
            if (jump.day.addMonths(-1).addMonths(1) == jump.day)
                QTest::addRow("%s, forward", jump.zone.constData()) << jump.zone << jump.day << jump.skipped << jump.landed << 1;
        }
    }
    // The model is opened in the month next to the jump, at a wall time that does not exist on the
    // jump day. One month step must land on that day at `landed`. Stepping the other way must
    // return to the opened date.
    void monthStepsIntoTheMonthOfAClockJump()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, skipped);
        QFETCH(QTime, landed);
        QFETCH(int, months);
        const QTimeZone local(zone);
        const QDate opened = day.addMonths(-months);
        // This confirms that the skipped time really is invalid on the jump day.
        QVERIFY(!QDateTime(day, skipped, local).isValid());
        StatisticsFixture fixture(QDateTime(opened, skipped, local), local);
        // The same wall time is valid on the opened day, so the model starts from a real instant.
        QVERIFY(fixture.clock.now().isValid());
        fixture.open();
        const auto model = makeModel(fixture);
        QSignalSpy month(model.get(), &StatisticsViewModel::selectedMonthChanged);
        QSignalSpy calendar(model.get(), &StatisticsViewModel::calendarDaysChanged);

        fixture.linesOf([&] { model->changeMonth(months); });
        QCOMPARE(month.count(), 1);
        QCOMPARE(calendar.count(), 2); // the new month's days at once, their songs once read
        QCOMPARE(model->selectedMonth().toTimeZone(local).date(), day);
        QCOMPARE(model->selectedMonth().toTimeZone(local).time(), landed);
        const QList<DayItem> &cells = model->calendarDays();
        QCOMPARE(cells.size(), 42);
        const auto jumpCell = std::find_if(cells.begin(), cells.end(),
                                           [&](const DayItem &cell) { return cell.date.toTimeZone(local).date() == day; });
        QVERIFY(jumpCell != cells.end());
        // The cell of the jump day still begins at that day's own start of day.
        QCOMPARE(jumpCell->date, day.startOfDay(local));

        fixture.linesOf([&] { model->changeMonth(-months); });
        QCOMPARE(model->selectedMonth().toTimeZone(local).date(), opened);
    }

    // Seven days back from a time of day that the clocks skipped on one of them: every day is
    // listed with its songs, and the day of the jump is still yesterday the day after.
    void lastSevenDaysAcrossAClockJump_data()
    {
        // Each row opens the model some days after a forward clock jump, at the wall time that was
        // skipped on the jump day.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("skipped");
        QTest::addColumn<int>("daysAfter");
        for (const ClockJump &jump : forwardClockJumps()) {
            // Both 1 and 4 days after keep the jump day within the seven listed days. Only the
            // 1-day case is expected to carry the "Yesterday" mark.
            for (int daysAfter : {1, 4})
                QTest::addRow("%s, %d days after", jump.zone.constData(), daysAfter) << jump.zone << jump.day << jump.skipped << daysAfter;
        }
    }
    void lastSevenDaysAcrossAClockJump()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, skipped);
        QFETCH(int, daysAfter);
        const QTimeZone local(zone);
        // A 30-second partial session is saved at noon on the jump day, and then the clock moves
        // on to the later day.
        StatisticsFixture fixture(QDateTime(day, QTime(12, 0), local), local);
        fixture.open();
        fixture.linesOf([&] {
            fixture.manager->startPlayingSession(makeSong(QStringLiteral("Heard on the day of the jump")));
            fixture.clock.advance(30000);
            fixture.manager->savePartialSession();
        });
        // The skipped time is valid on the later day, so the wall clock can be set there.
        const QDateTime now(day.addDays(daysAfter), skipped, local);
        QVERIFY(now.isValid());
        fixture.clock.setWallTime(now);
        const auto model = makeModel(fixture);

        const QList<DailyRecord> &records = model->dailyRecords();
        QCOMPARE(records.size(), 7);
        // Records run newest first: record i is i local dates before today.
        for (int i = 0; i < records.size(); ++i) {
            QVERIFY(records.at(i).date.isValid());
            QCOMPARE(records.at(i).date.toTimeZone(local).date(), now.date().addDays(-i));
        }
        // Because record i lies i days back, the jump day sits at index daysAfter.
        const DailyRecord &jumpDay = records.at(daysAfter);
        QCOMPARE(jumpDay.topSongs.size(), 1);
        QCOMPARE(jumpDay.topSongs.first().totalDuration, 30);
        // The label has the form "MMM d". One day after the jump it gets a " (Yesterday)" suffix.
        // Four days after it is the plain date.
        const QString label = StatisticsDateText::dailyLabel(jumpDay.date, now, local, QLocale(QLocale::English, QLocale::UnitedStates),
                                                             QStringLiteral("Today"), QStringLiteral("Yesterday"));
        const QString date = QLocale::c().toString(day, QStringLiteral("MMM d"));
        QCOMPARE(label, daysAfter == 1 ? date + QStringLiteral(" (Yesterday)") : date);
    }

    // With no rows at all, the model still observes the database. The totals exist with zeros,
    // today's figures are absent, and the grid and the seven records are still filled.
    void emptyDatabaseFigures()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        const auto model = makeModel(fixture);
        QVERIFY(model->isObserving());
        QVERIFY(model->appStats());
        QCOMPARE(model->appStats()->totalPlayCount, 0);
        QVERIFY(!model->todayStats());
        QVERIFY(model->topSongs().isEmpty());
        QCOMPARE(model->calendarDays().size(), 42);
        QCOMPARE(model->dailyRecords().size(), 7);
        for (int i = 0; i < 7; ++i) {
            QVERIFY(model->dailyRecords().at(i).topSongs.isEmpty());
            // The record dates here are the current time of day stepped back i days, not
            // midnights.
            QCOMPARE(model->dailyRecords().at(i).date, fixture.clock.now().addDays(-i));
        }
    }

    // Every recording write reaches the model through its observations, once per commit.
    void observationsFollowRecording()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        const auto model = makeModel(fixture);
        QSignalSpy totals(model.get(), &StatisticsViewModel::appStatsChanged);
        QSignalSpy today(model.get(), &StatisticsViewModel::todayStatsChanged);
        QSignalSpy records(model.get(), &StatisticsViewModel::dailyRecordsChanged);

        // Starting a session writes one commit, so each of the three signals fires once. The log
        // line names the new session count.
        const QStringList lines = fixture.linesOf([&] {
            fixture.manager->startPlayingSession(makeSong(QStringLiteral("Now")));
            deliverQueued(fixture);
        });
        QVERIFY(lines.contains(QStringLiteral("[StatisticsVM] PlayingSessions count changed: 1, reloading daily records")));
        QCOMPARE(totals.count(), 1);
        QCOMPARE(today.count(), 1);
        QCOMPARE(records.count(), 1);
        QCOMPARE(model->appStats()->totalPlayCount, 1);
        QCOMPARE(model->todayStats()->playCount, 1);
        QCOMPARE(model->dailyRecords().first().topSongs.size(), 1);
        QCOMPARE(model->dailyRecords().first().topSongs.first().songTitle, QStringLiteral("Now"));
        // A session that has just started has recorded no time yet.
        QCOMPARE(model->dailyRecords().first().topSongs.first().totalDuration, 0);

        fixture.clock.advance(10000);
        fixture.linesOf([&] {
            fixture.manager->updatePlayingDuration();
            // The totals and today's figures change once per commit, including the zero-second
            // second commit. That takes both counts from 1 to 3.
            fixture.manager->updatePlayingDuration(); // a second commit, 0 seconds
            deliverQueued(fixture);
        });
        QCOMPARE(totals.count(), 3);
        QCOMPARE(today.count(), 3);
        // Each commit asks for the records again; a request overtaken by the next one is dropped.
        QVERIFY(records.count() >= 2);
        QCOMPARE(model->appStats()->totalDuration, 10);
        QCOMPARE(model->todayStats()->duration, 10);
        QCOMPARE(model->dailyRecords().first().topSongs.first().totalDuration, 10);

        fixture.linesOf([&] {
            // After a reset the totals fire once more and fall to zero. Today's row is gone, so
            // todayStats is empty.
            fixture.database->resetDatabase();
            deliverQueued(fixture);
        });
        QCOMPARE(totals.count(), 4);
        QCOMPARE(model->appStats()->totalDuration, 0);
        QVERIFY(!model->todayStats());
        QVERIFY(model->dailyRecords().first().topSongs.isEmpty());
    }

    // After midnight "today" is the new day, also for a model made the day before.
    void todayMovesToTheNewDayAfterMidnight()
    {
        // The session starts at 23:59:00 on the 5th.
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 23, 59, 0), shanghai);
        fixture.open();
        fixture.linesOf([&] { fixture.manager->startPlayingSession(makeSong(QStringLiteral("Late"))); });
        const auto model = makeModel(fixture);
        QCOMPARE(model->todayStats()->date, QStringLiteral("2026-03-05"));

        // Moving 70 seconds ahead gives 00:00:10 on the 6th. The update then writes the 6th's row,
        // and the whole 70 seconds are credited to the 6th.
        fixture.clock.advance(70000);
        fixture.linesOf([&] {
            fixture.manager->updatePlayingDuration(); // creates the 6th's row
            deliverQueued(fixture);
        });
        QCOMPARE(model->observedDay(), QDate(2026, 3, 6));
        QCOMPARE(model->todayStats()->date, QStringLiteral("2026-03-06"));
        QCOMPARE(model->todayStats()->duration, 70);
        // A later save still reports the 6th as today.
        fixture.linesOf([&] {
            fixture.manager->savePartialSession();
            deliverQueued(fixture);
        });
        QCOMPARE(model->todayStats()->date, QStringLiteral("2026-03-06"));
    }

    void midnightCheckMovesTodayWithoutAnyWrite()
    {
        // The clock starts at 23:59:59.800, so advancing 1 second crosses midnight with no write
        // in between.
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 23, 59, 59).addMSecs(800), shanghai);
        fixture.open();
        // The 5th has a row of its own, written by another connection before the model starts.
        fixture.execute(QStringLiteral(
            R"(INSERT INTO "dailyStatistics" ("date", "duration", "playCount", "completedCount") VALUES ('2026-03-05', 30, 2, 1))"));
        const auto model = makeModel(fixture);
        QCOMPARE(model->observedDay(), QDate(2026, 3, 5));
        QCOMPARE(model->todayStats()->playCount, 2);
        // The rows are dumped before the day changes, so the test can show later that the midnight
        // check wrote nothing.
        const QStringList rowsBefore = fixture.dump();
        fixture.clock.advance(1000);
        QSignalSpy today(model.get(), &StatisticsViewModel::todayStatsChanged);
        fixture.linesOf([&] {
            // The day change is found by the model itself within 10 seconds. Until then only the
            // clock has moved.
            QTRY_COMPARE_WITH_TIMEOUT(model->observedDay(), QDate(2026, 3, 6), 10000);
            // Today is now the 6th, which has no row yet: the 5th's figures are no longer shown.
            QTRY_VERIFY_WITH_TIMEOUT(today.size() >= 1 && !model->todayStats().has_value(), 10000);
        });
        QVERIFY(model->isObserving());
        // The database rows match the earlier dump, so the check only reads.
        QCOMPARE(fixture.dump(), rowsBefore);
    }

    void releasedModelHearsNothingMore()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        auto model = makeModel(fixture);
        const QStringList lines = fixture.linesOf([&] {
            fixture.manager->startPlayingSession(makeSong(QStringLiteral("Song")));
            // The model is released after the write but before its values are delivered. No model
            // log line may appear, neither for the values already queued nor for the later save.
            model.reset(); // values already queued for it are dropped
            deliverQueued(fixture);
            fixture.manager->savePartialSession();
            deliverQueued(fixture);
        });
        QCOMPARE(lines.filter(QStringLiteral("[StatisticsVM]")), QStringList());
    }

    // With sample data switched on, setting up the observations again loads fixed figures. These
    // are 1234 plays in total, 15 today and ten top songs, and every grid cell has a song played 3
    // to 8 times.
    void sampleFiguresLoadOnceWithoutObservations()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        const auto model = makeModel(fixture);
        QVERIFY(!fixture.manager->useMockData());
        fixture.manager->setUseMockData(true);
        fixture.linesOf([&] { model->setupObservations(); });
        QCOMPARE(model->appStats()->totalPlayCount, 1234);
        QCOMPARE(model->todayStats()->playCount, 15);
        QCOMPARE(model->topSongs().size(), 10);
        QCOMPARE(model->dailyRecords().size(), 7);
        for (const DayItem &cell : model->calendarDays())
            QVERIFY(cell.topSong && cell.playCount >= 3 && cell.playCount <= 8);
    }

    void withoutDatabaseTheModelStaysEmpty()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        // A directory is created at the database's file path, so opening the database fails. The
        // open runs inside linesOf to absorb its error output.
        QVERIFY(QDir().mkpath(fixture.databasePath()));
        fixture.linesOf([&] { fixture.open(); });
        std::unique_ptr<StatisticsViewModel> model;
        const QStringList lines = fixture.linesOf([&] { model = std::make_unique<StatisticsViewModel>(*fixture.manager, Qt::Monday); });
        // Each of the three observations logs its own error naming the closed database.
        for (const char *name : {"AppStats", "TodayStats", "DailyRecords"})
            QVERIFY(lines.contains(QStringLiteral("[StatisticsVM] %1 observation error: The statistics database is not open").arg(QLatin1String(name))));
        // Unlike with an empty database, the totals are absent here, but the grid and the seven
        // records are still sized.
        QVERIFY(!model->appStats());
        QVERIFY(!model->todayStats());
        QCOMPARE(model->calendarDays().size(), 42);
        QCOMPARE(model->dailyRecords().size(), 7);
    }

    void qmlReadsTheModel()
    {
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        fixture.linesOf([&] {
            fixture.manager->startPlayingSession(makeSong(QStringLiteral("Shown")));
            fixture.clock.advance(5000);
            fixture.manager->markSongAsCompleted();
        });
        const auto model = makeModel(fixture);
        QQmlEngine engine;
        // The model is exposed to QML under the name "statistics", so the bindings below read its
        // properties, list items and item fields directly.
        engine.rootContext()->setContextProperty(QStringLiteral("statistics"), model.get());
        QQmlComponent component(&engine);
        // Cell 0 of March 2026 with Monday first is 23 February, a day with no plays, so its
        // topSong must be null in QML.
        component.setData("import QtQml\nQtObject {\n"
                          "  property string top: statistics.topSongs[0].songTitle\n"
                          "  property int todayPlays: statistics.todayStats.playCount\n"
                          "  property int totalSeconds: statistics.appStats.totalDuration\n"
                          "  property int cells: statistics.calendarDays.length\n"
                          "  property bool emptyCellHasNoSong: statistics.calendarDays[0].topSong === null\n"
                          "  property string recordTitle: statistics.dailyRecords[0].topSongs[0].songTitle\n"
                          "  property string text: statistics.formatDuration(3661)\n"
                          "}",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("top").toString(), QStringLiteral("Shown"));
        QCOMPARE(object->property("todayPlays").toInt(), 1);
        QCOMPARE(object->property("totalSeconds").toInt(), 5);
        QCOMPARE(object->property("cells").toInt(), 42);
        QVERIFY(object->property("emptyCellHasNoSong").toBool());
        QCOMPARE(object->property("recordTitle").toString(), QStringLiteral("Shown"));
        // formatDuration is callable from QML and gives the same text as in C++.
        QCOMPARE(object->property("text").toString(), model->formatDuration(3661));
    }

private:
    // This environment is created once in initTestCase and lasts for all the tests.
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(StatisticsViewModelTest)
#include "tst_statistics_viewmodel.moc"
