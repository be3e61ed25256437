#include "platform/date_time.h"

#include <cmath>

namespace kor57 {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86'400'000;
} // namespace

DateTime toDateTime(const QDateTime& value) {
    // The wall-clock reading counts, not the instant: a date-time carries no time zone.
    const qint64 days = kEpoch.daysTo(value.date());
    const qint64 ms = value.time().msecsSinceStartOfDay();
    return static_cast<double>(days) + static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

QDateTime fromDateTime(DateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) {
        return {};
    }
    qint64 totalMs = std::llround(value * static_cast<double>(kMsPerDay));
    qint64 days = totalMs / kMsPerDay;
    qint64 ms = totalMs % kMsPerDay;
    if (ms < 0) {
        // Before the epoch the fraction still counts forward from midnight.
        ms += kMsPerDay;
        days -= 1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace kor57
