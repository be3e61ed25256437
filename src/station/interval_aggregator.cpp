#include "station/interval_aggregator.h"

#include "station/station_time.h"

#include <cmath>

namespace kor57::station {

namespace {
// The calculator keeps levels as floats; the meter's levels have one decimal, which a float
// holds only approximately (40.4 becomes 40.4000015...). Back to the nearest thousandth.
double exactLevel(float level) {
    return std::round(static_cast<double>(level) * 1000.0) / 1000.0;
}
} // namespace

double LevelEnergy(double level) {
    return std::pow(10.0, level / 10.0);
}

double EnergyAverage(double energySum, qint64 count) {
    return 10.0 * std::log10(energySum / static_cast<double>(count));
}

IntervalAggregator::IntervalAggregator(int intervalSeconds, double periodSeconds)
    : seconds_(intervalSeconds), periodSeconds_(periodSeconds) {}

std::optional<IntervalSummary> IntervalAggregator::add(const StationReading& reading,
                                                       bool afterBreak) {
    const double start = IntervalStart(reading.time, seconds_);
    std::optional<IntervalSummary> closed;
    if (open_ && start != start_) {
        closed = close();
    }
    if (!open_) {
        open_ = true;
        start_ = start;
        partial_ = afterBreak && reading.time - start > periodSeconds_;
    }
    levels_.push_back(static_cast<float>(reading.level));
    return closed;
}

void IntervalAggregator::markGap() {
    if (open_) {
        partial_ = true;
    }
}

std::optional<IntervalSummary> IntervalAggregator::finish() {
    if (!open_) {
        return std::nullopt;
    }
    partial_ = true;
    return close();
}

IntervalSummary IntervalAggregator::close() {
    // Each reading holds one second of the calculator's time, so that every reading weighs the
    // same whatever its poll's timing; time 0 marks no point, so the slots start at day 1.
    slots_.resize(levels_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i] = 1.0 + static_cast<double>(i) / SecondsPerDay;
    }
    const NoiseStatistics stats = calculator_.computeAll(slots_, levels_, 200.0);
    IntervalSummary summary;
    summary.start = start_;
    summary.seconds = NextIntervalStart(start_, seconds_) - start_;
    summary.count = static_cast<int>(levels_.size());
    summary.leq = stats.leq;
    summary.lmax = exactLevel(stats.lmax);
    summary.lmin = exactLevel(stats.lmin);
    summary.l10 = exactLevel(stats.l10);
    summary.l50 = exactLevel(stats.l50);
    summary.l90 = exactLevel(stats.l90);
    summary.partial = partial_;
    open_ = false;
    partial_ = false;
    levels_.clear();
    return summary;
}

EventDetector::EventDetector(double thresholdDb, double minSeconds, double periodSeconds)
    : threshold_(thresholdDb), minSeconds_(minSeconds), periodSeconds_(periodSeconds) {}

std::optional<NoiseEvent> EventDetector::add(const StationReading& reading) {
    if (reading.level >= threshold_) {
        if (!inEvent_) {
            inEvent_ = true;
            start_ = reading.time;
            energy_ = 0.0;
            count_ = 0;
            lmax_ = reading.level;
        }
        energy_ += LevelEnergy(reading.level);
        ++count_;
        lmax_ = std::max(lmax_, reading.level);
        last_ = reading.time;
        return std::nullopt;
    }
    return inEvent_ ? end(reading.time) : std::nullopt;
}

std::optional<NoiseEvent> EventDetector::interrupt() {
    return inEvent_ ? end(last_ + periodSeconds_) : std::nullopt;
}

std::optional<NoiseEvent> EventDetector::end(double at) {
    inEvent_ = false;
    const double duration = at - start_;
    // A hair of rounding in the reading times must not drop an event of exactly the minimum.
    if (duration + 1e-6 < minSeconds_ || duration <= 0.0) {
        return std::nullopt;
    }
    NoiseEvent event;
    event.start = start_;
    event.end = at;
    event.lmax = lmax_;
    event.leq = EnergyAverage(energy_, count_);
    event.sel = event.leq + 10.0 * std::log10(duration);
    return event;
}

} // namespace kor57::station
