// One appended real-time sample near the end of a 99,999-sample recording at 0.5 s, with its
// redraw, against a raw QCustomPlot append and replot of the same points in the same run.
#include "chart/ui/chart_view.h"
#include "graph/chart_setup.h"
#include "platform/clock.h"
#include "realtime/real_time_recorder.h"

#include "chart/ui/custom_plot.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace kor57;

constexpr int kSlots = 99'999;
// Samples recorded before the measurement: the measured ones come near the end.
constexpr int kRecorded = 99'000;
constexpr int kMeasured = 400;

QApplication& app() {
    static int argc = 1;
    static char name[] = "realtime_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

int reading(int i) {
    return 550 + (i * 37) % 300;
}

void RealTimeSampleWithRedraw(benchmark::State& state) {
    app();
    ManualClock clock(45000.5);
    ChartView view;
    view.resize(1100, 600);
    view.show();
    ChartModel& chart = view.model();
    RealTimeRecorder recorder(clock, 0.5f);
    // The chart as the real-time window sets it up: the default look, the level scale fixed.
    const ChartSetup setup = recorder.NewWindowChartSetup();
    ApplyDefaultChartAppearance(chart);
    ApplyChartSetup(chart,
                    {setup.subsets, setup.maxY, setup.minY, setup.maxX, setup.minX, setup.points});
    recorder.RealTimeWindowCreated(chart);
    recorder.Start(0.5f, kSlots);
    for (int i = 0; i < kRecorded; ++i) {
        clock.advanceMs(500);
        recorder.AppendRealTimeSample(reading(i));
    }
    view.resetImage();
    view.invalidateImage();
    int i = kRecorded;
    for (auto _ : state) {
        clock.advanceMs(500);
        recorder.AppendRealTimeSample(reading(i++));
        // Every sample redrawn, the dearest case (at 0.5 s only every second one is).
        view.resetImage();
        view.invalidateImage();
    }
    state.counters["samples"] = recorder.RealTimeSampleCount();
}
BENCHMARK(RealTimeSampleWithRedraw)->Iterations(kMeasured)->Unit(benchmark::kMillisecond);

void RawQCustomPlotAppendAndReplot(benchmark::State& state) {
    app();
    QCustomPlot plot;
    plot.resize(1100, 600);
    plot.show();
    QCPGraph* graph = plot.addGraph();
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    plot.xAxis->setTicker(ticker);
    const double start = (45000.5 - 25569.0) * 86400.0;
    for (int i = 0; i < kRecorded; ++i) {
        graph->addData(start + 0.5 * (i + 1), reading(i) * 0.1);
    }
    // The same level scale as the real-time window's.
    ManualClock clock(45000.5);
    const ChartSetup setup = RealTimeRecorder(clock, 0.5f).NewWindowChartSetup();
    plot.yAxis->setRange(setup.minY, setup.maxY);
    int i = kRecorded;
    for (auto _ : state) {
        const double key = start + 0.5 * (i + 1);
        graph->addData(key, reading(i++) * 0.1);
        plot.xAxis->setRange(start, key + 30);
        plot.replot();
    }
}
BENCHMARK(RawQCustomPlotAppendAndReplot)->Iterations(kMeasured)->Unit(benchmark::kMillisecond);

// The recording's own part of a sample, without the chart's drawing.
void RealTimeSampleCoreOnly(benchmark::State& state) {
    ManualClock clock(45000.5);
    ChartModel chart;
    chart.setSubsets(1);
    RealTimeRecorder recorder(clock, 0.5f);
    recorder.RealTimeWindowCreated(chart);
    recorder.Start(0.5f, kSlots);
    for (int i = 0; i < kRecorded; ++i) {
        clock.advanceMs(500);
        recorder.AppendRealTimeSample(reading(i));
    }
    int i = kRecorded;
    for (auto _ : state) {
        clock.advanceMs(500);
        benchmark::DoNotOptimize(recorder.AppendRealTimeSample(reading(i++)));
    }
}
BENCHMARK(RealTimeSampleCoreOnly)->Iterations(kMeasured)->Unit(benchmark::kMicrosecond);

// The recording's own part of a sample without (0) and with (1) its journal on the disk: each
// sample is written to the journal at once, and at 0.5 s every second one finds a second passed
// and asks for the sync, which runs in the background. Compare with a sample and its redraw
// above: the journal must not be seen there.
void RealTimeSampleJournal(benchmark::State& state) {
    const bool journal = state.range(0) != 0;
    QTemporaryDir dir;
    ManualClock clock(45000.5);
    ChartModel chart;
    chart.setSubsets(1);
    RealTimeRecorder recorder(clock, 0.5f);
    if (journal) {
        recorder.setJournalFolder(dir.path());
    }
    recorder.RealTimeWindowCreated(chart);
    recorder.Start(0.5f, kSlots);
    int i = 0;
    for (auto _ : state) {
        clock.advanceMs(500);
        benchmark::DoNotOptimize(recorder.AppendRealTimeSample(reading(i++)));
    }
    state.SetLabel(journal ? "with journal" : "without journal");
}
BENCHMARK(RealTimeSampleJournal)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kMeasured)
    ->Unit(benchmark::kMicrosecond);

} // namespace
