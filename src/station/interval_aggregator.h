#pragma once

#include "graph/noise_statistics.h"
#include "station/station_records.h"

#include <optional>
#include <vector>

namespace kor57::station {

// Gathers the station's readings into intervals of a fixed length, aligned in local time
// (IntervalStart), and summarises each when it is complete. Every reading counts once: Leq is
// the energy average of the interval's readings, the percentiles come from the noise
// statistics panel's calculation over the readings, each holding the same time. An interval
// without readings has no summary.
class IntervalAggregator {
public:
    IntervalAggregator(int intervalSeconds, double periodSeconds);

    // Adds a reading; returns the summary of the interval it closed, if it opened a new one.
    // afterBreak: the first reading of the station's run or after a gap; the interval it
    // opens is partial when the reading comes later than one period after its start.
    std::optional<IntervalSummary> add(const StationReading& reading, bool afterBreak);

    // A gap begins: the open interval is partial.
    void markGap();

    // The station stops: the summary of the open interval (partial), if any.
    std::optional<IntervalSummary> finish();

    int intervalSeconds() const { return seconds_; }

private:
    IntervalSummary close();

    int seconds_;
    double periodSeconds_;
    bool open_ = false;
    double start_ = 0.0;
    bool partial_ = false;
    std::vector<float> levels_;
    std::vector<DateTime> slots_;
    NoiseStatisticsCalculator calculator_;
};

// Finds the stretches where the level stays at or above a threshold for at least a minimum
// time. A stretch runs from its first reading at or above the threshold to the next reading
// below it; a gap or the station's stop ends it one period after its last reading.
class EventDetector {
public:
    EventDetector(double thresholdDb, double minSeconds, double periodSeconds);

    // Returns the event a reading below the threshold ended, if it was long enough.
    std::optional<NoiseEvent> add(const StationReading& reading);
    // A gap begins or the station stops.
    std::optional<NoiseEvent> interrupt();

private:
    std::optional<NoiseEvent> end(double at);

    double threshold_;
    double minSeconds_;
    double periodSeconds_;
    bool inEvent_ = false;
    double start_ = 0.0;
    double last_ = 0.0;
    double energy_ = 0.0;
    int count_ = 0;
    double lmax_ = 0.0;
};

// The energy average of levels given as a sum of 10^(L/10) over count readings.
double EnergyAverage(double energySum, qint64 count);
// 10^(L/10).
double LevelEnergy(double level);

} // namespace kor57::station
