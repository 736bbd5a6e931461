// What the statistics screen lists and writes: the localised dates, the ranking rows, the daily
// records and the calendar cells, filled from a real database through the statistics manager.
#include "CalendarDaysModel.h"
#include "ConsoleCapture.h"
#include "DailyRecordsModel.h"
#include "SongRankingModel.h"
#include "StatisticsDateText.h"
#include "StatisticsTestSupport.h"
#include "StatisticsViewModel.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// All fixtures and expected dates here use this zone, so the results do not depend on the zone of
// the machine running the tests.
const QTimeZone shanghai("Asia/Shanghai");

// Plays a song to its end `times` times, each listened for `seconds`.
void complete(StatisticsFixture &fixture, const QString &title, const QString &cover, int times, int seconds = 20)
{
    // The plays run inside fixture.linesOf; the lines it returns are not used here.
    fixture.linesOf([&] {
        for (int i = 0; i < times; ++i) {
            // Each pass starts a new session for the same title, so `times` passes give that title
            // `times` plays. The artist is "Artist " plus the title, which the ranking test reads
            // back as "Artist Song 0" and so on.
            fixture.manager->startPlayingSession(makeSong(title, QStringLiteral("Artist ") + title, QStringLiteral("Album"), cover));
            // The cast to qint64 comes before the multiply, so a large `seconds` cannot overflow
            // int. For example, 61 s becomes 61000 ms.
            fixture.clock.advance(qint64(seconds) * 1000);
            // Completing the session is what records the listened seconds against the song. The
            // ranking test expects 12 × 61 s for a song completed twelve times.
            fixture.manager->markSongAsCompleted();
        }
    });
}

// The model is built inside linesOf, so whatever its construction prints is captured. firstDay
// sets the first column of the calendar grid; with Monday, March 2026 begins on February 23rd.
std::unique_ptr<StatisticsViewModel> makeModel(StatisticsFixture &fixture, Qt::DayOfWeek firstDay = Qt::Monday)
{
    std::unique_ptr<StatisticsViewModel> model;
    fixture.linesOf([&] { model = std::make_unique<StatisticsViewModel>(*fixture.manager, firstDay); });
    return model;
}

// Every model here is a list, so the value is always read from column 0 of the given row.
QVariant roleOf(const QAbstractItemModel &model, int row, int role) { return model.data(model.index(row, 0), role); }

} // namespace

// Each slot either checks StatisticsDateText alone or fills the models from a StatisticsFixture
// database through StatisticsViewModel.
class StatisticsScreenModelsTest : public QObject
{
    Q_OBJECT

private slots:
    // One TestEnvironment is made for all test functions and kept alive in m_env until the object
    // is destroyed.
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    // localeFollowsTheInterfaceLanguage changes the process-wide default locale. Resetting it to C
    // after every test keeps that change out of the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Each row gives a locale and the month-day and year-month texts expected for March 4th, 2026
    // in it.
    void datePatternsFromTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("monthDay");
        QTest::addColumn<QString>("yearMonth");
        QTest::newRow("english") << QStringLiteral("en_US") << QStringLiteral("Mar 4") << QStringLiteral("03/2026");
        QTest::newRow("british") << QStringLiteral("en_GB") << QStringLiteral("4 Mar") << QStringLiteral("03/2026");
        QTest::newRow("simplified chinese") << QStringLiteral("zh_CN") << QStringLiteral("3月4日") << QStringLiteral("2026年3月");
        QTest::newRow("german") << QStringLiteral("de_DE") << QStringLiteral("4. März") << QStringLiteral("03.2026");
    }
    void datePatternsFromTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, monthDay);
        QFETCH(QString, yearMonth);
        // The instant is late in the evening, and both texts are asked for in the Shanghai zone.
        const QDateTime instant = localTime(shanghai, 2026, 3, 4, 23, 30);
        QCOMPARE(StatisticsDateText::monthDay(instant, shanghai, QLocale(locale)), monthDay);
        QCOMPARE(StatisticsDateText::yearMonth(instant, shanghai, QLocale(locale)), yearMonth);
    }

    // Each row gives a full date pattern, the field letters to keep, and the pattern expected once
    // the other fields and their attached text are dropped.
    void keepFieldsDropsFieldsWithTheirText_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("expected");
        // The weekday with its ", " and the year with its ", " go. Only the month and day are
        // left, with the space between them.
        QTest::newRow("weekday and year around") << QStringLiteral("dddd, MMMM d, yyyy") << QStringLiteral("Md") << QStringLiteral("MMMM d");
        QTest::newRow("suffixes stay with their fields") << QStringLiteral("yyyy年M月d日dddd") << QStringLiteral("Md") << QStringLiteral("M月d日");
        // With "yM", the 年 and 月 suffixes stay after their fields, while 日 and the weekday go with
        // the day.
        QTest::newRow("year and month of a suffixed form") << QStringLiteral("yyyy年M月d日dddd") << QStringLiteral("yM") << QStringLiteral("yyyy年M月");
        // Quoted 'de' counts as text between fields: the one between day and month is kept, and
        // the one before the dropped year goes.
        QTest::newRow("quoted words are text") << QStringLiteral("dddd, d 'de' MMMM 'de' yyyy") << QStringLiteral("Md") << QStringLiteral("d 'de' MMMM");
        QTest::newRow("day first in a short form") << QStringLiteral("dd/MM/yyyy") << QStringLiteral("yM") << QStringLiteral("MM/yyyy");
        // When no requested field is present, the result is an empty pattern.
        QTest::newRow("nothing kept") << QStringLiteral("dddd") << QStringLiteral("yM") << QString();
    }
    void keepFieldsDropsFieldsWithTheirText()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, fields);
        QFETCH(QString, expected);
        QCOMPARE(StatisticsDateText::keepFields(pattern, fields), expected);
    }

    // Each row gives the user's locale, the interface language code, and the locale name expected
    // from localeFor.
    void localeFollowsTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // When the user's locale has the interface language (and, for Chinese, simplified script),
        // it is kept. Otherwise the rows expect en_US or zh_CN.
        QTest::newRow("english interface, british user") << QStringLiteral("en_GB") << QStringLiteral("en") << QStringLiteral("en_GB");
        QTest::newRow("chinese interface, british user") << QStringLiteral("en_GB") << QStringLiteral("zh-Hans") << QStringLiteral("zh_CN");
        QTest::newRow("english interface, chinese user") << QStringLiteral("zh_CN") << QStringLiteral("en") << QStringLiteral("en_US");
        // zh_TW is traditional script, so a simplified interface gives zh_CN. zh_SG, on the next
        // row, is simplified and is kept.
        QTest::newRow("chinese interface, traditional user") << QStringLiteral("zh_TW") << QStringLiteral("zh-Hans") << QStringLiteral("zh_CN");
        QTest::newRow("chinese interface, singapore user") << QStringLiteral("zh_SG") << QStringLiteral("zh-Hans") << QStringLiteral("zh_SG");
    }
    void localeFollowsTheInterfaceLanguage()
    {
        QFETCH(QString, user);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // The default locale plays the part of the user's locale here; cleanup resets it
        // afterwards.
        QLocale::setDefault(QLocale(user));
        QCOMPARE(StatisticsDateText::localeFor(language).name(), expected);
    }

    // Marks by the local day, not by 24 hours: just after midnight, a minute ago was yesterday.
    void dailyLabelsMarkTodayAndYesterday_data()
    {
        // Each row gives an instant and the label expected when now is 00:05 on March 5th in
        // Shanghai.
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << localTime(shanghai, 2026, 3, 5, 0, 1) << QStringLiteral("Mar 5 (Today)");
        // This instant is only six minutes before now, yet it is labelled Yesterday, because it
        // falls on the previous local date.
        QTest::newRow("a minute before midnight") << localTime(shanghai, 2026, 3, 4, 23, 59) << QStringLiteral("Mar 4 (Yesterday)");
        // This instant is 29 hours before now and is still Yesterday, since the 4th is the
        // previous local date.
        QTest::newRow("yesterday morning") << localTime(shanghai, 2026, 3, 4, 0, 0) << QStringLiteral("Mar 4 (Yesterday)");
        // This instant is about 24 hours before now, but it is two dates back, so it gets no mark.
        QTest::newRow("two days ago") << localTime(shanghai, 2026, 3, 3, 23, 59) << QStringLiteral("Mar 3");
        // A date after today also gets no mark, only the month and day.
        QTest::newRow("tomorrow") << localTime(shanghai, 2026, 3, 6, 9, 0) << QStringLiteral("Mar 6");
    }
    void dailyLabelsMarkTodayAndYesterday()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        const QDateTime now = localTime(shanghai, 2026, 3, 5, 0, 5);
        QCOMPARE(StatisticsDateText::dailyLabel(date, now, shanghai, QLocale(QStringLiteral("en_US")), QStringLiteral("Today"),
                                                QStringLiteral("Yesterday")),
                 expected);
    }

    // In the hour after the clocks jumped, the day of the jump is still yesterday.
    void yesterdayAcrossAClockJump_data()
    {
        // Each row comes from forwardClockJumps: a zone, the date on which its clocks jump
        // forward, and a wall time skipped on that date.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("skipped");
        for (const ClockJump &jump : forwardClockJumps())
            QTest::addRow("%s", jump.zone.constData()) << jump.zone << jump.day << jump.skipped;
    }
    void yesterdayAcrossAClockJump()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, skipped);
        const QTimeZone local(zone);
        // now is the day after the jump at the wall time that was skipped. That time exists on the
        // following day, which isValid confirms.
        const QDateTime now(day.addDays(1), skipped, local);
        QVERIFY(now.isValid());
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // Noon on the jump day is the previous local date, so it is marked yesterday even though
        // that day is shorter than 24 hours.
        QCOMPARE(StatisticsDateText::dayMark(QDateTime(day, QTime(12, 0), local), now, local), StatisticsDateText::DayMark::yesterday);
        QCOMPARE(StatisticsDateText::dayMark(day.startOfDay(local), now, local), StatisticsDateText::DayMark::yesterday);
        // The start of the date before the jump is two dates back, so it gets no mark.
        QCOMPARE(StatisticsDateText::dayMark(day.addDays(-1).startOfDay(local), now, local), StatisticsDateText::DayMark::none);
        // The expected label is built from the row's own date with "MMM d", so the check holds for
        // whichever jump dates the support returns.
        QCOMPARE(StatisticsDateText::dailyLabel(QDateTime(day, QTime(12, 0), local), now, local, english, QStringLiteral("Today"),
                                                QStringLiteral("Yesterday")),
                 english.toString(day, QStringLiteral("MMM d")) + QStringLiteral(" (Yesterday)"));
    }

    // Each row gives a number of seconds and the minutes:seconds text expected for it.
    void rankingDurationText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0:00");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("0:59");
        QTest::newRow("one minute") << qint64(60) << QStringLiteral("1:00");
        // 3725 s is 62 min 5 s. Minutes are not folded into hours.
        QTest::newRow("minutes never become hours") << qint64(3725) << QStringLiteral("62:05");
        // A negative stored duration is shown as 0:00.
        QTest::newRow("damaged negative row") << qint64(-5) << QStringLiteral("0:00");
    }
    void rankingDurationText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(SongRankingModel::durationText(seconds), expected);
    }

    // Ten completed songs: places 1 to 3 carry the medal colours, the rest none; figures in digits.
    void rankingRowsFromTheDatabase()
    {
        // The fixture starts at 10:00 on March 5th in Shanghai; the plays below move its clock
        // forward.
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 5, 10, 0), shanghai);
        fixture.open();
        // Eleven songs: Song i is completed 12 − i times at 61 s each, from 12 plays for Song 0
        // down to 2 for Song 10. Only ten rows are shown, so Song 10 is dropped.
        for (int i = 0; i < 11; ++i)
            complete(fixture, QStringLiteral("Song %1").arg(i), QStringLiteral("cover%1.jpg").arg(i), 12 - i, 61);
        const auto model = makeModel(fixture);
        SongRankingModel ranking;
        // The tester checks that the model keeps the QAbstractItemModel contract through every
        // change below, and fails the test if it does not.
        QAbstractItemModelTester tester(&ranking, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&ranking, &SongRankingModel::countChanged);
        // The first fill goes from no rows to ten, and the spy on the line above counts exactly
        // one countChanged for it.
        ranking.setItems(model->topSongs());
        QCOMPARE(count.count(), 1);
        QCOMPARE(ranking.rowCount(), 10);
        // Expected colours of the first three places, in rank order.
        const QList<QColor> medals = {QColor::fromRgbF(1.0f, 0.84f, 0.0f), QColor::fromRgbF(0.85f, 0.85f, 0.9f),
                                      QColor::fromRgbF(0.8f, 0.5f, 0.2f)};
        for (int row = 0; row < 10; ++row) {
            QCOMPARE(roleOf(ranking, row, SongRankingModel::RankRole).toInt(), row + 1);
            QCOMPARE(roleOf(ranking, row, SongRankingModel::SongTitleRole).toString(), QStringLiteral("Song %1").arg(row));
            QCOMPARE(roleOf(ranking, row, SongRankingModel::ArtistNameRole).toString(), QStringLiteral("Artist Song %1").arg(row));
            QCOMPARE(roleOf(ranking, row, SongRankingModel::CoverImageNameRole).toString(), QStringLiteral("cover%1.jpg").arg(row));
            QCOMPARE(roleOf(ranking, row, SongRankingModel::PlayCountTextRole).toString(), QString::number(12 - row));
            // The expected text is whatever durationText gives for the song's plays × 61 s, so
            // this line checks the role and the function agree.
            QCOMPARE(roleOf(ranking, row, SongRankingModel::DurationTextRole).toString(),
                     SongRankingModel::durationText(qint64(12 - row) * 61));
            QCOMPARE(roleOf(ranking, row, SongRankingModel::HasMedalRole).toBool(), row < 3);
            if (row < 3)
                QCOMPARE(roleOf(ranking, row, SongRankingModel::MedalColorRole).value<QColor>(), medals.at(row));
        }
        // Row 0 has 12 plays × 61 s = 732 s, which is 12 min 12 s, so "12:12".
        QCOMPARE(roleOf(ranking, 0, SongRankingModel::DurationTextRole).toString(), QStringLiteral("12:12"));
        // A reload of the same figures is a new list of items.
        const QUuid first = roleOf(ranking, 0, SongRankingModel::IdRole).toUuid();
        // The same ranking is read straight from the manager. The count stays at ten and no
        // further countChanged is seen, yet row 0 now carries a different id.
        ranking.setItems(fixture.manager->getTopSongs(10));
        QCOMPARE(count.count(), 1);
        QVERIFY(roleOf(ranking, 0, SongRankingModel::IdRole).toUuid() != first);
    }

    // Seven days, today first; each day's songs are a model of their own, labelled by the labeler.
    void dailyRecordsCarryTheirSongs()
    {
        // The first play falls on the evening of March 4th, which becomes yesterday once the clock
        // moves to the 5th.
        StatisticsFixture fixture(localTime(shanghai, 2026, 3, 4, 21, 0), shanghai);
        fixture.open();
        complete(fixture, QStringLiteral("Yesterday's"), QStringLiteral("y.jpg"), 1);
        fixture.clock.setWallTime(localTime(shanghai, 2026, 3, 5, 10, 0));
        // Today's three songs have 300, 30 and 100 s. The day's list is expected by duration:
        // Long, Middle, Short.
        complete(fixture, QStringLiteral("Long"), QStringLiteral("a.jpg"), 1, 300);
        complete(fixture, QStringLiteral("Short"), QStringLiteral("b.jpg"), 1, 30);
        complete(fixture, QStringLiteral("Middle"), QStringLiteral("default_album"), 1, 100);
        const auto model = makeModel(fixture);

        DailyRecordsModel records;
        QAbstractItemModelTester tester(&records, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QLocale english(QStringLiteral("en_US"));
        // The labeler reads fixture.clock.now() each time it is called, so moving the clock and
        // calling relabel changes the labels.
        records.setLabeler([&](const QDateTime &date) {
            return StatisticsDateText::dailyLabel(date, fixture.clock.now(), shanghai, english, QStringLiteral("Today"),
                                                  QStringLiteral("Yesterday"));
        });
        records.setRecords(model->dailyRecords());
        // Seven rows run from today, March 5th, back six days to February 27th.
        QCOMPARE(records.rowCount(), 7);
        QCOMPARE(roleOf(records, 0, DailyRecordsModel::DateLabelRole).toString(), QStringLiteral("Mar 5 (Today)"));
        QCOMPARE(roleOf(records, 1, DailyRecordsModel::DateLabelRole).toString(), QStringLiteral("Mar 4 (Yesterday)"));
        QCOMPARE(roleOf(records, 2, DailyRecordsModel::DateLabelRole).toString(), QStringLiteral("Mar 3"));
        QCOMPARE(roleOf(records, 6, DailyRecordsModel::DateLabelRole).toString(), QStringLiteral("Feb 27"));

        // SongsRole hands out a QObject pointer, which must cast to a SongRankingModel holding
        // that day's songs.
        auto *today = qobject_cast<SongRankingModel *>(roleOf(records, 0, DailyRecordsModel::SongsRole).value<QObject *>());
        QVERIFY(today);
        QAbstractItemModelTester songsTester(today, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(today->rowCount(), 3);
        QCOMPARE(roleOf(*today, 0, SongRankingModel::SongTitleRole).toString(), QStringLiteral("Long"));
        QCOMPARE(roleOf(*today, 1, SongRankingModel::SongTitleRole).toString(), QStringLiteral("Middle"));
        // "default_album" is passed through unchanged as the cover name.
        QCOMPARE(roleOf(*today, 1, SongRankingModel::CoverImageNameRole).toString(), QStringLiteral("default_album"));
        QCOMPARE(roleOf(*today, 2, SongRankingModel::SongTitleRole).toString(), QStringLiteral("Short"));
        // HasSongsRole is true for the day with yesterday's play and false for March 3rd, which
        // had none.
        QVERIFY(roleOf(records, 1, DailyRecordsModel::HasSongsRole).toBool());
        QVERIFY(!roleOf(records, 2, DailyRecordsModel::HasSongsRole).toBool());

        // Past midnight, the same rows are relabelled without a reload.
        QSignalSpy changed(&records, &QAbstractItemModel::dataChanged);
        // At 00:10 on the 6th, the 5th becomes yesterday and the 4th loses its mark. relabel sends
        // this as a single dataChanged.
        fixture.clock.setWallTime(localTime(shanghai, 2026, 3, 6, 0, 10));
        records.relabel();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(roleOf(records, 0, DailyRecordsModel::DateLabelRole).toString(), QStringLiteral("Mar 5 (Yesterday)"));
        QCOMPARE(roleOf(records, 1, DailyRecordsModel::DateLabelRole).toString(), QStringLiteral("Mar 4"));
    }

    // How each cell draws, decided by the month shown, today and the day's cover.
    void calendarCellLooks_data()
    {
        // Each row is one day cell, its cover, and the expected cover flag, number tone and
        // backdrop strings.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("cover"); // empty: no completed song that day
        QTest::addColumn<bool>("showsCover");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("backdrop");
        // The month shown is March 2026 and today is the 5th.
        QTest::newRow("plain day") << QDate(2026, 3, 10) << QString() << false << CalendarDaysModel::plainTone << CalendarDaysModel::clearBackdrop;
        QTest::newRow("day with a cover") << QDate(2026, 3, 10) << QStringLiteral("a.jpg") << true << CalendarDaysModel::onCoverTone << CalendarDaysModel::coverBackdrop;
        QTest::newRow("default cover is a cover") << QDate(2026, 3, 10) << QStringLiteral("default_album") << true << CalendarDaysModel::onCoverTone << CalendarDaysModel::coverBackdrop;
        QTest::newRow("today with a cover") << QDate(2026, 3, 5) << QStringLiteral("a.jpg") << true << CalendarDaysModel::accentTone << CalendarDaysModel::coverBackdrop;
        QTest::newRow("today without") << QDate(2026, 3, 5) << QString() << false << CalendarDaysModel::accentTone << CalendarDaysModel::todayBackdrop;
        // February 28th lies outside the month shown, so its cover is kept but not drawn, and its
        // number is faint.
        QTest::newRow("neighbouring month's cover") << QDate(2026, 2, 28) << QStringLiteral("a.jpg") << false << CalendarDaysModel::faintTone << CalendarDaysModel::clearBackdrop;
    }
    void calendarCellLooks()
    {
        QFETCH(QDate, day);
        QFETCH(QString, cover);
        QFETCH(bool, showsCover);
        QFETCH(QString, tone);
        QFETCH(QString, backdrop);
        DayItem item;
        // The cell's date is the start of that day in Shanghai, the same zone passed to setDays.
        item.date = day.startOfDay(shanghai);
        // An empty cover leaves the item with no cover, top song or play count, which is the "no
        // completed song" case.
        if (!cover.isEmpty()) {
            item.coverImageName = cover;
            item.topSong = QStringLiteral("Song");
            item.playCount = 2;
        }
        CalendarDaysModel cells;
        QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The 20th only selects the month shown, March 2026; the 5th is today. With a single item,
        // row 0 is that day.
        cells.setDays({item}, QDate(2026, 3, 20), QDate(2026, 3, 5), shanghai);
        // The day number is given as text, for example "10".
        QCOMPARE(roleOf(cells, 0, CalendarDaysModel::DayNumberRole).toString(), QString::number(day.day()));
        QCOMPARE(roleOf(cells, 0, CalendarDaysModel::ShowsCoverRole).toBool(), showsCover);
        QCOMPARE(roleOf(cells, 0, CalendarDaysModel::NumberToneRole).toString(), tone);
        QCOMPARE(roleOf(cells, 0, CalendarDaysModel::BackdropRole).toString(), backdrop);
        QCOMPARE(roleOf(cells, 0, CalendarDaysModel::IsTodayRole).toBool(), day == QDate(2026, 3, 5));
    }

    // Today shown in the next month's grid keeps its mark, drawn faint; covers of the shown month
    // come from the database.
    void calendarFromTheDatabase()
    {
        // Two plays of "Feb" on February 26th, then one of "Mar" on March 2nd, which is also
        // today.
        StatisticsFixture fixture(localTime(shanghai, 2026, 2, 26, 10, 0), shanghai);
        fixture.open();
        complete(fixture, QStringLiteral("Feb"), QStringLiteral("feb.jpg"), 2);
        fixture.clock.setWallTime(localTime(shanghai, 2026, 3, 2, 10, 0));
        complete(fixture, QStringLiteral("Mar"), QStringLiteral("mar.jpg"), 1);
        const auto model = makeModel(fixture);
        CalendarDaysModel cells;
        QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Today is taken from the fixture's clock in the Shanghai zone.
        const QDate today = fixture.clock.now().toTimeZone(shanghai).date();

        // March 2026 from Monday: the grid begins on February 23rd.
        cells.setDays(model->calendarDays(), model->selectedMonth().toTimeZone(shanghai).date(), today, shanghai);
        // The grid is 42 cells, six weeks of seven days.
        QCOMPARE(cells.rowCount(), 42);
        QCOMPARE(roleOf(cells, 0, CalendarDaysModel::DayNumberRole).toString(), QStringLiteral("23"));
        // Row 3 is Thursday, February 26th. Its cover name is filled but not drawn, since it lies
        // outside March.
        QCOMPARE(roleOf(cells, 3, CalendarDaysModel::DayNumberRole).toString(), QStringLiteral("26"));
        QCOMPARE(roleOf(cells, 3, CalendarDaysModel::CoverImageNameRole).toString(), QStringLiteral("feb.jpg"));
        QVERIFY(!roleOf(cells, 3, CalendarDaysModel::ShowsCoverRole).toBool());
        // March 2nd is a Monday, so it opens the second row of the grid at index 7.
        QCOMPARE(roleOf(cells, 7, CalendarDaysModel::DayNumberRole).toString(), QStringLiteral("2"));
        QVERIFY(roleOf(cells, 7, CalendarDaysModel::ShowsCoverRole).toBool());
        QVERIFY(roleOf(cells, 7, CalendarDaysModel::IsTodayRole).toBool());
        QCOMPARE(roleOf(cells, 7, CalendarDaysModel::NumberToneRole).toString(), CalendarDaysModel::accentTone);

        // Back to February: today now sits in the trailing days, faint, with its tint.
        fixture.linesOf([&] { model->previousMonth(); });
        cells.setDays(model->calendarDays(), model->selectedMonth().toTimeZone(shanghai).date(), today, shanghai);
        // In the February grid, today's row is found by its IsTodayRole mark rather than by
        // position.
        int todayRow = -1;
        for (int row = 0; row < cells.rowCount(); ++row) {
            if (roleOf(cells, row, CalendarDaysModel::IsTodayRole).toBool())
                todayRow = row;
        }
        QVERIFY(todayRow >= 0);
        // Today, March 2nd, is a trailing day of the February grid: it keeps the today backdrop
        // but gets the faint tone and no cover.
        QCOMPARE(roleOf(cells, todayRow, CalendarDaysModel::DayNumberRole).toString(), QStringLiteral("2"));
        QVERIFY(!roleOf(cells, todayRow, CalendarDaysModel::ShowsCoverRole).toBool());
        QCOMPARE(roleOf(cells, todayRow, CalendarDaysModel::NumberToneRole).toString(), CalendarDaysModel::faintTone);
        QCOMPARE(roleOf(cells, todayRow, CalendarDaysModel::BackdropRole).toString(), CalendarDaysModel::todayBackdrop);
        // February 26th is now inside the month shown, so some cell must draw feb.jpg.
        bool februaryCover = false;
        for (int row = 0; row < cells.rowCount(); ++row)
            februaryCover |= roleOf(cells, row, CalendarDaysModel::CoverImageNameRole).toString() == QStringLiteral("feb.jpg")
                             && roleOf(cells, row, CalendarDaysModel::ShowsCoverRole).toBool();
        QVERIFY(februaryCover);

        // The same days read afresh keep their cells: only their contents change.
        QSignalSpy reset(&cells, &QAbstractItemModel::modelReset);
        QSignalSpy refreshed(&cells, &QAbstractItemModel::dataChanged);
        // Same days, same month: the model sends no reset and exactly one dataChanged.
        cells.setDays(model->calendarDays(), model->selectedMonth().toTimeZone(shanghai).date(), today, shanghai);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(refreshed.count(), 1);

        // At midnight only the today marks move.
        QSignalSpy changed(&cells, &QAbstractItemModel::dataChanged);
        // Moving today to the next day sends a single dataChanged, and the old today cell loses
        // its mark.
        cells.setToday(today.addDays(1));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!roleOf(cells, todayRow, CalendarDaysModel::IsTodayRole).toBool());
    }

private:
    // Holds the environment made in initTestCase for the life of the test object.
    std::unique_ptr<TestEnvironment> m_env;
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(StatisticsScreenModelsTest)
#include "tst_statistics_screen_models.moc"
