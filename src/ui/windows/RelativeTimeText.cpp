/*
 * Turns the gap between a moment and now into one short phrase. Both moments are put in local time
 * and ordered, calendarDifference splits the gap into years, months, weeks, days and clock parts,
 * largestUnit keeps the first part that is not zero, and pattern picks that unit's past or future
 * text in English or Chinese, into which the count is put.
 */
#include "RelativeTimeText.h"

#include <array>

namespace {

// largestUnit scans from Year towards Second, so this order is the order of precedence; UnitCount
// sizes the arrays.
enum Unit { Year, Month, Week, Day, Hour, Minute, Second, UnitCount };

struct Offset
{
    Unit unit = Second;
    qint64 count = 0; // never negative; the direction is kept apart
};

// Whole calendar units from `earlier` to `later` (earlier <= later), as a calendar's component
// difference gives them: years, then months, then days (split into weeks), then the clock.
std::array<qint64, UnitCount> calendarDifference(const QDateTime &earlier, const QDateTime &later)
{
    std::array<qint64, UnitCount> parts{};
    qint64 years = later.date().year() - earlier.date().year();
    // The year numbers alone can overshoot: from November of one year to March of the next they
    // differ by 1, but one added year passes `later`, so years drops to 0.
    if (earlier.addYears(int(years)) > later)
        --years;
    const QDateTime afterYears = earlier.addYears(int(years));

    qint64 months = (later.date().year() - afterYears.date().year()) * 12
                    + later.date().month() - afterYears.date().month();
    // The same correction for months, counted from the point the whole years reach.
    if (afterYears.addMonths(int(months)) > later)
        --months;
    const QDateTime afterMonths = afterYears.addMonths(int(months));

    qint64 days = afterMonths.date().daysTo(later.date());
    // daysTo counts calendar dates only: from 22:00 to 08:00 the next day it gives 1, but a day
    // added passes `later`, so days is 0 and the ten hours go to the clock parts.
    if (afterMonths.addDays(days) > later)
        --days;
    const qint64 seconds = afterMonths.addDays(days).secsTo(later);

    parts[Year] = years;
    parts[Month] = months;
    // Ten days give 1 week and 3 days.
    parts[Week] = days / 7;
    parts[Day] = days % 7;
    parts[Hour] = seconds / 3600;
    parts[Minute] = seconds % 3600 / 60;
    parts[Second] = seconds % 60;
    return parts;
}

Offset largestUnit(const std::array<qint64, UnitCount> &parts)
{
    // The first part that is not zero, from years down; equal moments give the default Offset, 0
    // in seconds.
    for (int unit = Year; unit < UnitCount; ++unit) {
        if (parts[unit] != 0)
            return {Unit(unit), parts[unit]};
    }
    return {};
}

struct Patterns
{
    const char *past;
    const char *future;
};

// The abbreviated patterns of the two interface languages; %1 is the count.
constexpr std::array<Patterns, UnitCount> englishPatterns{{
    {"%1 yr. ago", "in %1 yr."},
    {"%1 mo. ago", "in %1 mo."},
    {"%1 wk. ago", "in %1 wk."},
    {"%1 days ago", "in %1 days"},
    {"%1 hr. ago", "in %1 hr."},
    {"%1 min. ago", "in %1 min."},
    {"%1 sec. ago", "in %1 sec."},
}};

constexpr std::array<Patterns, UnitCount> chinesePatterns{{
    {"%1年前", "%1年后"},
    {"%1个月前", "%1个月后"},
    {"%1周前", "%1周后"},
    {"%1天前", "%1天后"},
    {"%1小时前", "%1小时后"},
    {"%1分钟前", "%1分钟后"},
    {"%1秒前", "%1秒后"},
}};

QString pattern(Unit unit, bool past, qint64 count, bool chinese)
{
    // Only the English day pattern has a singular; the other units are abbreviations with one
    // form.
    if (!chinese && unit == Day && count == 1)
        return past ? QStringLiteral("%1 day ago") : QStringLiteral("in %1 day");
    const Patterns &patterns = (chinese ? chinesePatterns : englishPatterns)[unit];
    return QString::fromUtf8(past ? patterns.past : patterns.future);
}

} // namespace

QString RelativeTimeText::abbreviated(const QDateTime &moment, const QDateTime &now, const QString &languageCode)
{
    const bool past = moment < now;
    // Local time, so calendar units follow the user's calendar and daylight-saving changes.
    const QDateTime earlier = (past ? moment : now).toLocalTime();
    const QDateTime later = (past ? now : moment).toLocalTime();
    const Offset offset = largestUnit(calendarDifference(earlier, later));
    const bool chinese = languageCode.startsWith(QLatin1String("zh"));
    // A moment less than a second in the past counts 0 and so takes the future pattern, reading
    // "in 0 sec.", as equal moments do.
    return pattern(offset.unit, past && offset.count != 0, offset.count, chinese).arg(offset.count);
}
