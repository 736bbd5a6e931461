/*
 * A repeating 10 ms timer keeps the largest interval between its ticks and restarts the clock at
 * each tick.
 */
#include "EventLoopWatch.h"

#include <algorithm>

EventLoopWatch::EventLoopWatch()
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_longestGap = std::max(m_longestGap, m_sinceLastTurn.restart());
    });
    m_sinceLastTurn.start();
    m_timer.start();
}

qint64 EventLoopWatch::longestGapMilliseconds() const { return std::max(m_longestGap, m_sinceLastTurn.elapsed()); }
