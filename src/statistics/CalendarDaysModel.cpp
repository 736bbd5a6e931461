/*
 * Keeps one cell per calendar grid position and derives every role from that cell, the shown month
 * and today. Each cell pairs a DayItem with its date in the given zone. setDays either refreshes
 * the cells in place, when the same month returns with the same days, or resets the model.
 * setToday re-announces only the roles that depend on today. Tones and backdrops are computed on
 * each data() call, not stored.
 */
#include "CalendarDaysModel.h"

#include <algorithm>

CalendarDaysModel::CalendarDaysModel(QObject *parent) : QAbstractListModel(parent) {}

void CalendarDaysModel::setDays(const QList<DayItem> &days, QDate shownMonth, QDate today, const QTimeZone &zone)
{
    // The same days again (their songs read afresh): the cells stay and only their contents change.
    const bool sameDays = shownMonth == m_shownMonth && days.size() == m_cells.size()
                          && std::equal(days.begin(), days.end(), m_cells.begin(), [&](const DayItem &item, const Cell &cell) {
                                 // Days are compared by their local date in the zone, not by
                                 // instant, so refetched items for the same days match.
                                 return item.date.toTimeZone(zone).date() == cell.day;
                             });
    // Two empty lists also count as the same days; they go through the reset, since index(0) to
    // index(-1) would be no valid range.
    if (sameDays && !m_cells.isEmpty()) {
        m_today = today;
        for (qsizetype row = 0; row < days.size(); ++row)
            m_cells[row].item = days.at(row);
        // No role list is given, because any role may have changed with the new items.
        emit dataChanged(index(0), index(int(m_cells.size()) - 1));
        return;
    }
    // Measured before the reset clears m_cells.
    const bool countChanges = days.size() != m_cells.size();
    beginResetModel();
    m_shownMonth = shownMonth;
    m_today = today;
    m_cells.clear();
    m_cells.reserve(days.size());
    for (const DayItem &item : days)
        m_cells.append(Cell{item, item.date.toTimeZone(zone).date()});
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void CalendarDaysModel::setToday(QDate today)
{
    if (today == m_today)
        return;
    m_today = today;
    // Only the three today-dependent roles are named; an empty model sends nothing, as its last
    // index would be -1.
    if (!m_cells.isEmpty())
        emit dataChanged(index(0), index(int(m_cells.size()) - 1), {IsTodayRole, NumberToneRole, BackdropRole});
}

bool CalendarDaysModel::inMonth(const Cell &cell) const
{
    // Only year and month are compared, so shownMonth may be any day: a cell on the 31st is in the
    // month of a shownMonth on the 15th of the same month and year.
    return cell.day.year() == m_shownMonth.year() && cell.day.month() == m_shownMonth.month();
}

bool CalendarDaysModel::showsCover(const Cell &cell) const
{
    return inMonth(cell) && cell.item.coverImageName.has_value();
}

QString CalendarDaysModel::numberTone(const Cell &cell) const
{
    // Order matters: today in a neighbouring month is still faint, and today over a cover gets
    // accent, not onCover.
    if (!inMonth(cell))
        return faintTone;
    if (cell.day == m_today)
        return accentTone;
    if (cell.item.coverImageName)
        return onCoverTone;
    return plainTone;
}

QString CalendarDaysModel::backdrop(const Cell &cell) const
{
    // A cover beats the today tint only inside the month; today in a neighbouring month still gets
    // the today backdrop.
    if (showsCover(cell))
        return coverBackdrop;
    return cell.day == m_today ? todayBackdrop : clearBackdrop;
}

int CalendarDaysModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cells.size()); }

QVariant CalendarDaysModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Cell &cell = m_cells.at(index.row());
    switch (role) {
    case IdRole:
        return cell.item.id;
    case DateRole:
        return cell.item.date;
    // Both roles give the day of the month as text, taken from the zone-local day rather than the
    // stored instant.
    case Qt::DisplayRole:
    case DayNumberRole:
        return QString::number(cell.day.day());
    case InMonthRole:
        return inMonth(cell);
    case IsTodayRole:
        return cell.day == m_today;
    case HasCoverRole:
        return cell.item.coverImageName.has_value();
    case ShowsCoverRole:
        return showsCover(cell);
    case CoverImageNameRole:
        // A missing cover or top song becomes an empty string, so QML receives a string either
        // way.
        return cell.item.coverImageName.value_or(QString());
    case TopSongRole:
        return cell.item.topSong.value_or(QString());
    case PlayCountRole:
        return cell.item.playCount;
    case NumberToneRole:
        return numberTone(cell);
    case BackdropRole:
        return backdrop(cell);
    default:
        return {};
    }
}

QHash<int, QByteArray> CalendarDaysModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {IdRole, "dayId"},
        {DateRole, "date"},
        {DayNumberRole, "dayNumber"},
        {InMonthRole, "inMonth"},
        {IsTodayRole, "isToday"},
        {HasCoverRole, "hasCover"},
        {ShowsCoverRole, "showsCover"},
        {CoverImageNameRole, "coverImageName"},
        {TopSongRole, "topSong"},
        {PlayCountRole, "playCount"},
        {NumberToneRole, "numberTone"},
        {BackdropRole, "backdrop"},
    };
}
