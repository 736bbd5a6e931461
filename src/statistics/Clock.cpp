/*
 * SystemClock reads UTC wall time and the system zone live and counts monotonic time from its
 * construction. SettableClock moves only when advance or its setters are called.
 */
#include "Clock.h"

SystemClock::SystemClock() { m_monotonic.start(); }

SystemClock &SystemClock::instance()
{
    // One shared instance, so every reader's monotonic counter has the same origin.
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

qint64 SystemClock::monotonicMilliseconds() const { return m_monotonic.elapsed(); }

QTimeZone SystemClock::timeZone() const { return QTimeZone::systemTimeZone(); }

SettableClock::SettableClock(const QDateTime &now, const QTimeZone &zone) : m_now(now), m_zone(zone) {}

void SettableClock::advance(qint64 milliseconds)
{
    m_now = m_now.addMSecs(milliseconds);
    m_monotonic += milliseconds;
}
