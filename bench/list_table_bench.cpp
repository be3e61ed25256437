// Opening 100,000 written lines as a list against reading the same file's lines with QFile
// alone, and graphing that list against building the same points straight from their values.
#include "files/graph_text_writer.h"
#include "files/list_table.h"
#include "files/table_graph.h"
#include "graph/chart_setup.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace kor57;

// Every case works on the same 100,000 rows.
constexpr int kLines = 100'000;

// A street measurement every half second, written as saving its graph writes it.
struct Written {
    // Declared before path because path's initializer calls dir.filePath; reordering these members
    // would use dir before it is built.
    QTemporaryDir dir;
    QString path;
    std::vector<double> x;
    std::vector<float> level;
    Written() : path(dir.filePath("street.txt")) {
        for (int i = 0; i < kLines; ++i) {
            // One row every half second: 0.5 / SecondsPerDay is added per row, and levels run from
            // 40.0 to 129.9.
            x.push_back(45356.0 + 0.378 + i * 0.5 / SecondsPerDay);
            level.push_back(static_cast<float>(400 + (i * 37) % 900) / 10.0f);
        }
        // Writes rows 1 to kLines tab-separated, so that ReadListFile reads the same file the
        // program would.
        WriteGraphText(path, {x, level, {}}, {1, kLines}, GraphTextSeparator::Tab);
    }
};

// Made on first use and shared by all four cases, so the file is written only once per run.
const Written& written() {
    static const Written w;
    return w;
}

void ReadLinesWithQFile(benchmark::State& state) {
    for (auto _ : state) {
        QFile file(written().path);
        file.open(QIODevice::ReadOnly);
        // readLine stops at 4,095 bytes, so a longer line would be counted more than once.
        char line[4096];
        qint64 lines = 0;
        while (!file.atEnd()) {
            lines += file.readLine(line, sizeof line) > 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(ReadLinesWithQFile)->Unit(benchmark::kMillisecond);

void ReadLinesIntoList(benchmark::State& state) {
    for (auto _ : state) {
        ListTableModel table;
        const ListReadResult result = ReadListFile(written().path, table);
        benchmark::DoNotOptimize(result.rows);
    }
}
BENCHMARK(ReadLinesIntoList)->Unit(benchmark::kMillisecond);

ChartSetupArguments setup() {
    const Written& w = written();
    // The same arguments the big-file case passes: one subset, levels 130 and 30, then the last X
    // before the first, and the row count.
    return {1, 130.0f, 30.0f, w.x.back(), w.x.front(), kLines};
}

void BuildPointsDirectly(benchmark::State& state) {
    const Written& w = written();
    for (auto _ : state) {
        ChartModel chart;
        // Preparing the chart is inside the timing, so it counts in the baseline as in GraphList.
        PrepareChart(chart, setup(), QString());
        for (int i = 0; i < kLines; ++i) {
            chart.setXDataII(0, i, w.x[size_t(i)]);
            chart.setYData(0, i, w.level[size_t(i)]);
        }
        benchmark::DoNotOptimize(chart.yData(0, kLines - 1));
    }
}
BENCHMARK(BuildPointsDirectly)->Unit(benchmark::kMillisecond);

void GraphList(benchmark::State& state) {
    // The list is read once, outside the timing; each iteration graphs it into a fresh chart.
    ListTableModel table;
    ReadListFile(written().path, table);
    for (auto _ : state) {
        ChartModel chart;
        GraphListTable(table, chart, QString());
        // Reading the last point keeps the compiler from dropping the graphing.
        benchmark::DoNotOptimize(chart.yData(0, kLines - 1));
    }
}
BENCHMARK(GraphList)->Unit(benchmark::kMillisecond);

} // namespace
