#pragma once

#include "link/meter_device.h"
#include "live/live_decoder.h"
#include "platform/clock.h"
#include "station/interval_aggregator.h"
#include "station/station_records.h"

#include <functional>
#include <optional>
#include <vector>

namespace kor57::station {

constexpr int MinPeriodMs = 40;
constexpr int MaxPeriodMs = 60000;
constexpr int MinIntervalSeconds = 1;
constexpr int MaxIntervalSeconds = 86400;

inline const QString MeterLostReason = QStringLiteral("meter lost");
inline const QString StationStoppedReason = QStringLiteral("station stopped");

struct StationOptions {
    int periodMs = 500;
    int intervalSeconds = 60;
    std::optional<double> thresholdDb; // events are found only with a threshold
    double minEventSeconds = 1.0;
    std::optional<double> durationSeconds; // run this long, then stop
};

// The unattended station: reads the live level every period with the program's supervision of
// the meter (a probe while no meter is connected, a poll while one is, five failed polls in a
// row lose it), and hands every reading, completed interval summary and event to its sinks.
// Stretches without readings are gaps: while the meter is lost, and the time the station was
// not running before it started.
class Station {
public:
    using GapHandler = std::function<void(const StationGap&)>;

    Station(MeterDevice& device, Clock& clock, StationOptions options,
            std::vector<StationSink*> sinks, GapHandler onGap);

    // Runs until keepGoing answers false (asked at least every 200 ms) or the duration has
    // passed, then closes the open interval, event and gap. lastRecorded: the latest time the
    // database accounts for from earlier runs; the time from it to this start is a gap.
    void run(std::optional<double> lastRecorded, const std::function<bool()>& keepGoing);

    // The station's Unix time now.
    double now();

    qint64 readingCount() const { return readings_; }

private:
    StationReading readingOf(const PanelState& panel, double time);
    void handleReading(const StationReading& reading);
    void beginGap(double at);
    void endGap(double at);
    void emitInterval(const std::optional<IntervalSummary>& summary);
    void emitEvent(const std::optional<NoiseEvent>& event);

    MeterDevice& device_;
    Clock& clock_;
    StationOptions options_;
    std::vector<StationSink*> sinks_;
    GapHandler onGap_;
    IntervalAggregator aggregator_;
    std::optional<EventDetector> detector_;
    std::optional<double> lastUnix_;
    qint64 lastUnixTick_ = 0;
    std::optional<double> gapStart_;
    std::optional<double> lastReadingTime_;
    bool afterBreak_ = true;
    QString rangeLow_;
    QString rangeHigh_;
    QString range_;
    qint64 readings_ = 0;
};

} // namespace kor57::station
