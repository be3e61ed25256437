#pragma once

// The readings both station benchmarks feed their sinks: 2 a second on a manual clock, with the
// interval summary and the event detector the station runs, each record handed to every sink as
// the station hands it over.
#include "platform/clock.h"
#include "station/interval_aggregator.h"
#include "station/station_database.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace kor57::station::bench {

// One reading per benchmark iteration. With paced, the database's writer commits each
// hand-over (synced, on disk) before the next second begins, as at the real pace. Ends by
// committing what waits; a failed database skips the benchmark with the reason.
inline void FeedReadings(benchmark::State& state, ManualClock& clock, StationDatabase& database,
                         const std::vector<StationSink*>& sinks, bool paced) {
    database.setPeriodMs(500);
    IntervalAggregator aggregator(60, 0.5);
    EventDetector detector(70.0, 1.0, 0.5);
    const QString a = QStringLiteral("A");
    const QString fast = QStringLiteral("FAST");
    const QString range = QStringLiteral("30-80");
    double time = 1'700'000'000.0;
    int i = 0;
    for (auto _ : state) {
        clock.advanceMs(500);
        time += 0.5;
        const StationReading reading{time, 40.0 + (i++ * 37) % 400 / 10.0, a, fast, range};
        for (StationSink* sink : sinks) {
            sink->reading(reading);
        }
        if (auto summary = aggregator.add(reading, false)) {
            for (StationSink* sink : sinks) {
                sink->interval(*summary);
            }
        }
        if (auto event = detector.add(reading)) {
            for (StationSink* sink : sinks) {
                sink->event(*event);
            }
        }
        for (StationSink* sink : sinks) {
            sink->idle();
        }
        if (paced && i % 2 == 0) {
            database.waitForWriter();
        }
    }
    if (!database.commit()) {
        state.SkipWithError("the database failed");
    }
}

} // namespace kor57::station::bench
