// The noise monitoring station: its own cost per reading (database, interval summary, event
// detection) against the bare poll of the meter, the database's size for a day at two readings
// a second, and its memory over a simulated week.
//
// Memory is the resident set (/proc/self/statm) after the second simulated day (SQLite's page
// cache, at most 2 MiB, has filled by then) and after the seventh, on a manual clock: the
// counters rss_day2_kib and rss_day7_kib should match.
#include "live/connection_supervisor.h"
#include "live/live_decoder.h"
#include "simulator/simulated_meter.h"
#include "station/station.h"
#include "station/station_database.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace kor57;
using namespace kor57::station;

QString folderBase() {
    return QStringLiteral("/var/tmp/kor57-bench-XXXXXX");
}

// One poll of the simulated meter and its decoding: what every station turn does anyway.
void BarePoll(benchmark::State& state) {
    ManualClock clock;
    SimulatedMeter meter(clock);
    SupervisionState supervision;
    LinkState link;
    PanelState panel = StartUpPanelState();
    (void)MainTimerTick(supervision, link, meter); // finds the meter
    for (auto _ : state) {
        clock.advanceMs(500);
        if (MainTimerTick(supervision, link, meter) == TickEvent::ReplyReady) {
            panel = DecodeLiveReply(std::span<const quint8, 32>(link.MainReplyBuffer.bytes), panel);
        }
        benchmark::DoNotOptimize(panel.levelTenths);
    }
}
BENCHMARK(BarePoll);

// What the station adds per reading: the database (a commit a second, on disk, synced), the
// interval summary and the event detector, at 2 readings a second.
void StationCostPerReading(benchmark::State& state) {
    QTemporaryDir folder(folderBase());
    ManualClock clock;
    auto database = StationDatabase::open(folder.filePath("station.sqlite"), clock);
    if (!database) {
        state.SkipWithError("no database");
        return;
    }
    (*database)->setPeriodMs(500);
    IntervalAggregator aggregator(60, 0.5);
    EventDetector detector(70.0, 1.0, 0.5);
    double time = 1'700'000'000.0;
    int i = 0;
    for (auto _ : state) {
        clock.advanceMs(500);
        time += 0.5;
        const StationReading reading{time, 40.0 + (i++ * 37) % 400 / 10.0, "A", "FAST", "30-80"};
        (*database)->reading(reading);
        if (auto summary = aggregator.add(reading, false)) {
            (*database)->interval(*summary);
        }
        if (auto event = detector.add(reading)) {
            (*database)->event(*event);
        }
        (*database)->idle();
    }
}
BENCHMARK(StationCostPerReading);

long residentKib() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * 4;
}

// A simulated week of the whole station at 2 readings a second (one-minute summaries, events
// above 45 dB): the database's size after the first day (closed: SQLite's log, at most a few
// MiB while the station runs, is then folded in), and the memory after day 2 and day 7.
void StationWeek(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir folder(QStringLiteral("/dev/shm/kor57-bench-XXXXXX"));
        const QString path = folder.filePath("station.sqlite");
        ManualClock clock;
        SimulatedMeter meter(clock);
        auto database = StationDatabase::open(path, clock);
        if (!database) {
            state.SkipWithError("no database");
            return;
        }
        StationOptions options;
        options.thresholdDb = 45.0;
        options.durationSeconds = 86400;
        (*database)->setPeriodMs(options.periodMs);
        Station station(meter, clock, options, {database->get()},
                        [&](const StationGap& gap) { (*database)->gap(gap); });
        station.run(std::nullopt, [] { return true; });
        // Closed, the log is folded into the file and removed: the day's whole size.
        database->reset();
        state.counters["db_day_mib"] = QFileInfo(path).size() / 1048576.0;
        database = StationDatabase::open(path, clock);
        if (!database) {
            state.SkipWithError("the database did not open again");
            return;
        }
        for (int day = 2; day <= 7; ++day) {
            Station next(meter, clock, options, {database->get()},
                         [&](const StationGap& gap) { (*database)->gap(gap); });
            next.run((*database)->lastRecordedTime(), [] { return true; });
            if (day == 2) {
                state.counters["rss_day2_kib"] = double(residentKib());
            }
        }
        state.counters["rss_day7_kib"] = double(residentKib());
    }
}
BENCHMARK(StationWeek)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
