#pragma once

#include <QElapsedTimer>
#include <QTimer>

// Measures how long the event loop of the thread it lives on stayed unanswered: a short timer
// notes the longest time between two of its ticks, so a call that blocked the loop for a while
// shows as a gap that long.
class EventLoopWatch
{
public:
    EventLoopWatch();

    // The longest time between two turns so far, the time since the last turn included.
    qint64 longestGapMilliseconds() const;

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLastTurn;
    qint64 m_longestGap = 0;
};
