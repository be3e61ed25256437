// Noise statistics of a 100,000-point graph as a cursor moves, against one plain pass of the
// energy sum over the same levels in the same run (the least any energy average can cost), and
// against percentiles taken by sorting. A frame at 60 Hz is 16.7 ms; the aim is the cursor move
// at most 3 x the energy pass.
#include "graph/noise_statistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace kor57;

constexpr int kPoints = 100'000;

struct Graph {
    std::vector<DateTime> x;
    std::vector<float> y;
};

// A day's recording at 1 s: levels of a street, 0.1 dB steps, a few gaps.
const Graph& graph() {
    static const Graph g = [] {
        Graph made;
        std::mt19937 random(57);
        std::normal_distribution<double> level(62.0, 8.0);
        for (int i = 0; i < kPoints; ++i) {
            made.x.push_back(45000.0 + double(i) / SecondsPerDay);
            const double tenth = std::round(std::clamp(level(random), 30.0, 130.0) * 10.0) / 10.0;
            made.y.push_back(i % 997 == 0 ? GraphNullLevel : float(tenth));
        }
        return made;
    }();
    return g;
}

// One pass of the energy sum: sum of 10^(L/10) over the levels, then the logarithm.
void EnergySumOnePass(benchmark::State& state) {
    const Graph& g = graph();
    for (auto _ : state) {
        double energy = 0.0;
        int count = 0;
        for (const float level : g.y) {
            if (level != GraphNullLevel) {
                energy += std::pow(10.0, double(level) / 10.0);
                ++count;
            }
        }
        benchmark::DoNotOptimize(10.0 * std::log10(energy / count));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EnergySumOnePass)->Unit(benchmark::kMicrosecond);

// A cursor move with the cursors at the graph's ends (the longest stretch): every figure,
// percentiles included. The cursor moves by one point each time, so nothing can be reused.
void CursorMoveWholeGraph(benchmark::State& state) {
    const Graph& g = graph();
    NoiseStatisticsCalculator calculator;
    int shift = 0;
    for (auto _ : state) {
        const NoiseStatistics s = calculator.compute(g.x, g.y, shift, kPoints - 1);
        benchmark::DoNotOptimize(s.l90);
        shift ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(CursorMoveWholeGraph)->Unit(benchmark::kMicrosecond);

// What the panel does on a cursor move: the stretch between the cursors (a third of the graph
// to two thirds) and the whole graph.
void PanelRefreshOnCursorMove(benchmark::State& state) {
    const Graph& g = graph();
    NoiseStatisticsCalculator calculator;
    int a = kPoints / 3;
    for (auto _ : state) {
        const NoiseStatistics between = calculator.compute(g.x, g.y, a, 2 * kPoints / 3);
        const NoiseStatistics whole = calculator.computeAll(g.x, g.y);
        benchmark::DoNotOptimize(between.l10 + whole.l10);
        a = a == kPoints / 3 ? a + 1 : kPoints / 3;
    }
}
BENCHMARK(PanelRefreshOnCursorMove)->Unit(benchmark::kMicrosecond);

// For comparison: the three percentiles by sorting a copy of the levels.
void PercentilesByFullSort(benchmark::State& state) {
    const Graph& g = graph();
    std::vector<float> levels;
    for (auto _ : state) {
        levels.clear();
        for (const float level : g.y) {
            if (level != GraphNullLevel) {
                levels.push_back(level);
            }
        }
        std::sort(levels.begin(), levels.end(), std::greater<>());
        const std::size_t n = levels.size();
        benchmark::DoNotOptimize(levels[n / 10] + levels[n / 2] + levels[9 * n / 10]);
    }
}
BENCHMARK(PercentilesByFullSort)->Unit(benchmark::kMicrosecond);

} // namespace
