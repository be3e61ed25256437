#pragma once

#include "platform/result.h"
#include "station/station_records.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace kor57::station {

// One hour of the report's day.
struct ReportHour {
    double start = 0.0; // Unix time
    int wallHour = 0;   // the local hour it starts at
    qint64 count = 0;
    double energy = 0.0; // sum of 10^(L/10) of its readings
};

// The noise of one day as noise mapping reckons it: from 07:00 local time to 07:00 the next
// day, hour by hour, with the day (07-19), evening (19-23) and night (23-07) levels, each the
// energy average of its readings, and the day-evening-night level.
struct DayReport {
    std::vector<ReportHour> hours; // 24, or 23 or 25 when the clocks change that night
    std::optional<double> lday;
    std::optional<double> levening;
    std::optional<double> lnight;
    std::optional<double> lden;
    std::vector<NoiseEvent> events; // starting within the day
};

// Lden = 10 log10((12·10^(Lday/10) + 4·10^((Levening+5)/10) + 8·10^((Lnight+10)/10)) / 24).
double DayEveningNightLevel(double lday, double levening, double lnight);

// Reads the day from the station database at path (opened for reading only).
Result<DayReport> ReadDayReport(const QString& path, const QDate& day);

// The report's lines: "hour<TAB>HH:00<TAB>Leq<TAB>readings" per hour, then "Lday", "Levening",
// "Lnight" and "Lden" (label, tab, level; "-" without readings), then one line per event:
// "event<TAB>start<TAB>end<TAB>Lmax<TAB>Leq<TAB>SEL" with local times HH:MM:SS. Levels carry
// one decimal in the locale's format.
QString FormatDayReport(const DayReport& report);

} // namespace kor57::station
