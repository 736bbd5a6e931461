#include "LastScanTime.h"

#include "UserDefaults.h"


#include <algorithm>
#include <cmath>

std::optional<QDateTime> LastScanTime::stored()
{
    return fromStoredValue(UserDefaults::value(QStringLiteral("LastScanTime")));
}

std::optional<QDateTime> LastScanTime::fromStoredValue(const QVariant &value)
{
    bool isNumber = false;
    const double seconds = value.toDouble(&isNumber);
    // NaN fails the comparison too.
    if (!isNumber || !(seconds > 0))
        return std::nullopt;
    // Held well inside the range of milliseconds a date can carry.
    constexpr double latestSeconds = 9.0e15;
    const double held = std::min(seconds, latestSeconds);
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(held * 1000.0)), Qt::UTC);
}
