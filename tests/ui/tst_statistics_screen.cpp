// The statistics tab in the main window, offscreen, on a real statistics database filled through
// the statistics manager with a clock the test sets: the cards, the daily records, the calendar
// with its covers and today's mark, month navigation, the ranking, and renders of the screen
// with and without figures in both languages.
#include "AudioFixtures.h"
#include "CalendarDaysModel.h"
#include "ConsoleCapture.h"
#include "EventLoopWatch.h"
#include "MainViewController.h"
#include "MainWindowFixture.h"
#include "Paths.h"
#include "PlayModeTab.h"
#include "StatisticsScreenController.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Database.h>

namespace {

// The one cover file init() writes. fill() and the navigation tests give songs this name so the
// calendar can show a real picture.
const QString coverName = QStringLiteral("Blue_Band_Deep_Water.jpg");

// Depth-first walk that yields the root first, then each child's subtree in childItems() order, so
// named parts of repeated delegates come back in delegate order, which the tests index into.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    if (root->objectName() == objectName)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found += itemsNamed(child, objectName);
    return found;
}

// The delegates a Repeater made in a positioner, in order.
QList<QQuickItem *> delegatesOf(QQuickItem *positioner)
{
    QList<QQuickItem *> items;
    for (QQuickItem *child : positioner->childItems()) {
        // A Repeater is itself a child item of its positioner, so it is dropped to leave only the
        // delegates; the day grid yields 42 of them.
        if (!child->inherits("QQuickRepeater"))
            items.append(child);
    }
    return items;
}

} // namespace

class StatisticsScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyDatabaseShowsZerosAndNoRanking();
    void figuresReachCardsRecordsCalendarAndRanking();
    void hoverHighlightsRankingRowsAndDays();
    void eachVisitMakesANewViewModel();
    void monthNavigationCrossesTheYearEnd();
    void clockJumpKeepsYesterdayAndMonthSteps();
    void chineseTextsAndDates();
    void rankingCountsReadAsCounts_data();
    void rankingCountsReadAsCounts();
    void rendersInBothLanguages();
    void heldDatabaseNeverHoldsUpTheWindow();

private:
    // Returns null when the main window fails to load, so every caller checks the result.
    std::unique_ptr<MainWindowFixture> openWindow(const QString &language);
    StatisticsScreenController *showStatistics(MainWindowFixture &window);
    // Plays a song to its end `times` times, each time for `seconds`.
    void complete(MainWindowFixture &window, const QString &title, const QString &cover, int times, int seconds);
    void fill(MainWindowFixture &window);
    void click(MainWindowFixture &window, const QString &objectName);
    void renderWholePage(MainWindowFixture &window, const QString &fileName);

    // Replaced by init() before each test, and again for each language in rendersInBothLanguages;
    // cleanup() drops it.
    std::unique_ptr<TestEnvironment> m_environment;
};

void StatisticsScreenTest::init()
{
    // A new environment per test replaces the previous one, so the tests share no stored
    // statistics or settings.
    m_environment = std::make_unique<TestEnvironment>();
    // The user's locale decides the order of a date's fields and the first day of the week; the
    // expectations below are an American user's, whatever the host's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // With the stored language gone, the language each openWindow call passes decides the texts.
    UserDefaults::remove(QStringLiteral("AppLanguage"));
    // A real cover in the cover folder, as the scanner leaves them.
    QDir().mkpath(Paths::coversFolder());
    // Written with a JPEG made in memory; the checks on today's cell wait for this picture to
    // become visible.
    QFile cover(Paths::coversFolder() + QLatin1Char('/') + coverName);
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(AudioFixtures::jpegImage(QColor(40, 90, 200), 64));
}

void StatisticsScreenTest::cleanup()
{
    m_environment.reset();
    // Puts back the process-wide default locale so the American one set in init() does not outlast
    // the test.
    QLocale::setDefault(QLocale::system());
}

std::unique_ptr<MainWindowFixture> StatisticsScreenTest::openWindow(const QString &language)
{
    auto window = std::make_unique<MainWindowFixture>(language);
    // Set before load() so the first texts the window builds are already in that language.
    window->localization.setLanguage(language);
    if (!window->load())
        return nullptr;
    return window;
}

StatisticsScreenController *StatisticsScreenTest::showStatistics(MainWindowFixture &window)
{
    StatisticsScreenController *screen = nullptr;
    // Everything the tab switch and the reads print is captured, not shown.
    ConsoleCapture::linesOf([&] {
        window.controller()->setSelectedTab(int(PlayModeTab::Statistics));
        (void)QTest::qWaitFor([&] { return window.find(QStringLiteral("statisticsView")) != nullptr; }, 5000);
        // If the view does not appear within 5 s, screen stays null and the caller's QVERIFY
        // fails.
        if (QObject *view = window.find(QStringLiteral("statisticsView")))
            screen = view->property("controller").value<StatisticsScreenController *>();
        // The screen's reads run on the database's read worker and come back through the event
        // loop; a value may ask for another read (the daily records after the sessions' count).
        for (int round = 0; round < 4; ++round) {
            // Each round waits for the worker and then delivers its answers on the main thread; a
            // read that an answer starts during processEvents is caught by the next round.
            window.database.waitForReads();
            QCoreApplication::processEvents();
        }
        // The tab fades in.
        QObject *tab = window.find(QStringLiteral("tabContent_%1").arg(int(PlayModeTab::Statistics)));
        (void)QTest::qWaitFor([&] { return tab && tab->property("opacity").toDouble() == 1.0; }, 3000);
    });
    return screen;
}

void StatisticsScreenTest::complete(MainWindowFixture &window, const QString &title, const QString &cover, int times,
                                    int seconds)
{
    ConsoleCapture::linesOf([&] {
        for (int i = 0; i < times; ++i) {
            // The same title gives the same path and artist on every call, so repeated calls add
            // to one song's figures.
            window.statistics.startPlayingSession(Song(title, QStringLiteral("Artist of ") + title, QStringLiteral("Album"), 1, 2020,
                                                       QString(), 240.0, QStringLiteral("/music/") + title + QStringLiteral(".flac"),
                                                       cover));
            // The fake clock moves by exactly the listening time, so each session records
            // `seconds`.
            window.clock.advance(qint64(seconds) * 1000);
            window.statistics.markSongAsCompleted();
        }
        // Waiting for the writes means the figures are stored before any screen reads them.
        window.database.waitForWrites(); // the writes' own lines are captured too
    });
}

// Two days of listening before "today" (14 March 2026), then today's.
void StatisticsScreenTest::fill(MainWindowFixture &window)
{
    // Kept so the last step can return the clock to the same moment.
    const QDateTime today = window.clock.now();
    // One completion of 90 s on 13 March.
    window.clock.setWallTime(today.addDays(-1));
    complete(window, QStringLiteral("Yesterday Song"), QStringLiteral("default_album"), 1, 90);
    // Two completions of 60 s, 120 s in all, on 11 March, with a cover file that does not exist.
    window.clock.setWallTime(today.addDays(-3));
    complete(window, QStringLiteral("Missing Cover"), QStringLiteral("gone.jpg"), 2, 60);
    // Today: three completions of 1250 s with the real cover, then 45 s of a long title; 3795 s
    // and four completions in all.
    window.clock.setWallTime(today);
    complete(window, QStringLiteral("Deep Water"), coverName, 3, 1250);
    complete(window, QStringLiteral("A title long enough to need more than two lines on its card"), QStringLiteral("default_album"), 1, 45);
}

void StatisticsScreenTest::click(MainWindowFixture &window, const QString &objectName)
{
    auto *item = qobject_cast<QQuickItem *>(window.find(objectName));
    QVERIFY2(item, qPrintable(objectName));
    // Scrolled into view first.
    auto *page = qobject_cast<QQuickItem *>(window.find(QStringLiteral("statisticsPage")));
    QVERIFY(page);
    auto *content = page->property("contentItem").value<QQuickItem *>();
    // Scrolls the page so the item's top sits 100 px below the top of the view, bringing it on
    // screen before its centre is mapped.
    page->setProperty("contentY", item->mapToItem(content, QPointF(0, 0)).y() - 100);
    // Computed after the scroll, so the scene point reflects the new content position.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    ConsoleCapture::linesOf([&] { QTest::mouseClick(window.window(), Qt::LeftButton, {}, centre.toPoint()); });
}

// The window grown to the page's height, so one picture shows every section.
void StatisticsScreenTest::renderWholePage(MainWindowFixture &window, const QString &fileName)
{
    auto *page = qobject_cast<QQuickItem *>(window.find(QStringLiteral("statisticsPage")));
    QVERIFY(page);
    // Height taken by everything outside the page, kept when the window grows to the page's
    // content height.
    const int chrome = int(window.window()->height() - page->height());
    window.window()->resize(1100, int(page->property("contentHeight").toDouble()) + chrome);
    ConsoleCapture::linesOf([&] { window.render(fileName); });
}

void StatisticsScreenTest::emptyDatabaseShowsZerosAndNoRanking()
{
    const auto window = openWindow(QStringLiteral("en"));
    QVERIFY(window);
    StatisticsScreenController *screen = showStatistics(*window);
    QVERIFY(screen);
    // With nothing stored, the duration reads 0m and the counts 0.
    QCOMPARE(screen->todayDurationText(), QStringLiteral("0m"));
    QCOMPARE(screen->todayPlayCountText(), QStringLiteral("0"));
    QCOMPARE(screen->todayCompletedText(), QStringLiteral("0"));
    // The all-time row exists from the start, so its cards show.
    QVERIFY(screen->hasTotals());
    QCOMPARE(window->find(QStringLiteral("totalCardsRow"))->property("visible").toBool(), true);
    QCOMPARE(window->find(QStringLiteral("totalDurationCard"))->property("value").toString(), QStringLiteral("0m"));
    // Seven days without songs are still listed; the ranking is left out.
    QVERIFY(window->find(QStringLiteral("dailyRecordsPanel"))->property("visible").toBool());
    // One no-records note for each of the seven days listed, found anywhere in the window's item
    // tree.
    QCOMPARE(itemsNamed(window->window()->contentItem(), QStringLiteral("dailyNoRecords")).size(), 7);
    QVERIFY(!window->find(QStringLiteral("rankingPanel"))->property("visible").toBool());
    auto *grid = qobject_cast<QQuickItem *>(window->find(QStringLiteral("dayGrid")));
    // Six weeks of seven days.
    QCOMPARE(delegatesOf(grid).size(), 42);
}

void StatisticsScreenTest::figuresReachCardsRecordsCalendarAndRanking()
{
    const auto window = openWindow(QStringLiteral("en"));
    QVERIFY(window);
    fill(*window);
    StatisticsScreenController *screen = showStatistics(*window);
    QVERIFY(screen);

    // Today: 3 x 1250 s + 45 s = 3795 s; all time adds 90 s and 120 s.
    QCOMPARE(window->find(QStringLiteral("todayDurationCard"))->property("value").toString(), QStringLiteral("1h 3m"));
    QCOMPARE(window->find(QStringLiteral("todayPlayCountCard"))->property("value").toString(), QStringLiteral("4"));
    QCOMPARE(window->find(QStringLiteral("todayCompletedCard"))->property("value").toString(), QStringLiteral("4"));
    QCOMPARE(window->find(QStringLiteral("todayDurationCard"))->property("title").toString(), QStringLiteral("Listening Today"));
    // All time is 3795 + 90 + 120 = 4005 s, 1 h and 405 s, shown as 1h 6m; today's 3795 s is 1 h
    // and 195 s, shown as 1h 3m, so leftover seconds are dropped, not rounded.
    QCOMPARE(window->find(QStringLiteral("totalDurationCard"))->property("value").toString(), QStringLiteral("1h 6m"));
    // 1 + 2 + 3 + 1 = 7 completions in all.
    QCOMPARE(window->find(QStringLiteral("totalPlayCountCard"))->property("value").toString(), QStringLiteral("7"));
    QCOMPARE(window->find(QStringLiteral("totalCompletedCard"))->property("value").toString(), QStringLiteral("7"));

    // The daily records: today and yesterday marked, today's songs by listened time.
    const QList<QQuickItem *> labels = itemsNamed(window->window()->contentItem(), QStringLiteral("dailyDateLabel"));
    QCOMPARE(labels.size(), 7);
    // The labels run from today backwards.
    QCOMPARE(labels.at(0)->property("text").toString(), QStringLiteral("Mar 14 (Today)"));
    QCOMPARE(labels.at(1)->property("text").toString(), QStringLiteral("Mar 13 (Yesterday)"));
    QCOMPARE(labels.at(2)->property("text").toString(), QStringLiteral("Mar 12"));
    QCOMPARE(labels.at(3)->property("text").toString(), QStringLiteral("Mar 11"));
    const QList<QQuickItem *> cards = itemsNamed(window->window()->contentItem(), QStringLiteral("songCardTitle"));
    // One card per song per day: two today, one on the 13th and one on the 11th.
    QCOMPARE(cards.size(), 4);
    QCOMPARE(cards.at(0)->property("text").toString(), QStringLiteral("Deep Water"));
    // Every day has its note item; only whether it shows differs.
    QCOMPARE(itemsNamed(window->window()->contentItem(), QStringLiteral("dailyNoRecords")).size() , 7);
    int notesShown = 0;
    for (QQuickItem *note : itemsNamed(window->window()->contentItem(), QStringLiteral("dailyNoRecords")))
        notesShown += note->isVisible() ? 1 : 0;
    // Only the 14th, 13th and 11th have songs, so the note shows on the other four of the seven
    // days.
    QCOMPARE(notesShown, 4);

    // The calendar: March 2026 from Sunday (the English locale's first day), today's cover shown.
    QCOMPARE(screen->monthTitle(), QStringLiteral("03/2026"));
    // init() set an American locale, whose weeks start on Sunday.
    QCOMPARE(screen->weekdayTitles().first(), QStringLiteral("Sun"));
    auto *grid = qobject_cast<QQuickItem *>(window->find(QStringLiteral("dayGrid")));
    const QList<QQuickItem *> cells = delegatesOf(grid);
    QCOMPARE(cells.size(), 42);
    // 1 March 2026 is a Sunday, so the 14th is the fourteenth cell.
    QQuickItem *today = cells.at(13);
    QCOMPARE(today->property("dayNumber").toString(), QStringLiteral("14"));
    QVERIFY(today->property("isToday").toBool());
    QVERIFY(today->property("showsCover").toBool());
    QCOMPARE(today->property("coverImageName").toString(), coverName);
    // The cover picture loads asynchronously, so the test waits up to 5 s for it to show.
    QVERIFY(QTest::qWaitFor([&] {
        const QList<QQuickItem *> pictures = itemsNamed(today, QStringLiteral("coverPicture"));
        return !pictures.isEmpty() && pictures.first()->isVisible();
    }, 5000));
    auto *border = itemsNamed(today, QStringLiteral("dayBorder")).value(0);
    QVERIFY(border);
    // Today's border is 2 wide; the hover test expects 1 for other cells.
    QCOMPARE(border->property("border").value<QObject *>()->property("width").toInt(), 2);
    // A missing cover file and "default_album" show the placeholder under the dark layer.
    for (int day : {11, 13}) {
        // Day d is at index d - 1 because the month starts in the first cell.
        QQuickItem *cell = cells.at(day - 1);
        QVERIFY(cell->property("showsCover").toBool());
        QVERIFY(QTest::qWaitFor([&] { return !itemsNamed(cell, QStringLiteral("coverPlaceholder")).isEmpty(); }, 2000));
        QVERIFY(itemsNamed(cell, QStringLiteral("coverPlaceholder")).first()->isVisible());
        // The number takes the tone used over covers even when only the placeholder is drawn.
        QCOMPARE(cell->property("numberTone").toString(), CalendarDaysModel::onCoverTone);
    }
    // Index 14 is 15 March, a day without songs.
    QVERIFY(!cells.at(14)->property("showsCover").toBool());

    // The ranking: completions first, with the medals and the listened time.
    QVERIFY(window->find(QStringLiteral("rankingPanel"))->property("visible").toBool());
    const QList<QQuickItem *> titles = itemsNamed(window->window()->contentItem(), QStringLiteral("rankingTitle"));
    // Four songs were completed in fill(), one row each.
    QCOMPARE(titles.size(), 4);
    QCOMPARE(titles.at(0)->property("text").toString(), QStringLiteral("Deep Water"));
    // Deep Water has three completions and Missing Cover two, so completions order the rows.
    QCOMPARE(titles.at(1)->property("text").toString(), QStringLiteral("Missing Cover"));
    QCOMPARE(itemsNamed(window->window()->contentItem(), QStringLiteral("rankingPlayCount")).at(0)->property("text").toString(), QStringLiteral("3"));
    // 3 × 1250 s = 3750 s, 62 minutes and 30 s, shown as minutes:seconds with no hour field.
    QCOMPARE(itemsNamed(window->window()->contentItem(), QStringLiteral("rankingDuration")).at(0)->property("text").toString(), QStringLiteral("62:30"));
    const QList<QQuickItem *> medals = itemsNamed(window->window()->contentItem(), QStringLiteral("medal"));
    QCOMPARE(medals.size(), 4);
    // Every row has a medal item; the third shows and the fourth does not.
    QVERIFY(medals.at(2)->isVisible());
    QVERIFY(!medals.at(3)->isVisible());

    // Playing on while the screen is shown: the observations bring the new figures.
    complete(*window, QStringLiteral("Deep Water"), coverName, 1, 100);
    // QTRY because the new figures arrive through the worker's reads: today's completions go from
    // 4 to 5, all-time plays from 7 to 8.
    QTRY_COMPARE(window->find(QStringLiteral("todayCompletedCard"))->property("value").toString(), QStringLiteral("5"));
    QTRY_COMPARE(window->find(QStringLiteral("totalPlayCountCard"))->property("value").toString(), QStringLiteral("8"));
}

void StatisticsScreenTest::hoverHighlightsRankingRowsAndDays()
{
    const auto window = openWindow(QStringLiteral("en"));
    QVERIFY(window);
    fill(*window);
    QVERIFY(showStatistics(*window));
    // The whole page on screen, so the pointer reaches every row.
    auto *page = qobject_cast<QQuickItem *>(window->find(QStringLiteral("statisticsPage")));
    // The 200 px above the content height leave room for the window's own chrome.
    window->window()->resize(1100, int(page->property("contentHeight").toDouble()) + 200);
    // A short wait so the resized layout settles before positions are mapped.
    QTest::qWait(50);
    auto pointAt = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
    const QColor accent = window->themeManager.currentTheme().accentColor;
    // The accent colour at the given alpha; highlights are compared as exact colours.
    auto tinted = [&](double opacity) {
        QColor color = accent;
        color.setAlphaF(float(opacity));
        return color;
    };

    const QList<QQuickItem *> backgrounds = itemsNamed(window->window()->contentItem(), QStringLiteral("rankingRowBackground"));
    QCOMPARE(backgrounds.size(), 4);
    QQuickItem *second = backgrounds.at(1);
    auto border = [](QQuickItem *item) { return item->property("border").value<QObject *>(); };
    // At rest the second row is tinted at 0.03 while the fourth is transparent.
    QCOMPARE(second->property("color").value<QColor>(), tinted(0.03));
    QCOMPARE(backgrounds.at(3)->property("color").value<QColor>(), QColor(Qt::transparent));
    QTest::mouseMove(window->window(), pointAt(second));
    // Under the pointer the fill rises to 0.08 and the border to 0.3.
    QTRY_COMPARE(second->property("color").value<QColor>(), tinted(0.08));
    QTRY_COMPARE(border(second)->property("color").value<QColor>(), tinted(0.3));

    // A day cell draws a thin accent border under the pointer; today's keeps its own.
    auto *grid = qobject_cast<QQuickItem *>(window->find(QStringLiteral("dayGrid")));
    const QList<QQuickItem *> cells = delegatesOf(grid);
    // Index 8 is 9 March, a day with no mark of its own.
    QQuickItem *ninth = itemsNamed(cells.at(8), QStringLiteral("dayBorder")).value(0);
    QQuickItem *today = itemsNamed(cells.at(13), QStringLiteral("dayBorder")).value(0);
    QVERIFY(ninth && today);
    QCOMPARE(border(ninth)->property("color").value<QColor>().alpha(), 0);
    QTest::mouseMove(window->window(), pointAt(cells.at(8)));
    QTRY_COMPARE(border(ninth)->property("color").value<QColor>(), tinted(0.3));
    QCOMPARE(border(ninth)->property("width").toInt(), 1);
    // The ranking row lets go of its highlight once the pointer has left.
    QTRY_COMPARE(second->property("color").value<QColor>(), tinted(0.03));
    QTest::mouseMove(window->window(), pointAt(cells.at(13)));
    QTRY_COMPARE(border(ninth)->property("color").value<QColor>().alpha(), 0);
    // Today's border stays at 0.5 and width 2 with the pointer on it.
    QCOMPARE(border(today)->property("color").value<QColor>(), tinted(0.5));
    QCOMPARE(border(today)->property("width").toInt(), 2);
}

void StatisticsScreenTest::eachVisitMakesANewViewModel()
{
    const auto window = openWindow(QStringLiteral("en"));
    QVERIFY(window);
    StatisticsScreenController *first = showStatistics(*window);
    QVERIFY(first);
    // Turns null when the view model is deleted, which the test waits for after leaving the tab.
    QPointer<StatisticsViewModel> firstModel = first->viewModel();
    ConsoleCapture::linesOf([&] {
        window->controller()->setSelectedTab(int(PlayModeTab::Songs));
        (void)QTest::qWaitFor([&] { return firstModel.isNull(); }, 3000);
    });
    QVERIFY(firstModel.isNull());
    StatisticsScreenController *second = showStatistics(*window);
    QVERIFY(second);
    // The second visit gets a fresh view model that already observes the statistics.
    QVERIFY(second->viewModel());
    QVERIFY(second->viewModel()->isObserving());
}

void StatisticsScreenTest::monthNavigationCrossesTheYearEnd()
{
    const auto window = openWindow(QStringLiteral("en"));
    QVERIFY(window);
    // 20 December 2026 at 15:00 UTC.
    window->clock.setWallTime(QDateTime(QDate(2026, 12, 20), QTime(15, 0), QTimeZone::utc()));
    // One completion on the 20th, so that day has a cover when December is shown again.
    complete(*window, QStringLiteral("Winter"), coverName, 1, 30);
    StatisticsScreenController *screen = showStatistics(*window);
    QVERIFY(screen);
    auto *title = window->find(QStringLiteral("monthTitle"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("12/2026"));

    click(*window, QStringLiteral("nextMonthButton"));
    // The step after December wraps to January of the next year.
    QCOMPARE(title->property("text").toString(), QStringLiteral("01/2027"));
    auto *grid = qobject_cast<QQuickItem *>(window->find(QStringLiteral("dayGrid")));
    QList<QQuickItem *> cells = delegatesOf(grid);
    QCOMPARE(cells.size(), 42);
    // 1 January 2027 is a Friday: five December days lead in, drawn faint, without their covers.
    QCOMPARE(cells.at(5)->property("dayNumber").toString(), QStringLiteral("1"));
    // Indices 0 to 4 hold 27 to 31 December.
    QCOMPARE(cells.at(0)->property("dayNumber").toString(), QStringLiteral("27"));
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(cells.at(i)->property("numberTone").toString(), CalendarDaysModel::faintTone);
        QVERIFY(!cells.at(i)->property("showsCover").toBool());
    }

    // Two steps back from January 2027 land on November 2026.
    click(*window, QStringLiteral("previousMonthButton"));
    click(*window, QStringLiteral("previousMonthButton"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("11/2026"));
    click(*window, QStringLiteral("nextMonthButton"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("12/2026"));
    cells = delegatesOf(grid);
    // December 2026 begins on a Tuesday; the 20th is today, with its cover.
    QQuickItem *today = cells.at(2 + 19);
    QCOMPARE(today->property("dayNumber").toString(), QStringLiteral("20"));
    QVERIFY(today->property("isToday").toBool());
    // QTRY because the month's songs are read again after navigating back.
    QTRY_VERIFY(today->property("showsCover").toBool()); // the days' songs follow the month
}

// Berlin's clocks went from 02:00 to 03:00 on 29 March 2026, so that day had no 02:30.
void StatisticsScreenTest::clockJumpKeepsYesterdayAndMonthSteps()
{
    const auto window = openWindow(QStringLiteral("en"));
    QVERIFY(window);
    // A real zone with a clock jump; the fake clock's dates are taken in it.
    const QTimeZone berlin("Europe/Berlin");
    window->clock.setTimeZone(berlin);
    // Noon on the day of the jump, clear of the missing hour.
    window->clock.setWallTime(QDateTime(QDate(2026, 3, 29), QTime(12, 0), berlin));
    complete(*window, QStringLiteral("Spring"), coverName, 1, 30);

    // The next day at 02:30: the day of the jump is yesterday, with its song.
    window->clock.setWallTime(QDateTime(QDate(2026, 3, 30), QTime(2, 30), berlin));
    // A guarded pointer, so the test can wait for the controller's deletion after leaving the tab.
    QPointer<StatisticsScreenController> first = showStatistics(*window);
    QVERIFY(first);
    const QList<QQuickItem *> labels = itemsNamed(window->window()->contentItem(), QStringLiteral("dailyDateLabel"));
    QCOMPARE(labels.size(), 7);
    QCOMPARE(labels.at(0)->property("text").toString(), QStringLiteral("Mar 30 (Today)"));
    QCOMPARE(labels.at(1)->property("text").toString(), QStringLiteral("Mar 29 (Yesterday)"));
    // Only the song of the 29th has a card.
    QCOMPARE(itemsNamed(window->window()->contentItem(), QStringLiteral("songCardTitle")).size(), 1);

    // A month later at 02:30, the previous-month button still reaches March.
    ConsoleCapture::linesOf([&] {
        // Leaving the tab deletes the first controller, so the next visit builds a new one at the
        // new time.
        window->controller()->setSelectedTab(int(PlayModeTab::Songs));
        (void)QTest::qWaitFor([&] { return first.isNull(); }, 3000);
    });
    QVERIFY(first.isNull());
    // A month before 29 April 02:30 is 29 March 02:30, a local time Berlin skipped; the
    // previous-month step must still reach March.
    window->clock.setWallTime(QDateTime(QDate(2026, 4, 29), QTime(2, 30), berlin));
    QVERIFY(showStatistics(*window));
    auto *title = window->find(QStringLiteral("monthTitle"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("04/2026"));
    click(*window, QStringLiteral("previousMonthButton"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("03/2026"));
    // 1 March 2026 is a Sunday, so the 29th is the twenty-ninth cell.
    const QList<QQuickItem *> cells = delegatesOf(qobject_cast<QQuickItem *>(window->find(QStringLiteral("dayGrid"))));
    QCOMPARE(cells.size(), 42);
    // 29 March sits at index 28, and its song gives it a cover once the month's songs are read.
    QCOMPARE(cells.at(28)->property("dayNumber").toString(), QStringLiteral("29"));
    QTRY_VERIFY(cells.at(28)->property("showsCover").toBool());
}

void StatisticsScreenTest::chineseTextsAndDates()
{
    const auto window = openWindow(QStringLiteral("zh-Hans"));
    QVERIFY(window);
    fill(*window);
    StatisticsScreenController *screen = showStatistics(*window);
    QVERIFY(screen);
    // The Chinese month title names the year, then the month.
    QCOMPARE(screen->monthTitle(), QStringLiteral("2026年3月"));
    const QList<QQuickItem *> labels = itemsNamed(window->window()->contentItem(), QStringLiteral("dailyDateLabel"));
    QCOMPARE(labels.size(), 7);
    const QString todayText = window->localization.localizedString(QStringLiteral("Statistics.today"));
    const QString yesterdayText = window->localization.localizedString(QStringLiteral("Statistics.yesterday"));
    // A translated text differs from its key, which shows that the Chinese strings were loaded.
    QVERIFY(todayText != QStringLiteral("Statistics.today"));
    QCOMPARE(labels.at(0)->property("text").toString(), QStringLiteral("3月14日 (") + todayText + QLatin1Char(')'));
    QCOMPARE(labels.at(1)->property("text").toString(), QStringLiteral("3月13日 (") + yesterdayText + QLatin1Char(')'));
    const QString hours = window->localization.localizedString(QStringLiteral("Statistics.hours"));
    const QString minutes = window->localization.localizedString(QStringLiteral("Statistics.minutes"));
    // 3795 s gives 1 hour and 3 minutes, joined with the localized unit words.
    QCOMPARE(screen->todayDurationText(), QStringLiteral("1") + hours + QStringLiteral("3") + minutes);
    QCOMPARE(window->find(QStringLiteral("statisticsTitle"))->property("text").toString(),
             window->localization.localizedString(QStringLiteral("Statistics.title")));

    // Back to English while the screen is shown: texts and dates follow.
    ConsoleCapture::linesOf([&] { window->localization.setLanguage(QStringLiteral("en")); });
    // The controller rebuilds its texts on the language change without the tab being visited
    // again.
    QCOMPARE(screen->monthTitle(), QStringLiteral("03/2026"));
    // The label found before the switch is the same item; its text changes in place.
    QCOMPARE(labels.at(0)->property("text").toString(), QStringLiteral("Mar 14 (Today)"));
    QCOMPARE(screen->todayDurationText(), QStringLiteral("1h 3m"));
    QCOMPARE(window->find(QStringLiteral("statisticsTitle"))->property("text").toString(), QStringLiteral("Listening Statistics"));
}

void StatisticsScreenTest::rankingCountsReadAsCounts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QStringList>("suffixes");
    // The ranking of fill(): three completions, two, then two songs completed once.
    const QStringList counts = {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1")};
    // English puts the singular after a count of one and the plural after any other.
    QTest::newRow("english") << "en" << counts
                             << QStringList{QStringLiteral("plays"), QStringLiteral("plays"), QStringLiteral("play"), QStringLiteral("play")};
    // Chinese has a single form for every count.
    QTest::newRow("chinese, one form") << "zh-Hans" << counts
                                       << QStringList{QStringLiteral("次播放"), QStringLiteral("次播放"), QStringLiteral("次播放"),
                                                      QStringLiteral("次播放")};
}

void StatisticsScreenTest::rankingCountsReadAsCounts()
{
    QFETCH(QString, language);
    QFETCH(QStringList, counts);
    QFETCH(QStringList, suffixes);
    const auto window = openWindow(language);
    QVERIFY(window);
    fill(*window);
    QVERIFY(showStatistics(*window));
    const auto texts = [&](const char *objectName) {
        QStringList found;
        for (QQuickItem *item : itemsNamed(window->window()->contentItem(), QString::fromLatin1(objectName)))
            found << item->property("text").toString();
        return found;
    };
    QCOMPARE(texts("rankingPlayCount"), counts);
    QCOMPARE(texts("rankingPlayCountSuffix"), suffixes);

    // The other language while the screen is shown: the words follow.
    const bool english = language == QStringLiteral("en");
    // Switch to the other language, then check the suffix after a count of one (row 2) and after a
    // count of three (row 0).
    ConsoleCapture::linesOf([&] { window->localization.setLanguage(english ? QStringLiteral("zh-Hans") : QStringLiteral("en")); });
    QCOMPARE(texts("rankingPlayCountSuffix").at(2), english ? QStringLiteral("次播放") : QStringLiteral("play"));
    QCOMPARE(texts("rankingPlayCountSuffix").at(0), english ? QStringLiteral("次播放") : QStringLiteral("plays"));
}

void StatisticsScreenTest::rendersInBothLanguages()
{
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        const QString suffix = language == QStringLiteral("en") ? QString() : QStringLiteral("-zh");
        // init() replaces the environment, so each language starts on a new database without going
        // through cleanup().
        init(); // a fresh database for each language
        {
            // Each window lives in its own block, so it is destroyed before the next one opens.
            const auto window = openWindow(language);
            QVERIFY(window);
            QVERIFY(showStatistics(*window));
            ConsoleCapture::linesOf([&] { window->render(QStringLiteral("statistics-empty") + suffix + QStringLiteral(".png")); });
            renderWholePage(*window, QStringLiteral("statistics-empty-page") + suffix + QStringLiteral(".png"));
        }
        {
            const auto window = openWindow(language);
            QVERIFY(window);
            fill(*window);
            // Seven more songs of 30 to 36 s, odd ones with the real cover and even ones with the
            // placeholder, so the ranking and today's records run longer than with fill() alone.
            for (int i = 0; i < 7; ++i)
                complete(*window, QStringLiteral("Filler %1").arg(i), i % 2 ? coverName : QStringLiteral("default_album"), 1, 30 + i);
            QVERIFY(showStatistics(*window));
            ConsoleCapture::linesOf([&] { window->render(QStringLiteral("statistics") + suffix + QStringLiteral(".png")); });
            renderWholePage(*window, QStringLiteral("statistics-page") + suffix + QStringLiteral(".png"));
        }
    }
}

// Another process holds the statistics database (a backup, a shell in a transaction) through a
// song change, the statistics screen's first load and the laboratory's reset: the window answers
// all along, the screen shows what has been committed, and the writes land once the lock goes.
void StatisticsScreenTest::heldDatabaseNeverHoldsUpTheWindow()
{
    const auto window = openWindow(QStringLiteral("en"));
    QVERIFY(window);
    // The song files below hold the four bytes of "fake", the size this entry gives a 200 s
    // duration in the fake audio.
    window->audio.durationsBySize.insert(4, 200.0);
    QList<Song> songs;
    // Real files in the environment's root, so the player can open them.
    for (const QString &title : {QStringLiteral("Before"), QStringLiteral("During")}) {
        const QString path = m_environment->root() + QLatin1Char('/') + title + QStringLiteral(".mp3");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("fake");
        songs.append(Song(title, QStringLiteral("Artist"), QStringLiteral("Album"), 1, 2020, QString(), 200.0, path, coverName));
    }
    // The first song is started and its writes stored before the lock is taken.
    ConsoleCapture::linesOf([&] {
        window->player.playSong(songs[0], songs);
        window->database.waitForWrites();
    });
    // 20 s listened to the first song.
    window->clock.advance(20000);

    // A second connection to the same file. BEGIN IMMEDIATE takes SQLite's write lock and holds it
    // until COMMIT, so every write from the window waits.
    SQLite::Database holder(window->database.filePath().toStdString(), SQLite::OPEN_READWRITE);
    holder.exec("BEGIN IMMEDIATE");
    ConsoleCapture console;
    // Records the longest time the event loop went without running, checked after the commit.
    const EventLoopWatch watch;
    window->player.playSong(songs[1], songs); // the first song's 20 s and the second's session wait
    // The song change queues writes that cannot commit yet.
    QVERIFY(window->database.dbQueue()->hasPendingWrites());
    StatisticsScreenController *screen = showStatistics(*window);
    QVERIFY(screen);
    // Only the first song's session had been committed, so the count reads 1 while the lock is
    // held.
    QTRY_COMPARE(screen->totalPlayCountText(), QStringLiteral("1")); // what has been committed
    window->clock.advance(7000);
    // 7 s on the second song before pausing.
    window->player.pause();

    // The reset waits for its turn no longer than a statement would wait for the lock, then says so.
    window->controller()->setShowLaboratory(true);
    QTRY_VERIFY(window->find(QStringLiteral("cleanDataRow")));
    window->click(QStringLiteral("cleanDataRow"));
    QTRY_VERIFY(window->item(QStringLiteral("confirmationConfirmButton"))->isVisible());
    window->click(QStringLiteral("confirmationConfirmButton"));
    // The failure note must appear within three busy timeouts.
    QTRY_VERIFY_WITH_TIMEOUT(window->item(QStringLiteral("cleanDataFailure"))->isVisible(), 3 * StatisticsDatabase::busyTimeoutMilliseconds);

    // Releasing the lock lets the queued writes land, and the screen picks them up: the count
    // becomes 2.
    holder.exec("COMMIT");
    QTRY_COMPARE(screen->totalPlayCountText(), QStringLiteral("2"));
    // No stall of the event loop reached half the busy timeout over the whole run.
    QVERIFY2(watch.longestGapMilliseconds() < StatisticsDatabase::busyTimeoutMilliseconds / 2,
             qPrintable(QString::number(watch.longestGapMilliseconds())));
    window->database.waitForWrites();
    const QStringList lines = console.finish();
    // The reset reports its failure to get the lock.
    QVERIFY(lines.contains(QStringLiteral("Failed to reset statistics database: database is locked")));
    // No statistics write reported a failure: they waited and committed once the lock was gone.
    QVERIFY2(lines.filter(QStringLiteral("[Statistics] Failed")).isEmpty(), qPrintable(lines.join(u'\n')));
    SQLite::Database reader(window->database.filePath().toStdString(), SQLite::OPEN_READONLY);
    // 20 s for the first song and 7 s for the second; the all-time total is their sum, 27.
    QCOMPARE(reader.execAndGet("SELECT group_concat(songTitle || ' ' || accumulatedDuration, ', ') FROM playingSessions").getString(),
             std::string("Before 20, During 7"));
    QCOMPARE(reader.execAndGet("SELECT totalDuration FROM appStatistics").getInt64(), 27);
}

QTEST_MAIN(StatisticsScreenTest)
#include "tst_statistics_screen.moc"
