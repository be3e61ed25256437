// The noise monitoring station: its own cost per reading (database, interval summary, event
// detection) against the bare poll of the meter, on the station's thread and over all threads, the
// database's size for a day at two readings a second, and its memory over a simulated week.
//
// Memory is the resident set (/proc/self/statm) after the second simulated day (SQLite's page
// cache, at most 2 MiB, has filled by then) and after the seventh, on a manual clock: the
// counters rss_day2_kib and rss_day7_kib should match.
#include "link/hid_meter_device.h"
#include "link_hid/fake_hidapi.h"
#include "live/connection_supervisor.h"
#include "live/live_decoder.h"
#include "simulator/simulated_meter.h"
#include "station/station.h"
#include "station/station_database.h"
#include "station_feed.h"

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

// The same poll through the USB backend (HidMeterDevice: the command as HID output reports, the
// answer gathered from four input reports), on the tests' stand-in for the hidapi library, so
// without the kernel's hidraw calls a real meter adds.
void BarePollOverHid(benchmark::State& state) {
    ManualClock clock;
    test::FakeHidBus bus(clock);
    bus.plugIn(QStringLiteral("KOR0001"));
    HidMeterDevice device(clock);
    SupervisionState supervision;
    LinkState link;
    PanelState panel = StartUpPanelState();
    (void)MainTimerTick(supervision, link, device); // finds the meter
    if (!supervision.MeterConnected) {
        state.SkipWithError("no meter on the fake bus");
        return;
    }
    for (auto _ : state) {
        clock.advanceMs(500);
        if (MainTimerTick(supervision, link, device) == TickEvent::ReplyReady) {
            panel = DecodeLiveReply(std::span<const quint8, 32>(link.MainReplyBuffer.bytes), panel);
        }
        benchmark::DoNotOptimize(panel.levelTenths);
    }
    if (!supervision.MeterConnected) {
        state.SkipWithError("the meter was lost");
    }
}
BENCHMARK(BarePollOverHid);

// What the station adds per reading on its own thread, at 2 readings a second: the database
// (the reading gathered, handed to the writer once a second), the interval summary and the
// event detector. With paced, the writer commits each hand-over (synced, on disk) before the
// next second begins, as at the real pace, and the CPU time is the whole process's, the
// writer's thread included: the total cost of a reading.
void stationCost(benchmark::State& state, bool paced) {
    QTemporaryDir folder(folderBase());
    ManualClock clock;
    auto database = StationDatabase::open(folder.filePath("station.sqlite"), clock);
    if (!database) {
        state.SkipWithError("no database");
        return;
    }
    bench::FeedReadings(state, clock, **database, {database->get()}, paced);
}
void StationCostPerReading(benchmark::State& state) {
    stationCost(state, false);
}
BENCHMARK(StationCostPerReading);
void StationCostPerReadingAllThreads(benchmark::State& state) {
    stationCost(state, true);
}
BENCHMARK(StationCostPerReadingAllThreads)->MeasureProcessCPUTime();

// A whole turn of the station per reading, the poll included: its cost beyond BarePoll is
// what the station adds (the database on its thread, summaries, events), without the writer.
void StationTurn(benchmark::State& state) {
    QTemporaryDir folder(folderBase());
    ManualClock clock;
    SimulatedMeter meter(clock);
    auto database = StationDatabase::open(folder.filePath("station.sqlite"), clock);
    if (!database) {
        state.SkipWithError("no database");
        return;
    }
    StationOptions options;
    options.thresholdDb = 70.0;
    options.durationSeconds = 60;
    (*database)->setPeriodMs(options.periodMs);
    qint64 readings = 0;
    for (auto _ : state) {
        Station station(meter, clock, options, {database->get()},
                        [&](const StationGap& gap) { (*database)->gap(gap); });
        station.run(std::nullopt, [] { return true; });
        readings += station.readingCount();
    }
    state.counters["s_per_reading"] = benchmark::Counter(
        double(readings), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(StationTurn);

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

// Gives the database's writer, at every turn of the station, the time it has between two turns
// at the real pace: on the manual clock the station would otherwise run ahead of it, its
// hand-overs piling up in memory as they never do at 2 readings a second.
struct WriterPace final : StationSink {
    StationDatabase* database = nullptr;
    void reading(const StationReading&) override {}
    void interval(const IntervalSummary&) override {}
    void event(const NoiseEvent&) override {}
    void connection(bool) override {}
    void failedPoll() override {}
    void idle() override { database->waitForWriter(); }
};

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
        WriterPace pace;
        pace.database = database->get();
        Station station(meter, clock, options, {database->get(), &pace},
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
            pace.database = database->get();
            Station next(meter, clock, options, {database->get(), &pace},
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
