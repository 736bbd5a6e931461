#pragma once

#include "DatabaseQueue.h"
#include "ScreenRecords.h"
#include "StatisticsRecords.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <optional>

class LocalizationManager;
class StatisticsManager;

// The model of the statistics screen. Holds the all-time totals, today's totals, the all-time
// top ten, the 42 days of the month calendar and the last seven days' records. The all-time row,
// today's row and today's sessions are observed in the database, so every recording write reaches
// the screen; the rest is read on request (loadData, each time the screen comes into view).
// After midnight the "today" observations move to the new day. Main thread only.
//
// Nothing here waits for the database: every read runs on its read worker and its result comes
// back through the event loop, showing what has been committed; when writes were still queued at
// a request (another process may be holding the file), the figures are read again once they land.
// A result that a newer request of the same kind has overtaken is dropped.
class StatisticsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant appStats READ appStatsValue NOTIFY appStatsChanged)
    Q_PROPERTY(QVariant todayStats READ todayStatsValue NOTIFY todayStatsChanged)
    Q_PROPERTY(QVariantList topSongs READ topSongsList NOTIFY topSongsChanged)
    Q_PROPERTY(QVariantList calendarDays READ calendarDaysList NOTIFY calendarDaysChanged)
    Q_PROPERTY(QDateTime selectedMonth READ selectedMonth NOTIFY selectedMonthChanged)
    Q_PROPERTY(QVariantList dailyRecords READ dailyRecordsList NOTIFY dailyRecordsChanged)

public:
    static constexpr int rankingLimit = 10;
    static constexpr int calendarCellCount = 42;
    static constexpr int dailyRecordDays = 7;

    StatisticsViewModel(StatisticsManager &manager, Qt::DayOfWeek firstDayOfWeek, QObject *parent = nullptr);
    ~StatisticsViewModel() override;

    Q_INVOKABLE void loadData();
    Q_INVOKABLE void loadStatistics();
    Q_INVOKABLE void loadCalendarDays();
    Q_INVOKABLE void loadDailyRecords();
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void changeMonth(int months);
    // "1h 5m"-style text with the string table's suffixes; minutes only below one hour.
    Q_INVOKABLE QString formatDuration(qint64 seconds) const;
    // The same with the suffixes of the given string tables.
    static QString formatDuration(qint64 seconds, const LocalizationManager &texts);

    void setupObservations();

    const std::optional<AppStatistics> &appStats() const { return m_appStats; }
    const std::optional<DailyStatistics> &todayStats() const { return m_todayStats; }
    const QList<SongRankingItem> &topSongs() const { return m_topSongs; }
    const QList<DayItem> &calendarDays() const { return m_calendarDays; }
    const QList<DailyRecord> &dailyRecords() const { return m_dailyRecords; }
    QDateTime selectedMonth() const { return m_selectedMonth; }
    // The local day that the "today" observations follow.
    QDate observedDay() const { return m_observedDay; }
    Qt::DayOfWeek firstDayOfWeek() const { return m_firstDayOfWeek; }
    StatisticsManager &manager() const { return m_manager; }
    bool isObserving() const;

signals:
    void appStatsChanged();
    void todayStatsChanged();
    void topSongsChanged();
    void calendarDaysChanged();
    void selectedMonthChanged();
    void dailyRecordsChanged();

private:
    void startTotalsObservation();
    void startTodayObservations();
    bool moveToTodayIfDayChanged();
    void scheduleMidnightCheck();
    void setAppStats(const std::optional<AppStatistics> &value);
    void setTodayStats(const std::optional<DailyStatistics> &value);
    void setTopSongs(const QList<SongRankingItem> &value);
    void loadFiguresOnRequest();
    void readFiguresOnRequest();
    void loadRankingAndToday();
    void showCalendarDays(const QList<DayItem> &cells);
    void showDailyRecords(const QList<DailyRecord> &records);
    // Runs the fetch where it does not hold up the main thread (at once for sample figures) and
    // applies its result, unless a later request of the same kind has been made meanwhile.
    template <typename Fetch, typename Apply>
    void query(int &generation, Fetch fetch, Apply apply);

    QVariant appStatsValue() const;
    QVariant todayStatsValue() const;
    QVariantList topSongsList() const;
    QVariantList calendarDaysList() const;
    QVariantList dailyRecordsList() const;

    StatisticsManager &m_manager;
    Qt::DayOfWeek m_firstDayOfWeek;
    std::optional<AppStatistics> m_appStats;
    std::optional<DailyStatistics> m_todayStats;
    QList<SongRankingItem> m_topSongs;
    QList<DayItem> m_calendarDays;
    QDateTime m_selectedMonth;
    QList<DailyRecord> m_dailyRecords;
    DatabaseObservation m_appStatsCancellable;
    DatabaseObservation m_todayStatsCancellable;
    DatabaseObservation m_dailyRecordsCancellable;
    QDate m_observedDay;
    QTimer m_midnightTimer;
    // Requests made of each kind; a result carries the number of its own.
    int m_rankingRequests = 0;
    int m_calendarRequests = 0;
    int m_recordRequests = 0;
    bool m_awaitingQueuedWrites = false;
};
