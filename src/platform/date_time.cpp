#include "platform/date_time.h"

#include <cmath>

namespace kor57 {

namespace {
// A function, not a global: date-times are made during other files' static initialisation.
QDate epoch() {
    return QDate(1899, 12, 30);
}
constexpr qint64 kMsPerDay = 86'400'000;
// Date-times further than this from the epoch (about 8,200 years) are not dates.
constexpr double kLargestDays = 3.0e6;
} // namespace

// A date-time's whole part counts days from the epoch and its fraction, taken without its
// sign, is the time of day. Before the epoch the two therefore point in opposite directions:
// -1.25 is 29 December 1899 at 06:00, not 18:00 of the day before.

DateTime toDateTime(const QDateTime& value) {
    // The wall-clock reading counts, not the instant: a date-time carries no time zone.
    return combineDateTime(value.date(), value.time());
}

DateTime combineDateTime(const QDate& date, const QTime& time) {
    const double days = static_cast<double>(epoch().daysTo(date));
    const double fraction = time.isValid() ? static_cast<double>(time.msecsSinceStartOfDay()) /
                                                 static_cast<double>(kMsPerDay)
                                           : 0.0;
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromDateTime(DateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > kLargestDays) {
        return {};
    }
    const double whole = std::trunc(value);
    qint64 days = static_cast<qint64>(whole);
    qint64 ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
        // The time of day rounded up to the next midnight.
        ms -= kMsPerDay;
        days += 1;
    }
    // Held as UTC, a spec without daylight saving, so that every reading exists: as local time
    // the hour skipped when clocks go forward would be an invalid QDateTime.
    return QDateTime(epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)),
                     Qt::UTC);
}

} // namespace kor57
