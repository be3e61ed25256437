#pragma once

#include "chart/chart_model.h"
#include "graph/chart_setup.h"
#include "leq/leq_table_model.h"
#include "leq/running_leq.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

namespace kor57 {

// The two-subset charts of the LEQ: the levels ("SPL", black) and their running LEQ ("Leq",
// red), over the level scale 30..130 dB.

inline const QString LeqSplLabel = QStringLiteral("SPL");
inline const QString LeqCurveLabel = QStringLiteral("Leq");
constexpr ArgbColor LeqSplColor = PEargb(255, 0, 0, 0);
constexpr ArgbColor LeqCurveColor = PEargb(255, 255, 0, 0);

// Labels and colours of the two subsets.
void ApplyLeqSubsets(ChartModel& chart);

// --- the LEQ curve of a graph ("CAL Leq") ------------------------------------------------------

// True when a slot of the graph holds a level: its time was written and its level is a number
// other than the chart's null value.
inline bool HoldsLevel(double x, float y, float nullLevel) {
    return x != 0.0 && y != nullLevel && std::isfinite(y);
}

// The set-up of the LEQ curve's chart for a graph: 2 subsets of as many points as the graph
// has, the time scale from its first to its last level. Nothing when no slot of subset 0
// holds a level: there is nothing to calculate.
std::optional<ChartSetupArguments> LeqCurveSetup(const ChartModel& source);

// A point of the LEQ curve: a slot of the graph that holds a level, and the running LEQ of
// every level from the first slot up to this one.
struct LeqCurvePoint {
    std::size_t slot = 0;
    double x = 0.0;
    float level = 0.0f;
    float leq = 0.0f;
};

// Works out the LEQ curve of a graph's levels handed over a piece at a time, in slot order, and
// hands each point to a visitor without holding any: for a curve written out as it is worked
// out. Slots that hold no level (with the given null value) are skipped and do not count.
class LeqCurveWalker {
public:
    explicit LeqCurveWalker(float nullLevel) : null_(nullLevel) {}

    // The slots firstSlot, firstSlot + 1, ... of the graph.
    template <typename Visit>
    void walk(std::span<const double> x, std::span<const float> y, std::size_t firstSlot,
              Visit&& visit) {
        const std::size_t count = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (!HoldsLevel(x[i], y[i], null_)) {
                continue;
            }
            visit(LeqCurvePoint{firstSlot + i, x[i], y[i], leq_.add(y[i])});
        }
    }

    // The same over a piece in place: leq[i] is set to the running LEQ at each slot that
    // holds a level, and x[i] to 0 at every other, so that only the curve's points keep a
    // time. Returns how many slots held a level.
    std::size_t walkInPlace(std::span<double> x, std::span<const float> y, std::span<float> leq) {
        const std::size_t count = std::min({x.size(), y.size(), leq.size()});
        std::size_t held = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!HoldsLevel(x[i], y[i], null_)) {
                x[i] = 0.0;
                continue;
            }
            ++held;
            leq[i] = leq_.add(y[i]);
        }
        return held;
    }

private:
    float null_;
    RunningLeqSeries leq_;
};

// The points of the LEQ curve of a chart's subset 0, as FillLeqCurve fills them.
template <typename Visit> void ForEachLeqCurvePoint(const ChartModel& source, Visit&& visit) {
    LeqCurveWalker(static_cast<float>(source.nullDataValueY()))
        .walk(source.subsetX(0), source.subsetY(0), 0, visit);
}

// Fills a chart set up with LeqCurveSetup: subset 0 is the graph's subset 0 as it stands,
// subset 1 at each slot the running LEQ of every level from the first slot up to that one.
// Every level weighs the same, whatever the time between them; slots without a level are gaps
// in both curves and do not count. Labels and colours are set. The cursors play no part.
void FillLeqCurve(const ChartModel& source, ChartModel& target);

// --- the graph of an LEQ measurement's table ---------------------------------------------------

// 2 subsets of one point per row, the time scale from the first row to the last; nothing for
// a table without rows.
std::optional<ChartSetupArguments> LeqTableChartSetup(const LeqTableModel& table);

// Fills a chart set up with LeqTableChartSetup: X of point i is the date and time of row i,
// subset 0 its SPL and subset 1 its Leq, as the table shows them (one decimal). A second
// without readings has no levels: a gap.
void FillLeqTableChart(const LeqTableModel& table, ChartModel& target);

} // namespace kor57
