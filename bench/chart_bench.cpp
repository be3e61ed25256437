// Chart redraw and stored-state figures, each against raw QCustomPlot or raw file writes of
// the same data in the same run.
#include "chart/chart_state.h"
#include "chart/graph_file.h"
#include "chart/ui/chart_view.h"
#include "chart/ui/custom_plot.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>

namespace {

using namespace kor57;

// Every chart case holds this many slots, 100,000 points in one subset.
constexpr int Points = 100000;
constexpr double Start = 45658.5;

// The X of point i is Start plus i / SecondsPerDay, so consecutive points are one such step apart
// and the points run in rising order.
double timeOf(int i) {
    return Start + i / SecondsPerDay;
}
// A sine of amplitude 15 around 60 plus a step of 0 to 3 from i % 7, so every level lies between
// 45 and 78, inside the fixed 30..130 axis.
float levelOf(int i) {
    return 60.0f + 15.0f * float(std::sin(i / 40.0)) + float(i % 7) * 0.5f;
}

// Sizes the model to points slots but writes only the first written of them, so the append case
// can leave the last slot for its loop; the manual Y scale keeps the axis from depending on the
// data.
void fillModel(ChartModel& m, int points, int written) {
    m.setSubsets(1);
    m.setPoints(points);
    m.manualScaleControlY = ScaleControl::ManualMinAndMax;
    m.manualMinY = 30;
    m.manualMaxY = 130;
    for (int i = 0; i < written; ++i) {
        m.setXDataII(0, i, timeOf(i));
        m.setYData(0, i, levelOf(i));
    }
}

// The same data straight into QCustomPlot, keys in seconds as the view uses them.
QVector<QCPGraphData> rawData(int n) {
    // The same keys and levels as the model, built once outside the timing so the baseline pays
    // only for set and replot.
    QVector<QCPGraphData> data(n);
    for (int i = 0; i < n; ++i) {
        // Converts the day value into the seconds the view plots, so both sides draw the same key
        // range.
        data[i] = QCPGraphData((timeOf(i) - 25569.0) * 86400.0, levelOf(i));
    }
    return data;
}

void BM_ChartRedraw(benchmark::State& state) {
    ChartView view;
    view.resize(900, 500);
    // Shown on the offscreen platform that main selects, so the view draws without a display.
    view.show();
    fillModel(view.model(), Points, Points);
    // Called once after filling and outside the loop; only the resetImage and invalidateImage pair
    // is timed.
    view.reinitAndReset();
    for (auto _ : state) {
        view.resetImage();
        view.invalidateImage();
    }
}
BENCHMARK(BM_ChartRedraw)->Unit(benchmark::kMillisecond);

void BM_RawReplot(benchmark::State& state) {
    QCustomPlot plot;
    plot.resize(900, 500);
    plot.show();
    QCPGraph* graph = plot.addGraph();
    const QVector<QCPGraphData> data = rawData(Points);
    plot.yAxis->setRange(30, 130);
    for (auto _ : state) {
        // The second argument tells QCustomPlot the keys are already sorted, so it skips sorting;
        // the whole container is replaced on every iteration.
        graph->data()->set(data, true);
        plot.xAxis->setRange(data.front().key, data.back().key);
        plot.replot();
    }
}
BENCHMARK(BM_RawReplot)->Unit(benchmark::kMillisecond);

// A recording: the chart has its slots, 99,999 written; each step writes the next one and
// redraws.
void BM_ChartAppendAndRedraw(benchmark::State& state) {
    ChartView view;
    view.resize(900, 500);
    view.show();
    // All slots exist, but only 99,999 are written; the last one is written inside the loop.
    fillModel(view.model(), Points, Points - 1);
    view.reinitAndReset();
    for (auto _ : state) {
        view.model().setXDataII(0, Points - 1, timeOf(Points - 1));
        view.model().setYData(0, Points - 1, levelOf(Points - 1));
        view.resetImage();
        view.invalidateImage();
        // Outside the timing, the last X goes back to 0.0, so every iteration writes it again from
        // the same value.
        state.PauseTiming();
        view.model().setXDataII(0, Points - 1, 0.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChartAppendAndRedraw)->Unit(benchmark::kMillisecond);

void BM_RawAppendAndReplot(benchmark::State& state) {
    QCustomPlot plot;
    plot.resize(900, 500);
    plot.show();
    QCPGraph* graph = plot.addGraph();
    const QVector<QCPGraphData> data = rawData(Points);
    graph->data()->set(data.mid(0, Points - 1), true);
    plot.yAxis->setRange(30, 130);
    for (auto _ : state) {
        graph->addData(data.back().key, data.back().value);
        plot.xAxis->setRange(data.front().key, data.back().key);
        plot.replot();
        state.PauseTiming();
        // Points are one second apart, so removing keys beyond the 99,999th key plus half a second
        // drops only the point just appended and restores the 99,999-point data.
        graph->data()->removeAfter(data[Points - 2].key + 0.5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawAppendAndReplot)->Unit(benchmark::kMillisecond);

// Each case makes its own temporary folder, which is removed when the case returns.
struct Files {
    QTemporaryDir dir;
    QString chart = dir.filePath(QStringLiteral("chart.ghf"));
    QString raw = dir.filePath(QStringLiteral("raw.bin"));
};

void BM_GraphFileWrite(benchmark::State& state) {
    Files files;
    ChartModel model;
    fillModel(model, Points, Points);
    for (auto _ : state) {
        if (!WriteChartFile(files.chart, model)) {
            state.SkipWithError("write failed");
        }
    }
    // Computed once after the loop from the stored state in memory plus 4 bytes, not from the file
    // on disk.
    state.counters["bytes_per_point"] = double(ChartState::store(model).size() + 4) / Points;
}
BENCHMARK(BM_GraphFileWrite)->Unit(benchmark::kMicrosecond);

// The baseline: the X and Y arrays written with the same file calls (QSaveFile, commit).
void BM_RawArraysWrite(benchmark::State& state) {
    Files files;
    ChartModel model;
    fillModel(model, Points, Points);
    const auto xs = model.subsetX(0);
    const auto ys = model.subsetY(0);
    for (auto _ : state) {
        // A new QSaveFile on each iteration: it writes to a temporary file, and commit puts it in
        // place of raw.bin.
        QSaveFile file(files.raw);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(xs.data()), qint64(xs.size_bytes()));
        file.write(reinterpret_cast<const char*>(ys.data()), qint64(ys.size_bytes()));
        if (!file.commit()) {
            state.SkipWithError("write failed");
        }
    }
}
BENCHMARK(BM_RawArraysWrite)->Unit(benchmark::kMicrosecond);

void BM_GraphFileRead(benchmark::State& state) {
    Files files;
    ChartModel model;
    fillModel(model, Points, Points);
    // Written once before the loop; every iteration reads it again into the same target model.
    WriteChartFile(files.chart, model);
    ChartModel target;
    for (auto _ : state) {
        if (!ReadChartFile(files.chart, target)) {
            state.SkipWithError("read failed");
        }
    }
}
BENCHMARK(BM_GraphFileRead)->Unit(benchmark::kMicrosecond);

// The baseline: the X and Y arrays read back into fresh arrays with the same file calls.
void BM_RawArraysRead(benchmark::State& state) {
    Files files;
    {
        ChartModel model;
        fillModel(model, Points, Points);
        QSaveFile file(files.raw);
        file.open(QIODevice::WriteOnly);
        // The byte counts assume 8-byte X and 4-byte Y values: 800,000 and 400,000 bytes.
        file.write(reinterpret_cast<const char*>(model.subsetX(0).data()), Points * 8);
        file.write(reinterpret_cast<const char*>(model.subsetY(0).data()), Points * 4);
        file.commit();
    }
    for (auto _ : state) {
        QFile file(files.raw);
        file.open(QIODevice::ReadOnly);
        // Fresh vectors on every iteration, so their allocation counts in the baseline.
        std::vector<double> xs(Points);
        std::vector<float> ys(Points);
        file.read(reinterpret_cast<char*>(xs.data()), Points * 8);
        file.read(reinterpret_cast<char*>(ys.data()), Points * 4);
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(ys.data());
    }
}
BENCHMARK(BM_RawArraysRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // An overwrite flag of 0 keeps a platform that is already set; TZ is always forced to UTC so
    // time conversions do not depend on the machine's zone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    // Made before any case runs, since every widget and QCustomPlot needs an application object.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
