/*
 * Prints lines to standard output under one process-wide mutex, so lines from different threads do
 * not interleave. Numbers are formatted through std::to_chars, which gives the shortest text that
 * reads back as the same value; text that has neither an exponent nor a decimal point gets ".0"
 * appended.
 */
#include "Console.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace Console {

namespace {
std::mutex &outputMutex()
{
    // A function-local static, built on first use, so any caller at any time gets the same mutex.
    static std::mutex mutex;
    return mutex;
}

template <typename T>
QString shortest(T value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // Very large or small values keep the exponent form ("1e+20"), as the shortest text is.
    if (text.contains(QLatin1Char('e')))
        return text;
    // to_chars writes 215 as "215", which becomes "215.0" here.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    // The UTF-8 conversion is done before the lock, so other printers wait only for the write
    // itself.
    std::lock_guard lock(outputMutex());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString formatDouble(double value) { return shortest(value); }

QString formatFloat(float value) { return shortest(value); }

} // namespace Console
