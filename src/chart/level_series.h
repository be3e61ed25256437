#pragma once

#include "platform/clock.h"

#include <QtGlobal>
#include <algorithm>
#include <span>

namespace kor57 {

// The level that marks an empty slot where no other value is given.
inline constexpr double NullLevel = 9999.0;

// Levels over time as the file writers and the statistics read them, whoever holds them: a data
// set of the logger's memory, a recording, a chart. Slot i has a date-time and a level in dB. A
// slot whose time is 0 (never filled, or a row that could not be read) or whose level is the
// null level is empty; each reader says what it does with empty slots.
struct LevelSeries {
    std::span<const DateTime> times;
    std::span<const float> levels;
    float nullLevel = float(NullLevel);

    // The number of slots: the shorter of the two spans.
    qsizetype size() const { return qsizetype(std::min(times.size(), levels.size())); }
    bool isEmptySlot(qsizetype slot) const {
        return times[size_t(slot)] == 0.0 || levels[size_t(slot)] == nullLevel;
    }
};

} // namespace kor57
