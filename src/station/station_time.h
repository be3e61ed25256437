#pragma once

#include "platform/clock.h"

#include <QDate>
#include <optional>

namespace kor57::station {

// Local wall-clock time of the station's Unix times (seconds, UTC), in the time zone the C
// library has (TZ).

// How far local time is ahead of UTC at a Unix time, in seconds.
int LocalOffsetSeconds(double unixTime);

struct WallTime {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local wall clock at a Unix time.
WallTime LocalWallTime(double unixTime);

// The Unix time of a local wall-clock reading: the first moment it shows when the clocks go
// back and it shows twice, the moment the clocks jumped past it when they go forward and it is
// skipped.
double UnixFromWall(const QDate& date, int secondsOfDay);

// The Unix time of a local date-time as the Clock gives it. When the reading shows twice (the
// hour the clocks go back) hint, an estimate of the Unix time, chooses between them.
double UnixFromLocal(DateTime local, std::optional<double> hint = std::nullopt);

// The start of the interval of the given length that holds unixTime: intervals run from local
// midnight in whole multiples of their length (the last of a day ends at the next midnight), so
// that a 60-second interval starts on the minute and a 3600-second one on the local hour. An
// interval whose start the clocks skipped starts when they jumped.
double IntervalStart(double unixTime, int seconds);

// The start of the interval after the one that starts at start.
double NextIntervalStart(double start, int seconds);

} // namespace kor57::station
