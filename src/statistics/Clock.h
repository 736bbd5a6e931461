#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

// Where the statistics read the time. Wall time stamps rows and picks the day; the monotonic
// counter measures listening time, so a clock set back never shortens what was heard.
class Clock
{
public:
    virtual ~Clock() = default;

    // The current instant.
    virtual QDateTime now() const = 0;
    // Milliseconds on a counter that only moves forward; its origin means nothing.
    virtual qint64 monotonicMilliseconds() const = 0;
    // The user's time zone: it decides which calendar day an instant belongs to.
    virtual QTimeZone timeZone() const = 0;
};

class SystemClock final : public Clock
{
public:
    SystemClock();
    static SystemClock &instance();

    QDateTime now() const override;
    qint64 monotonicMilliseconds() const override;
    QTimeZone timeZone() const override;

private:
    QElapsedTimer m_monotonic;
};

// A clock that stands still until it is told to move.
class SettableClock final : public Clock
{
public:
    explicit SettableClock(const QDateTime &now, const QTimeZone &zone = QTimeZone::utc());

    QDateTime now() const override { return m_now; }
    qint64 monotonicMilliseconds() const override { return m_monotonic; }
    QTimeZone timeZone() const override { return m_zone; }

    // Time passes: the wall clock and the monotonic counter both move on.
    void advance(qint64 milliseconds);
    // The wall clock is set to another instant; the monotonic counter does not move.
    void setWallTime(const QDateTime &now) { m_now = now; }
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }

private:
    QDateTime m_now;
    qint64 m_monotonic = 0;
    QTimeZone m_zone;
};
