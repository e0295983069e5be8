#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

// The longest time the window's event loop was held since the watch began:
// the longest gap between two ticks of a short timer.
struct BusyWatch
{
    QElapsedTimer clock;
    QTimer tick;
    qint64 last = 0;
    qint64 longest = 0;

    explicit BusyWatch(int tickMs = 5)
    {
        clock.start();
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(tickMs);
    }
    // With the gap up to now: a handler that has just returned counts too.
    qint64 busiest() const { return std::max(longest, clock.elapsed() - last); }
};
