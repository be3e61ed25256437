// The LEQ: one tick of a measurement and "CAL Leq" on a long graph.
//
// BM_LeqTick is one tick of the 40 ms LEQ timer against the simulated meter: the exchange, the
// decoding of the reply, the row when a second completes and the log line (written through to
// the disk). Its counter ppm_of_40ms is the tick's wall time in millionths of the timer's
// interval (400 would be 0.04 %).
//
// BM_CalLeq100k computes the LEQ curve of a 100,000-point graph as "CAL Leq" does (read the
// levels, run the energy average, write both subsets); BM_PlainLeqLoop100k is a plain loop of
// the same formula over the same levels, the baseline the curve is compared with.

#include "graph/chart_setup.h"
#include "leq/leq_chart.h"
#include "leq/leq_measurement.h"
#include "simulator/simulated_meter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace kor57;

void BM_LeqTick(benchmark::State& state) {
    ManualClock clock;
    SimulatedMeter meter(clock);
    LeqTableModel table;
    LeqMeasurement measurement(clock, table);
    LinkState link;
    QTemporaryDir dir;
    const QString log = dir.filePath("temp/LEQ.txt");
    measurement.start(86400, meter, log);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        clock.advanceMs(LeqTimerIntervalMs);
        const LeqTick tick = measurement.tick(meter, link);
        benchmark::DoNotOptimize(tick);
        if (tick.ended) {
            state.PauseTiming();
            measurement.start(86400, meter, log);
            state.ResumeTiming();
        }
    }
    // Wall time per tick over the 40 ms of the timer, in millionths.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double timerSeconds = LeqTimerIntervalMs / 1000.0;
    state.counters["ppm_of_40ms"] =
        seconds / (static_cast<double>(state.iterations()) * timerSeconds) * 1e6;
}
BENCHMARK(BM_LeqTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int CurvePoints = 100'000;

ChartModel graphOfLevels() {
    ChartModel chart;
    ChartSetupArguments setup;
    setup.points = CurvePoints;
    ApplyChartSetup(chart, setup);
    std::mt19937 random(57);
    std::normal_distribution<float> level(65.0f, 8.0f);
    for (int i = 0; i < CurvePoints; ++i) {
        chart.setXDataII(0, i, 45000.0 + i / SecondsPerDay);
        chart.setYData(0, i, level(random));
    }
    return chart;
}

void BM_CalLeq100k(benchmark::State& state) {
    const ChartModel source = graphOfLevels();
    ChartModel target;
    ApplyChartSetup(target, *LeqCurveSetup(source));
    for (auto _ : state) {
        FillLeqCurve(source, target);
        benchmark::DoNotOptimize(target.subsetY(1).data());
    }
    state.SetItemsProcessed(state.iterations() * CurvePoints);
}
BENCHMARK(BM_CalLeq100k)->Unit(benchmark::kMillisecond);

void BM_PlainLeqLoop100k(benchmark::State& state) {
    const ChartModel source = graphOfLevels();
    const std::span<const float> levels = source.subsetY(0);
    std::vector<float> curve(levels.size());
    for (auto _ : state) {
        float leq = levels[0];
        curve[0] = leq;
        for (std::size_t i = 1; i < levels.size(); ++i) {
            const auto n = static_cast<float>(i + 1);
            const double sum = double(1.0f / n) * std::pow(10.0, 0.1 * double(levels[i])) +
                               double(float(i) / n) * std::pow(10.0, 0.1 * double(leq));
            leq = static_cast<float>(10.0 * std::log10(sum));
            curve[i] = leq;
        }
        benchmark::DoNotOptimize(curve.data());
    }
    state.SetItemsProcessed(state.iterations() * CurvePoints);
}
BENCHMARK(BM_PlainLeqLoop100k)->Unit(benchmark::kMillisecond);

} // namespace
