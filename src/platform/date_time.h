#pragma once

#include "platform/clock.h"

#include <QDateTime>

namespace kor57 {

// Conversions between date-times (days since 30 December 1899, local wall-clock time) and
// QDateTime. The whole part is the day and the fraction, without its sign, the time of day,
// also before the epoch. Milliseconds are rounded to the nearest.
DateTime toDateTime(const QDateTime& value);
// An invalid time counts as midnight.
DateTime combineDateTime(const QDate& date, const QTime& time);
// The wall-clock reading as date() and time() of a QDateTime held in UTC (every reading
// exists, also in the hour skipped when clocks go forward); it names no instant. An invalid
// QDateTime for a value that is not finite or lies beyond about 8,000 years.
QDateTime fromDateTime(DateTime value);

} // namespace kor57
