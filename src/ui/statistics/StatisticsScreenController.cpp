/*
 * Drives the statistics screen: componentComplete picks the localization and statistics from the
 * engine's UiServices, and start builds a StatisticsViewModel and wires its change signals into
 * the three list models and the figure signals. Every text getter reads the view model and the
 * interface language at call time. Before start, today's figures read as zero and the totals and
 * month title as empty.
 */
#include "StatisticsScreenController.h"

#include "Clock.h"
#include "IntegerFormat.h"
#include "LanguageFollower.h"
#include "StatisticsDateText.h"
#include "StatisticsManager.h"
#include "UiServices.h"

#include <QQmlEngine>

// Scales the colour's own alpha, so a colour at 0.8 alpha with opacity 0.5 ends at 0.4.
QColor ThemeTint::of(const QColor &color, double opacity)
{
    QColor tinted = color;
    tinted.setAlphaF(float(color.alphaF() * opacity));
    return tinted;
}

StatisticsScreenController::StatisticsScreenController(QObject *parent) : QObject(parent)
{
    // The screen's icons live beside the main window's, where the icon provider looks; a static
    // library keeps them only when asked for.
    static const bool iconsRegistered = [] {
        // The static initialiser runs this once per process, however many controllers are built.
        Q_INIT_RESOURCE(statistics_icons);
        return true;
    }();
    Q_UNUSED(iconsRegistered);
    // showsDailyRecords and showsRanking are derived from these counts, so each count change
    // re-announces them.
    connect(&m_dailyRecords, &DailyRecordsModel::countChanged, this, &StatisticsScreenController::dailyRecordsShownChanged);
    connect(&m_ranking, &SongRankingModel::countChanged, this, &StatisticsScreenController::rankingShownChanged);
    // The ranking asks back for its suffix, so after resuffix() it follows the current language.
    m_ranking.setPlayCountSuffix([this](qint64 count) { return playCountSuffix(count); });
}

StatisticsScreenController::~StatisticsScreenController() = default;

void StatisticsScreenController::componentComplete()
{
    UiServices *services = UiServices::forEngine(qmlEngine(this));
    // A localization set from QML before completion wins, and the engine's applies only otherwise;
    // without per-engine statistics the shared manager is used.
    if (!m_localization && services)
        setLocalization(services->localization);
    start(services && services->statistics ? *services->statistics : StatisticsManager::shared());
}

void StatisticsScreenController::start(StatisticsManager &manager)
{
    const Clock &clock = manager.clock();
    // The label function reads the clock's now on each call, so the today and yesterday labels
    // move with the clock; the clock is the manager's, held by reference.
    m_dailyRecords.setLabeler([this, &clock](const QDateTime &date) {
        return StatisticsDateText::dailyLabel(date, clock.now(), clock.timeZone(), locale(), text("Statistics.today"),
                                              text("Statistics.yesterday"));
    });
    // Taken once here: the view model builds its weeks from it and weekdayTitles reads the same
    // value, so columns and titles stay aligned even after a later language change.
    m_firstDayOfWeek = locale().firstDayOfWeek();
    m_viewModel = std::make_unique<StatisticsViewModel>(manager, m_firstDayOfWeek);
    StatisticsViewModel *model = m_viewModel.get();
    connect(model, &StatisticsViewModel::todayStatsChanged, this, [this, &clock] {
        // Today's row also arrives when the day has moved on at midnight: the calendar's mark follows.
        m_calendarDays.setToday(clock.now().toTimeZone(clock.timeZone()).date());
        emit todayFiguresChanged();
    });
    connect(model, &StatisticsViewModel::appStatsChanged, this, &StatisticsScreenController::totalFiguresChanged);
    connect(model, &StatisticsViewModel::selectedMonthChanged, this, &StatisticsScreenController::monthTitleChanged);
    connect(model, &StatisticsViewModel::calendarDaysChanged, this, &StatisticsScreenController::showCalendarDays);
    connect(model, &StatisticsViewModel::dailyRecordsChanged, this, &StatisticsScreenController::showDailyRecords);
    connect(model, &StatisticsViewModel::topSongsChanged, this, [this] { m_ranking.setItems(m_viewModel->topSongs()); });
    // The lists are filled and every signal emitted once after wiring, so bindings read the new
    // view model's first figures.
    m_ranking.setItems(model->topSongs());
    showCalendarDays();
    showDailyRecords();
    emit viewModelChanged();
    emit todayFiguresChanged();
    emit totalFiguresChanged();
    emit monthTitleChanged();
    emit textsChanged();
}

void StatisticsScreenController::setLocalization(LocalizationManager *localization)
{
    if (!followLanguage(m_localization, localization, this, [this] { languageChanged(); }))
        return;
    emit localizationChanged();
    languageChanged();
}

void StatisticsScreenController::languageChanged()
{
    emit textsChanged();
    m_dailyRecords.relabel();
    m_ranking.resuffix();
    // Texts and list labels change with the language at any time; the figures are only
    // re-announced once a view model exists.
    if (!m_viewModel)
        return;
    emit todayFiguresChanged();
    emit totalFiguresChanged();
    emit monthTitleChanged();
}

const LocalizationManager &StatisticsScreenController::texts() const
{
    return m_localization ? *m_localization : LocalizationManager::shared();
}

QString StatisticsScreenController::text(const char *key) const { return texts().localizedString(QString::fromLatin1(key)); }

// Dates and the first weekday follow the interface language through this locale.
QLocale StatisticsScreenController::locale() const { return StatisticsDateText::localeFor(texts().currentLanguage()); }

QString StatisticsScreenController::playCountSuffix(qint64 count) const
{
    return IntegerFormat::applyCount([this](const QString &key) { return texts().localizedString(key); },
                                     QStringLiteral("Statistics.playCountSuffix"), count);
}

QStringList StatisticsScreenController::weekdayTitles() const
{
    // The string table names the days from Sunday; Qt numbers them from Monday (1) to Sunday (7).
    static const char *const keys[] = {"Statistics.weekday.sun", "Statistics.weekday.mon", "Statistics.weekday.tue",
                                       "Statistics.weekday.wed", "Statistics.weekday.thu", "Statistics.weekday.fri",
                                       "Statistics.weekday.sat"};
    QStringList titles;
    for (int column = 0; column < 7; ++column)
        titles.append(text(keys[(int(m_firstDayOfWeek) + column) % 7]));
    return titles;
}

QString StatisticsScreenController::todayDurationText() const
{
    // No view model or no row for today yet shows zero seconds rather than an empty card.
    const qint64 seconds = m_viewModel && m_viewModel->todayStats() ? m_viewModel->todayStats()->duration : 0;
    return StatisticsViewModel::formatDuration(seconds, texts());
}

QString StatisticsScreenController::todayPlayCountText() const
{
    return QString::number(m_viewModel && m_viewModel->todayStats() ? m_viewModel->todayStats()->playCount : 0);
}

QString StatisticsScreenController::todayCompletedText() const
{
    return QString::number(m_viewModel && m_viewModel->todayStats() ? m_viewModel->todayStats()->completedCount : 0);
}

bool StatisticsScreenController::hasTotals() const { return m_viewModel && m_viewModel->appStats(); }

QString StatisticsScreenController::totalDurationText() const
{
    // Totals stay empty while appStats is missing, which hasTotals also reports.
    return hasTotals() ? StatisticsViewModel::formatDuration(m_viewModel->appStats()->totalDuration, texts()) : QString();
}

QString StatisticsScreenController::totalPlayCountText() const
{
    return hasTotals() ? QString::number(m_viewModel->appStats()->totalPlayCount) : QString();
}

QString StatisticsScreenController::totalCompletedText() const
{
    return hasTotals() ? QString::number(m_viewModel->appStats()->totalCompletedCount) : QString();
}

QString StatisticsScreenController::monthTitle() const
{
    if (!m_viewModel)
        return {};
    const Clock &clock = m_viewModel->manager().clock();
    // Formatted in the clock's zone and the interface locale.
    return StatisticsDateText::yearMonth(m_viewModel->selectedMonth(), clock.timeZone(), locale());
}

void StatisticsScreenController::loadData()
{
    // Ignored before start has made a view model; the month steps below behave the same.
    if (m_viewModel)
        m_viewModel->loadData();
}

void StatisticsScreenController::previousMonth()
{
    if (m_viewModel)
        m_viewModel->previousMonth();
}

void StatisticsScreenController::nextMonth()
{
    if (m_viewModel)
        m_viewModel->nextMonth();
}

void StatisticsScreenController::showCalendarDays()
{
    // Reached only from start and the view model's signal, so m_viewModel is set; the month and
    // today are both reduced to dates in the clock's zone so the grid can compare them.
    const Clock &clock = m_viewModel->manager().clock();
    const QTimeZone zone = clock.timeZone();
    m_calendarDays.setDays(m_viewModel->calendarDays(), m_viewModel->selectedMonth().toTimeZone(zone).date(),
                           clock.now().toTimeZone(zone).date(), zone);
}

// Replaces the daily list whole; its count change then drives dailyRecordsShownChanged.
void StatisticsScreenController::showDailyRecords() { m_dailyRecords.setRecords(m_viewModel->dailyRecords()); }
