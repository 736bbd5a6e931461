#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

// Calendar days as the user sees them: in the user's time zone, Gregorian.
namespace LocalCalendar {

// The day key of the daily rows: the local date as "yyyy-MM-dd".
QString dayKey(const QDateTime &instant, const QTimeZone &zone);

// From the start of the instant's local day to the start of the next (start included, end
// excluded); 23 or 25 hours long on the days the clocks change.
struct DayRange
{
    QDateTime start;
    QDateTime end;
};
DayRange dayRange(const QDateTime &instant, const QTimeZone &zone);

// The 42 days (six whole weeks) of a month calendar: it begins on the first weekday on or
// before the month's first day.
QList<QDate> monthGrid(int year, int month, Qt::DayOfWeek firstDayOfWeek);

// The instant at a local date and time of day. A time that the clocks skip on that date (they jump
// forward over it) is taken as far past the jump as it lay past the jump's start: 02:30 on a day
// whose clocks go from 02:00 to 03:00 is 03:30. Invalid only for an invalid date, time or zone.
QDateTime at(QDate date, QTime time, const QTimeZone &zone);

// The instant moved by whole calendar days (local time of day kept) or months (the day pulled
// back to the target month's last day when that month is shorter); the date is moved first, then
// the time of day placed on it as at() does.
QDateTime addDays(const QDateTime &instant, qint64 days, const QTimeZone &zone);
QDateTime addMonths(const QDateTime &instant, int months, const QTimeZone &zone);

} // namespace LocalCalendar
