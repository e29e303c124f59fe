// How long the window goes without handling its events, as a benchmark measures it through the window.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// A timer every few milliseconds, as the window's own timers and input would need: the longest time
// between two of its ticks is the longest the window went without handling events.
class EventGapMeter
{
public:
    EventGapMeter()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.start();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_tick.start(5);
    }
    // Milliseconds of the longest gap between ticks since start(), the last one up to now included.
    double stopAndGetLongestMs()
    {
        m_tick.stop();
        return double(std::max(m_longest, m_since.nsecsElapsed())) / 1e6;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
