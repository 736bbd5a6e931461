#pragma once

#include <QString>

// The app's console lines: plain lines on standard output, flushed at once, so that the texts
// stay exact (qDebug would go to standard error with its own decoration).
namespace Console {

void printLine(const QString &line);

// The shortest text that reads back as the same double, with ".0" when it is integral:
// 215 -> "215.0", 12.5 -> "12.5", 0.1 -> "0.1". Non-finite values print as "nan", "inf", "-inf".
QString formatDouble(double value);

// The same for a single-precision value (0.7f -> "0.7").
QString formatFloat(float value);

} // namespace Console
