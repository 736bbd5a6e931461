#pragma once

#include <QString>

#include <exception>

// Pieces of the statistics' console lines.
namespace StatisticsLines {

inline QString number(qint64 value) { return QString::number(value); }

// An error's description, as it follows a failure text.
inline QString describe(const std::exception &error) { return QString::fromUtf8(error.what()); }

} // namespace StatisticsLines
