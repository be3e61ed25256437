#pragma once

#include "platform/clock.h"

#include <QDateTime>

namespace kor57 {

// Conversions between date-times (days since 30 December 1899, local wall-clock time) and
// QDateTime. Milliseconds are rounded to the nearest.
DateTime toDateTime(const QDateTime& value);
QDateTime fromDateTime(DateTime value);

} // namespace kor57
