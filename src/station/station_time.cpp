#include "station/station_time.h"

#include <cmath>
#include <ctime>
#include <initializer_list>

namespace kor57::station {

namespace {

constexpr qint64 SecondsPerDayWhole = 86400;
// Unix day 0 as a date-time (days since 30 December 1899).
constexpr double UnixEpochDateTime = 25569.0;
// Every clock change lies at least this far from the last: one change at most in any stretch
// the functions here look at.
constexpr qint64 LookBackSeconds = SecondsPerDayWhole + 4 * 3600;

std::tm localTm(qint64 unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields;
}

qint64 offsetAt(qint64 unixSeconds) {
    return static_cast<qint64>(localTm(unixSeconds).tm_gmtoff);
}

// Local wall-clock seconds since 1970-01-01 00:00 (as if that were UTC).
qint64 wallSeconds(qint64 unixSeconds) {
    return unixSeconds + offsetAt(unixSeconds);
}

qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The latest Unix time u <= limit whose wall clock shows wall; when the clocks skipped that
// reading, the first moment after it. The answer lies within LookBackSeconds before limit.
qint64 unixOfWall(qint64 wall, qint64 limit) {
    std::optional<qint64> best;
    for (const qint64 offset : {offsetAt(limit), offsetAt(limit - LookBackSeconds)}) {
        const qint64 u = wall - offset;
        if (u <= limit && wallSeconds(u) == wall && (!best || u > *best)) {
            best = u;
        }
    }
    if (best) {
        return *best;
    }
    // Skipped: the first moment at or after which the wall clock shows wall or later.
    qint64 lo = limit - LookBackSeconds;
    qint64 hi = limit;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (wallSeconds(mid) >= wall) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

} // namespace

int LocalOffsetSeconds(double unixTime) {
    return static_cast<int>(offsetAt(static_cast<qint64>(std::floor(unixTime))));
}

WallTime LocalWallTime(double unixTime) {
    const std::tm fields = localTm(static_cast<qint64>(std::floor(unixTime)));
    return {QDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday), fields.tm_hour,
            fields.tm_min, fields.tm_sec};
}

double UnixFromWall(const QDate& date, int secondsOfDay) {
    const qint64 wall =
        (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * SecondsPerDayWhole + secondsOfDay;
    // The earliest moment showing it: look from just after its latest possible moment.
    const qint64 limit = wall + 14 * 3600 + 1;
    std::optional<qint64> best;
    for (const qint64 offset :
         {offsetAt(wall), offsetAt(wall - 14 * 3600), offsetAt(wall + 14 * 3600)}) {
        const qint64 u = wall - offset;
        if (u <= limit && wallSeconds(u) == wall && (!best || u < *best)) {
            best = u;
        }
    }
    return static_cast<double>(best ? *best : unixOfWall(wall, wall + 14 * 3600));
}

double UnixFromLocal(DateTime local, std::optional<double> hint) {
    // To the millisecond first: a reading on the second, held in days, may lie a hair before
    // it, and the second before may be an hour away in the other offset.
    const qint64 wallMs = std::llround((local - UnixEpochDateTime) * SecondsPerDay * 1000.0);
    const qint64 wall = floorDiv(wallMs, 1000);
    const double fraction = static_cast<double>(wallMs - wall * 1000) / 1000.0;
    std::optional<qint64> best;
    for (const qint64 offset :
         {offsetAt(wall), offsetAt(wall - 14 * 3600), offsetAt(wall + 14 * 3600)}) {
        const qint64 u = wall - offset;
        if (wallSeconds(u) != wall) {
            continue;
        }
        if (!best || (hint && std::abs(double(u) - *hint) < std::abs(double(*best) - *hint))) {
            best = u;
        }
    }
    // A reading the clocks skipped: as if the clocks had not changed yet.
    const qint64 u = best ? *best : wall - offsetAt(wall - 14 * 3600);
    return static_cast<double>(u) + fraction;
}

double IntervalStart(double unixTime, int seconds) {
    const qint64 t = static_cast<qint64>(std::floor(unixTime));
    const qint64 wall = wallSeconds(t);
    const qint64 midnight = floorDiv(wall, SecondsPerDayWhole) * SecondsPerDayWhole;
    const qint64 start = midnight + (wall - midnight) / seconds * seconds;
    return static_cast<double>(unixOfWall(start, t));
}

double NextIntervalStart(double start, int seconds) {
    // Intervals are as long as their length, give or take a clock change; step on until the
    // interval changes.
    const double step = std::min(seconds, 900);
    double probe = start + seconds;
    double next = IntervalStart(probe, seconds);
    while (next <= start) {
        probe += step;
        next = IntervalStart(probe, seconds);
    }
    // A shorter interval (the clocks went forward) ends earlier than the probe: find its end.
    for (double back = next - step; back > start; back -= step) {
        const double earlier = IntervalStart(back, seconds);
        if (earlier <= start) {
            break;
        }
        next = earlier;
    }
    return next;
}

} // namespace kor57::station
