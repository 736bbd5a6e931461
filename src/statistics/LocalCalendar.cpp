#include "LocalCalendar.h"

namespace LocalCalendar {

QString dayKey(const QDateTime &instant, const QTimeZone &zone)
{
    return instant.toTimeZone(zone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

DayRange dayRange(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate day = instant.toTimeZone(zone).date();
    return {day.startOfDay(zone), day.addDays(1).startOfDay(zone)};
}

QList<QDate> monthGrid(int year, int month, Qt::DayOfWeek firstDayOfWeek)
{
    const QDate monthStart(year, month, 1);
    if (!monthStart.isValid())
        return {};
    const int leadIn = (monthStart.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    const QDate gridStart = monthStart.addDays(-leadIn);
    QList<QDate> days;
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(gridStart.addDays(i));
    return days;
}

QDateTime at(QDate date, QTime time, const QTimeZone &zone)
{
    QDateTime local(date, time, zone);
    if (local.isValid() || !date.isValid() || !time.isValid() || !zone.isValid())
        return local;
    // Qt leaves a time in the gap invalid. Read it with the offset in force before the jump: no
    // offset lies beyond 14 hours, so the jump is the first transition after the wall time less that.
    const QDateTime wall(date, time, QTimeZone::utc());
    const QTimeZone::OffsetData jump = zone.nextTransition(wall.addSecs(-14 * 3600));
    if (!jump.atUtc.isValid())
        return local;
    const int offsetBefore = zone.offsetFromUtc(jump.atUtc.addMSecs(-1));
    return wall.addSecs(-offsetBefore).toTimeZone(zone);
}

QDateTime addDays(const QDateTime &instant, qint64 days, const QTimeZone &zone)
{
    const QDateTime local = instant.toTimeZone(zone);
    return at(local.date().addDays(days), local.time(), zone);
}

QDateTime addMonths(const QDateTime &instant, int months, const QTimeZone &zone)
{
    const QDateTime local = instant.toTimeZone(zone);
    return at(local.date().addMonths(months), local.time(), zone);
}

} // namespace LocalCalendar
