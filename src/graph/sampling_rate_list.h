#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace kor57 {

// The sampling-rate list of a graph window, positions 0..6: the intervals in seconds a
// real-time recording can take its samples at.
inline constexpr int RateListCount = 7;
inline constexpr double RateListValues[RateListCount] = {0.5, 1, 2, 5, 10, 20, 30};

// The list position for an interval in seconds; nothing for 30.5 s and more (the selection is
// then left as it is).
std::optional<int> RateListPosition(double seconds);

// The list's item texts: fixed-point, one decimal, the locale's decimal separator.
QString RateListItemText(int position, const QLocale& locale = QLocale());

} // namespace kor57
