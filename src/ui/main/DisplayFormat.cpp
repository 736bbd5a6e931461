/*
 * Turns durations and volumes into screen text; both go through one truncation that stays inside
 * the int range.
 */
#include "DisplayFormat.h"

#include <cmath>
#include <limits>

namespace {

// Truncates toward zero, holding the result inside the range of int.
qint64 truncatedInt(double value)
{
    // NaN compares false with every bound, so without this it would slip past both checks into the
    // conversion.
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    // Holding the value before the cast keeps the conversion defined: 1e12 becomes 2147483647.
    if (value <= low)
        return std::numeric_limits<int>::min();
    if (value >= high)
        return std::numeric_limits<int>::max();
    return static_cast<qint64>(std::trunc(value));
}

} // namespace

namespace DisplayFormat {

QString duration(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("0:00");
    const qint64 whole = truncatedInt(seconds);
    const qint64 minutes = whole / 60;
    // Both parts truncate toward zero, so -61 gives minutes -1 and rest -1, and -30 gives "-0:30".
    const qint64 rest = whole % 60;
    // A negative duration keeps one sign, in front: -61 -> "-1:01".
    const QString sign = whole < 0 ? QStringLiteral("-") : QString();
    return QStringLiteral("%1%2:%3").arg(sign).arg(std::abs(minutes)).arg(std::abs(rest), 2, 10, QLatin1Char('0'));
}

QString volumePercent(float volume)
{
    const float percent = volume * 100.0f;
    return QString::number(truncatedInt(percent)) + QLatin1Char('%');
}

} // namespace DisplayFormat
