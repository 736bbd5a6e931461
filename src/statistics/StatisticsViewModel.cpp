/*
 * Holds the figures a statistics screen shows and keeps them current in two ways. Three
 * observations on the manager's database report the all-time row, today's row and the number of
 * today's sessions whenever they change, and each report is applied through this object's event
 * loop. The rankings, calendar and recent days are read on request through query, whose generation
 * counters drop replies overtaken by a newer request. A single-shot timer fires just after local
 * midnight and restarts today's observations for the new day. With the manager's mock flag set,
 * every read runs at once and nothing is observed.
 */
#include "StatisticsViewModel.h"

#include "Clock.h"
#include "Console.h"
#include "LocalCalendar.h"
#include "LocalizationManager.h"
#include "StatisticsDatabase.h"
#include "StatisticsLines.h"
#include "StatisticsManager.h"
#include "StoredDate.h"


using StatisticsLines::number;

namespace {

// Starts an observation on the manager's database; without a connection the error handler hears
// of it at once and nothing is observed.
template <typename T>
DatabaseObservation observe(StatisticsManager &manager, std::function<T(SQLite::Database &)> fetch,
                            std::function<void(const T &)> onValue, std::function<void(const QString &)> onError)
{
    DatabaseQueue *queue = manager.database().dbQueue();
    if (!queue) {
        onError(StatisticsLines::describe(DatabaseUnavailableError()));
        return {};
    }
    return queue->observe<T>(std::move(fetch), std::move(onValue), std::move(onError));
}

} // namespace

StatisticsViewModel::StatisticsViewModel(StatisticsManager &manager, Qt::DayOfWeek firstDayOfWeek, QObject *parent)
    : QObject(parent), m_manager(manager), m_firstDayOfWeek(firstDayOfWeek), m_selectedMonth(manager.clock().now())
{
    // Each firing either restarts today's observations, which reschedule the timer, or reschedules
    // it directly, so one check is always pending while observing.
    m_midnightTimer.setSingleShot(true);
    connect(&m_midnightTimer, &QTimer::timeout, this, [this] {
        if (!moveToTodayIfDayChanged())
            scheduleMidnightCheck();
    });
    // Mock data is switched off before setupObservations reads the flag.
    m_manager.setUseMockData(false);
    setupObservations();
}

StatisticsViewModel::~StatisticsViewModel()
{
    // All three observations are cancelled before the members they report to go away.
    m_appStatsCancellable.cancel();
    m_todayStatsCancellable.cancel();
    m_dailyRecordsCancellable.cancel();
}

bool StatisticsViewModel::isObserving() const
{
    // True only when all three observations are running.
    return m_appStatsCancellable.isActive() && m_todayStatsCancellable.isActive() && m_dailyRecordsCancellable.isActive();
}

void StatisticsViewModel::setupObservations()
{
    // Mock mode loads once and starts no observations, so nothing refreshes by itself.
    if (m_manager.useMockData()) {
        loadStatistics();
        return;
    }
    startTotalsObservation();
    startTodayObservations();
    loadData();
}

void StatisticsViewModel::startTotalsObservation()
{
    m_appStatsCancellable = observe<std::optional<AppStatistics>>(
        m_manager,
        [](SQLite::Database &db) { return RecordStore::fetchById<AppStatistics>(db, AppStatistics::rowId); },
        [this](const std::optional<AppStatistics> &row) {
            Console::printLine(QStringLiteral("[StatisticsVM] Received appStats update: totalDuration=")
                               + number(row ? row->totalDuration : 0) + QStringLiteral(", playCount=")
                               + number(row ? row->totalPlayCount : 0));
            // The row is copied into the queued call and applied later through this object's event
            // loop, not inside the observation callback.
            QMetaObject::invokeMethod(this, [this, row] { setAppStats(row); }, Qt::QueuedConnection);
        },
        [](const QString &error) { Console::printLine(QStringLiteral("[StatisticsVM] AppStats observation error: ") + error); });
}

// Today's row and the number of today's sessions, for the day current when they start.
void StatisticsViewModel::startTodayObservations()
{
    const Clock &clock = m_manager.clock();
    const QDateTime now = clock.now();
    // The local date these observations are for; moveToTodayIfDayChanged compares the current date
    // against it.
    m_observedDay = now.toTimeZone(clock.timeZone()).date();
    const QString key = LocalCalendar::dayKey(now, clock.timeZone());
    // The half-open range of the local day, so a session starting exactly at the next midnight
    // counts for the next day.
    const LocalCalendar::DayRange range = LocalCalendar::dayRange(now, clock.timeZone());

    m_todayStatsCancellable = observe<std::optional<DailyStatistics>>(
        m_manager,
        [key](SQLite::Database &db) { return RecordStore::fetchFirst<DailyStatistics>(db, "date", SqlValues::text(key)); },
        [this](const std::optional<DailyStatistics> &row) {
            Console::printLine(QStringLiteral("[StatisticsVM] Received todayStats update: playCount=")
                               + number(row ? row->playCount : 0) + QStringLiteral(", completedCount=")
                               + number(row ? row->completedCount : 0));
            QMetaObject::invokeMethod(this, [this, row] {
                // A row of a day that has ended is not today's.
                if (!moveToTodayIfDayChanged())
                    setTodayStats(row);
            }, Qt::QueuedConnection);
        },
        [](const QString &error) { Console::printLine(QStringLiteral("[StatisticsVM] TodayStats observation error: ") + error); });

    m_dailyRecordsCancellable = observe<qint64>(
        m_manager,
        [range](SQLite::Database &db) {
            SQLite::Statement statement(db, "SELECT COUNT(*) FROM \"playingSessions\" WHERE \"startTime\" >= ? AND \"startTime\" < ?");
            SqlValues::bind(statement, 1, SqlValues::date(range.start));
            SqlValues::bind(statement, 2, SqlValues::date(range.end));
            statement.executeStep();
            // The count serves only as a change signal: any change reloads all daily records.
            return qint64(statement.getColumn(0).getInt64());
        },
        [this](const qint64 &count) {
            Console::printLine(QStringLiteral("[StatisticsVM] PlayingSessions count changed: ") + number(count)
                               + QStringLiteral(", reloading daily records"));
            QMetaObject::invokeMethod(this, [this] { loadDailyRecords(); }, Qt::QueuedConnection);
        },
        [](const QString &error) { Console::printLine(QStringLiteral("[StatisticsVM] DailyRecords observation error: ") + error); });

    scheduleMidnightCheck();
}

bool StatisticsViewModel::moveToTodayIfDayChanged()
{
    // Nothing moves in mock mode or when today's observation never started, as when no database
    // connection was available.
    if (m_manager.useMockData() || !m_todayStatsCancellable.isActive())
        return false;
    const Clock &clock = m_manager.clock();
    if (clock.now().toTimeZone(clock.timeZone()).date() == m_observedDay)
        return false;
    // Replaces both of today's observations with ones for the new day and reschedules the midnight
    // timer.
    startTodayObservations();
    return true;
}

void StatisticsViewModel::scheduleMidnightCheck()
{
    const Clock &clock = m_manager.clock();
    const QDateTime now = clock.now();
    const QDateTime nextDay = LocalCalendar::dayRange(now, clock.timeZone()).end;
    // The delay is clamped to between zero and one day, plus one millisecond so the timer fires
    // after midnight rather than on its last instant, where the date would still match. At 500 ms
    // before midnight it waits 501 ms.
    m_midnightTimer.start(int(std::clamp<qint64>(now.msecsTo(nextDay), 0, 24 * 3600 * 1000)) + 1);
}

template <typename Fetch, typename Apply>
void StatisticsViewModel::query(int &generation, Fetch fetch, Apply apply)
{
    // Each call takes a new number, and deliver applies a value only if no later request has
    // started since; if month changes send requests 1 and 2, a late reply to 1 is dropped.
    const int request = ++generation;
    // generation is a member taken by reference, valid as long as this object is.
    auto deliver = [this, &generation, request, apply = std::move(apply)](const auto &value) {
        if (request == generation)
            apply(value);
    };
    // With mock data the fetch runs now and its value is applied before query returns.
    if (m_manager.useMockData())
        deliver(fetch());
    else
        m_manager.queryLater(this, std::move(fetch), std::move(deliver));
}

void StatisticsViewModel::loadStatistics()
{
    setAppStats(m_manager.getAppStatistics());
    // The all-time row is read directly here, as mock mode has no observation for it.
    loadFiguresOnRequest();
}

void StatisticsViewModel::loadData()
{
    if (m_manager.useMockData()) {
        loadStatistics();
        return;
    }
    // Catches a missed midnight before reading, so today's figures are not read for the old day.
    moveToTodayIfDayChanged();
    loadFiguresOnRequest();
}

// Everything but the all-time row, which comes from its observation.
void StatisticsViewModel::loadFiguresOnRequest()
{
    // Reads now, then once more after the manager's queued writes have landed, so counts still
    // waiting in the queue show up.
    readFiguresOnRequest();
    if (m_awaitingQueuedWrites || m_manager.useMockData())
        return;
    // Stores whether a follow-up was scheduled, so at most one is pending and a later call can ask
    // again when none was.
    m_awaitingQueuedWrites = m_manager.whenQueuedWritesLand(this, [this] {
        m_awaitingQueuedWrites = false;
        readFiguresOnRequest();
    });
}

void StatisticsViewModel::readFiguresOnRequest()
{
    loadRankingAndToday();
    loadCalendarDays();
    loadDailyRecords();
}

void StatisticsViewModel::loadRankingAndToday()
{
    const QDateTime now = m_manager.clock().now();
    const QTimeZone zone = m_manager.clock().timeZone();
    StatisticsManager &manager = m_manager;
    query(
        m_rankingRequests,
        [&manager, now, zone] { return std::make_pair(manager.getTopSongs(rankingLimit), manager.getDailyStatistics(now, zone)); },
        [this](const std::pair<QList<SongRankingItem>, std::optional<DailyStatistics>> &figures) {
            setTopSongs(figures.first);
            setTodayStats(figures.second);
        });
}

void StatisticsViewModel::loadCalendarDays()
{
    const QTimeZone zone = m_manager.clock().timeZone();
    const QDate month = m_selectedMonth.toTimeZone(zone).date();
    const QList<QDate> days = LocalCalendar::monthGrid(month.year(), month.month(), m_firstDayOfWeek);
    // An empty grid leaves the shown calendar untouched.
    if (days.isEmpty())
        return;
    QList<DayItem> cells;
    cells.reserve(days.size());
    for (const QDate &day : days) {
        DayItem cell;
        cell.date = day.startOfDay(zone);
        cells.append(cell);
    }
    // Another month's grid shows its days at once; their songs follow when the read comes back.
    if (m_calendarDays.size() != cells.size() || m_calendarDays.first().date != cells.first().date) {
        // Skipped for a reload of the same grid, so its songs stay on screen until the read
        // returns; an empty m_calendarDays differs in size, so first() is never called on it.
        m_calendarDays = cells;
        emit calendarDaysChanged();
    }
    StatisticsManager &manager = m_manager;
    query(
        m_calendarRequests,
        [&manager, cells, zone] {
            // Works on a copy of the bare cells; a day without a top song keeps its song fields
            // empty.
            QList<DayItem> filled = cells;
            for (DayItem &cell : filled) {
                if (const std::optional<DayTopSong> top = manager.getMostPlayedSongForDate(cell.date, zone)) {
                    cell.topSong = top->songTitle;
                    cell.coverImageName = top->coverImageName;
                    cell.playCount = top->playCount;
                }
            }
            return filled;
        },
        [this](const QList<DayItem> &filled) { showCalendarDays(filled); });
}

void StatisticsViewModel::showCalendarDays(const QList<DayItem> &cells)
{
    for (const DayItem &cell : cells) {
        QString line = QStringLiteral("[StatisticsVM] Date: ") + StoredDate::describe(cell.date);
        if (cell.topSong)
            line += QStringLiteral(", Found: ") + *cell.topSong + QStringLiteral(", Cover: ") + cell.coverImageName.value_or(QString());
        else
            line += QStringLiteral(", Found: nil");
        Console::printLine(line);
    }
    // The filled cells replace the whole grid, including the bare cells shown for a new month.
    m_calendarDays = cells;
    emit calendarDaysChanged();
}

void StatisticsViewModel::loadDailyRecords()
{
    Console::printLine(QStringLiteral("[StatisticsVM] loadDailyRecords called"));
    const Clock &clock = m_manager.clock();
    const QTimeZone zone = clock.timeZone();
    QList<QDateTime> dates;
    // Offsets 0, -1 and so on down to 1 - dailyRecordDays, today first; with 7 that is today and
    // the six days before.
    for (int offset = 0; offset > -dailyRecordDays; --offset)
        dates.append(LocalCalendar::addDays(clock.now(), offset, zone));
    StatisticsManager &manager = m_manager;
    query(
        m_recordRequests,
        [&manager, dates, zone] {
            QList<DailyRecord> records;
            records.reserve(dates.size());
            for (const QDateTime &date : dates) {
                DailyRecord record;
                record.date = date;
                // Each day's ranking holds at most rankingLimit songs and may be empty.
                record.topSongs = manager.getTopPlayedSongsForDate(date, zone, rankingLimit);
                records.append(record);
            }
            return records;
        },
        [this](const QList<DailyRecord> &records) { showDailyRecords(records); });
}

void StatisticsViewModel::showDailyRecords(const QList<DailyRecord> &records)
{
    const QTimeZone zone = m_manager.clock().timeZone();
    for (const DailyRecord &record : records)
        Console::printLine(QStringLiteral("[StatisticsVM] Date: ") + LocalCalendar::dayKey(record.date, zone) + QStringLiteral(", found ")
                           + number(record.topSongs.size()) + QStringLiteral(" songs"));
    m_dailyRecords = records;
    emit dailyRecordsChanged();
    Console::printLine(QStringLiteral("[StatisticsVM] Loaded ") + number(m_dailyRecords.size()) + QStringLiteral(" daily records"));
}

void StatisticsViewModel::previousMonth() { changeMonth(-1); }

void StatisticsViewModel::nextMonth() { changeMonth(1); }

void StatisticsViewModel::changeMonth(int months)
{
    const QDateTime moved = LocalCalendar::addMonths(m_selectedMonth, months, m_manager.clock().timeZone());
    // An invalid result leaves the month as it was and emits nothing.
    if (!moved.isValid())
        return;
    m_selectedMonth = moved;
    emit selectedMonthChanged();
    // Only the calendar depends on the selected month, so only it is reloaded.
    loadCalendarDays();
}

QString StatisticsViewModel::formatDuration(qint64 seconds) const
{
    return formatDuration(seconds, LocalizationManager::shared());
}

QString StatisticsViewModel::formatDuration(qint64 seconds, const LocalizationManager &texts)
{
    // Seconds below a minute are dropped: 3725 gives 1 hour and 2 minutes, 125 gives 2 minutes.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    // Below an hour only minutes are shown, so 59 seconds reads as 0 minutes.
    if (seconds < 3600)
        return number(minutes) + texts.localizedString(QStringLiteral("Statistics.minutes"));
    return number(hours) + texts.localizedString(QStringLiteral("Statistics.hours")) + number(minutes)
           + texts.localizedString(QStringLiteral("Statistics.minutes"));
}

void StatisticsViewModel::setAppStats(const std::optional<AppStatistics> &value)
{
    m_appStats = value;
    emit appStatsChanged();
}

void StatisticsViewModel::setTodayStats(const std::optional<DailyStatistics> &value)
{
    m_todayStats = value;
    emit todayStatsChanged();
}

void StatisticsViewModel::setTopSongs(const QList<SongRankingItem> &value)
{
    m_topSongs = value;
    emit topSongsChanged();
}

QVariant StatisticsViewModel::appStatsValue() const
{
    // A missing row is exposed as a QVariant holding nullptr rather than a default record.
    return m_appStats ? QVariant::fromValue(*m_appStats) : QVariant::fromValue(nullptr);
}

QVariant StatisticsViewModel::todayStatsValue() const
{
    return m_todayStats ? QVariant::fromValue(*m_todayStats) : QVariant::fromValue(nullptr);
}

QVariantList StatisticsViewModel::topSongsList() const { return toVariantList(m_topSongs); }

QVariantList StatisticsViewModel::calendarDaysList() const { return toVariantList(m_calendarDays); }

QVariantList StatisticsViewModel::dailyRecordsList() const { return toVariantList(m_dailyRecords); }
