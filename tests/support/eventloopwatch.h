// How long the calling thread's event loop goes without getting round to a
// timer: the longest wait a repaint or a click would have had meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// Starts a precise 5 ms timer on the calling thread when constructed and
// records the longest gap between two of its ticks beyond those 5 ms. Only
// counts while the thread runs its event loop (QTRY_VERIFY, processEvents(),
// a nested exec()): time spent blocked inside one handler is the gap.
class EventLoopWatch : public QObject {
public:
    static constexpr int IntervalMs = 5;

    EventLoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(IntervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs - qint64(IntervalMs) * 1000000);
            m_lastNs = now;
            ++m_ticks;
        });
        restart();
    }

    // Forgets what was recorded and starts counting afresh from now.
    void restart()
    {
        m_longestNs = 0;
        m_ticks = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }

    // The longest extra wait so far, in milliseconds, counting the time
    // since the last tick as a wait too.
    double longestStallMs() const
    {
        const qint64 open = m_clock.nsecsElapsed() - m_lastNs - qint64(IntervalMs) * 1000000;
        return double(std::max(m_longestNs, open)) / 1e6;
    }

    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    int m_ticks = 0;
};
