#pragma once

#include "CalendarDaysModel.h"
#include "DailyRecordsModel.h"
#include "LocalizationManager.h"
#include "SongRankingModel.h"
#include "StatisticsViewModel.h"

#include <QColor>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class StatisticsManager;

// A theme colour at the opacity a statistics view lays over it.
class ThemeTint : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QColor of(const QColor &color, double opacity);
};

// What the statistics screen shows: it makes the screen's own StatisticsViewModel when the screen
// is created (so each visit of the statistics tab starts a new one) and turns its figures into
// the texts of the cards, the month title, the weekday titles and the three lists (daily records,
// calendar days, ranking). Texts and dates follow the interface language.
class StatisticsScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(LocalizationManager *localization READ localization WRITE setLocalization NOTIFY localizationChanged)
    Q_PROPERTY(StatisticsViewModel *viewModel READ viewModel NOTIFY viewModelChanged)

    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
    Q_PROPERTY(QString todayDurationTitle READ todayDurationTitle NOTIFY textsChanged)
    Q_PROPERTY(QString todayPlayCountTitle READ todayPlayCountTitle NOTIFY textsChanged)
    Q_PROPERTY(QString todayCompletedTitle READ todayCompletedTitle NOTIFY textsChanged)
    Q_PROPERTY(QString totalDurationTitle READ totalDurationTitle NOTIFY textsChanged)
    Q_PROPERTY(QString totalPlayCountTitle READ totalPlayCountTitle NOTIFY textsChanged)
    Q_PROPERTY(QString totalCompletedTitle READ totalCompletedTitle NOTIFY textsChanged)
    Q_PROPERTY(QString dailyRecordsTitle READ dailyRecordsTitle NOTIFY textsChanged)
    Q_PROPERTY(QString noRecordsText READ noRecordsText NOTIFY textsChanged)
    Q_PROPERTY(QString monthlyFavoriteTitle READ monthlyFavoriteTitle NOTIFY textsChanged)
    Q_PROPERTY(QString popularSongsTitle READ popularSongsTitle NOTIFY textsChanged)
    // Seven titles beginning with the locale's first day of the week, as the day grid does.
    Q_PROPERTY(QStringList weekdayTitles READ weekdayTitles NOTIFY textsChanged)

    Q_PROPERTY(QString todayDurationText READ todayDurationText NOTIFY todayFiguresChanged)
    Q_PROPERTY(QString todayPlayCountText READ todayPlayCountText NOTIFY todayFiguresChanged)
    Q_PROPERTY(QString todayCompletedText READ todayCompletedText NOTIFY todayFiguresChanged)
    Q_PROPERTY(bool hasTotals READ hasTotals NOTIFY totalFiguresChanged)
    Q_PROPERTY(QString totalDurationText READ totalDurationText NOTIFY totalFiguresChanged)
    Q_PROPERTY(QString totalPlayCountText READ totalPlayCountText NOTIFY totalFiguresChanged)
    Q_PROPERTY(QString totalCompletedText READ totalCompletedText NOTIFY totalFiguresChanged)

    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY monthTitleChanged)
    Q_PROPERTY(bool showsDailyRecords READ showsDailyRecords NOTIFY dailyRecordsShownChanged)
    Q_PROPERTY(bool showsRanking READ showsRanking NOTIFY rankingShownChanged)
    Q_PROPERTY(DailyRecordsModel *dailyRecords READ dailyRecords CONSTANT)
    Q_PROPERTY(CalendarDaysModel *calendarDays READ calendarDays CONSTANT)
    Q_PROPERTY(SongRankingModel *ranking READ ranking CONSTANT)

public:
    explicit StatisticsScreenController(QObject *parent = nullptr);
    ~StatisticsScreenController() override;

    // Makes the view model on this manager (which starts its observations and loads its figures).
    // The QML element does this itself with the engine's statistics.
    void start(StatisticsManager &manager);

    LocalizationManager *localization() const { return m_localization; }
    void setLocalization(LocalizationManager *localization);
    StatisticsViewModel *viewModel() const { return m_viewModel.get(); }

    QString title() const { return text("Statistics.title"); }
    QString subtitle() const { return text("Statistics.subtitle"); }
    QString todayDurationTitle() const { return text("Statistics.todayDuration"); }
    QString todayPlayCountTitle() const { return text("Statistics.todayPlayCount"); }
    QString todayCompletedTitle() const { return text("Statistics.todayCompleted"); }
    QString totalDurationTitle() const { return text("Statistics.totalDuration"); }
    QString totalPlayCountTitle() const { return text("Statistics.totalPlayCount"); }
    QString totalCompletedTitle() const { return text("Statistics.totalCompleted"); }
    QString dailyRecordsTitle() const { return text("Statistics.dailyRecords"); }
    QString noRecordsText() const { return text("Statistics.noRecords"); }
    QString monthlyFavoriteTitle() const { return text("Statistics.monthlyFavorite"); }
    QString popularSongsTitle() const { return text("Statistics.popularSongs"); }
    // The word after a ranking row's play count: singular for exactly one.
    QString playCountSuffix(qint64 count) const;
    QStringList weekdayTitles() const;

    QString todayDurationText() const;
    QString todayPlayCountText() const;
    QString todayCompletedText() const;
    bool hasTotals() const;
    QString totalDurationText() const;
    QString totalPlayCountText() const;
    QString totalCompletedText() const;

    QString monthTitle() const;
    bool showsDailyRecords() const { return m_dailyRecords.count() > 0; }
    bool showsRanking() const { return m_ranking.count() > 0; }
    DailyRecordsModel *dailyRecords() { return &m_dailyRecords; }
    CalendarDaysModel *calendarDays() { return &m_calendarDays; }
    SongRankingModel *ranking() { return &m_ranking; }

    // The screen came into view.
    Q_INVOKABLE void loadData();
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void localizationChanged();
    void viewModelChanged();
    void textsChanged();
    void todayFiguresChanged();
    void totalFiguresChanged();
    void monthTitleChanged();
    void dailyRecordsShownChanged();
    void rankingShownChanged();

private:
    QString text(const char *key) const;
    const LocalizationManager &texts() const;
    QLocale locale() const;
    void languageChanged();
    void showCalendarDays();
    void showDailyRecords();

    QPointer<LocalizationManager> m_localization;
    std::unique_ptr<StatisticsViewModel> m_viewModel;
    Qt::DayOfWeek m_firstDayOfWeek = Qt::Monday;
    DailyRecordsModel m_dailyRecords;
    CalendarDaysModel m_calendarDays;
    SongRankingModel m_ranking;
};
