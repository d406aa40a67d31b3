#pragma once

#include <QtGlobal>

#include <chrono>

// Every time inside a record is a whole second of the system clock; the type makes sub-second
// parts impossible rather than something each record has to drop.
using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;

inline TimePoint currentTimePoint()
{
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

inline TimePoint timePointFromSeconds(qint64 secondsSinceEpoch)
{
    return TimePoint(std::chrono::seconds(secondsSinceEpoch));
}

inline qint64 secondsSinceEpoch(TimePoint timePoint)
{
    return timePoint.time_since_epoch().count();
}
