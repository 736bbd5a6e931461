#pragma once

#include <QDateTime>
#include <QVariant>

#include <optional>

// The end of the library's last successful scan, as the library stores it under the user
// default "LastScanTime" (seconds since 1970-01-01 00:00:00 UTC; 0 while unknown).
namespace LastScanTime {

// The stored moment, when the stored value is a number greater than 0.
std::optional<QDateTime> stored();
std::optional<QDateTime> fromStoredValue(const QVariant &value);

} // namespace LastScanTime
