#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The dates of the statistics screen in the interface language: the month-and-day of a daily
// record ("Mar 14", "3月14日"), the calendar's month title ("03/2026", "2026年3月") and the day
// numbers. The patterns come from the locale's own date formats, cut down to the fields wanted.
namespace StatisticsDateText {

// The user's locale when it speaks the interface language (so an English interface on a British
// system writes "14 Mar"), else the language's own default locale.
QLocale localeFor(const QString &language);

// The locale's pattern for an abbreviated month name (or the numeric month where the locale
// writes months as numbers) and the day of the month: "MMM d", "d MMM", "M月d日".
QString monthDayPattern(const QLocale &locale);
// The locale's pattern for a four-digit year and a numeric month: "MM/yyyy", "yyyy年M月".
QString yearMonthPattern(const QLocale &locale);
// Keeps the given fields of a date pattern (letters of "dMy", weekday names count as "E") with
// the literal text that belongs to them; separators left without a field are dropped.
QString keepFields(const QString &pattern, const QString &fields);

QString monthDay(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale);
QString yearMonth(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale);

enum class DayMark { none, today, yesterday };
// Whether the instant lies on the current local day, or on the day before it.
DayMark dayMark(const QDateTime &instant, const QDateTime &now, const QTimeZone &zone);
// The month-and-day, then " (" + the mark's text + ")" for today and yesterday.
QString dailyLabel(const QDateTime &instant, const QDateTime &now, const QTimeZone &zone, const QLocale &locale,
                   const QString &todayText, const QString &yesterdayText);

} // namespace StatisticsDateText
