/*
 * Sets up and fills two-subset LEQ charts from two sources. One is a graph's subset 0 with its
 * running LEQ curve; the other is an LEQ table's SPL and Leq columns. Each Setup function gives
 * chart arguments, or nothing when there is no data. The matching Fill function then writes both
 * subsets into a chart built from those arguments and applies the shared labels and colours.
 */
#include "leq/leq_chart.h"

#include "leq/running_leq.h"
#include "platform/text_formats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kor57 {

void ApplyLeqSubsets(ChartModel& chart) {
    chart.setSubsetLabel(0, LeqSplLabel);
    chart.setSubsetLabel(1, LeqCurveLabel);
    chart.setSubsetColor(0, LeqSplColor);
    chart.setSubsetColor(1, LeqCurveColor);
}

std::optional<ChartSetupArguments> LeqCurveSetup(const ChartModel& source) {
    // Only subset 0 is read, and only up to the shorter of its X and Y arrays.
    const std::span<const double> x = source.subsetX(0);
    const std::span<const float> y = source.subsetY(0);
    const float null = static_cast<float>(source.nullDataValueY());
    const std::size_t count = std::min(x.size(), y.size());
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (HoldsLevel(x[i], y[i], null)) {
            if (!first) {
                first = i;
            }
            last = i;
        }
    }
    // When no slot holds a level, this returns nothing, so no empty LEQ chart gets set up.
    if (!first) {
        return std::nullopt;
    }
    ChartSetupArguments setup;
    setup.subsets = 2;
    setup.maxY = 130.0f;
    setup.minY = 30.0f;
    // The time scale spans only the slots that hold a level, but the chart gets every slot as a
    // point so that slot indices stay the same. For example, with 5 slots and levels only at slots
    // 1 and 3, minX = x[1], maxX = x[3] and points = 5.
    setup.minX = x[*first];
    setup.maxX = x[last];
    setup.points = static_cast<int>(count);
    return setup;
}

void FillLeqCurve(const ChartModel& source, ChartModel& target) {
    const std::span<const double> x = source.subsetX(0);
    const float targetNull = static_cast<float>(target.nullDataValueY());
    // The target may have been set up with fewer points, so filling stops at its point count.
    const std::size_t count =
        std::min({x.size(), source.subsetY(0).size(), static_cast<std::size_t>(target.points())});

    // The gaps keep the target's null value, whatever the source's is.
    std::vector<float> levels(count, targetNull);
    std::vector<float> curve(count, targetNull);
    ForEachLeqCurvePoint(source, [&](const LeqCurvePoint& p) {
        // Walker points past count are dropped, so a target smaller than the source is never
        // overrun.
        if (p.slot < count) {
            levels[p.slot] = p.level;
            curve[p.slot] = p.leq;
        }
    });
    // Both subsets share the source's X values as they stand, including the times of gap slots.
    target.copySubsetX(0, x.data(), static_cast<qint64>(count));
    target.copySubsetX(1, x.data(), static_cast<qint64>(count));
    target.copySubsetY(0, levels.data(), static_cast<qint64>(count));
    target.copySubsetY(1, curve.data(), static_cast<qint64>(count));
    ApplyLeqSubsets(target);
}

std::optional<ChartSetupArguments> LeqTableChartSetup(const LeqTableModel& table) {
    const std::vector<LeqRow>& rows = table.rows();
    if (rows.empty()) {
        return std::nullopt;
    }
    ChartSetupArguments setup;
    setup.subsets = 2;
    setup.maxY = 130.0f;
    setup.minY = 30.0f;
    setup.minX = rows.front().time;
    setup.maxX = rows.back().time;
    setup.points = static_cast<int>(rows.size());
    return setup;
}

void FillLeqTableChart(const LeqTableModel& table, ChartModel& target) {
    const std::vector<LeqRow>& rows = table.rows();
    // Rows beyond the target's point count are left out.
    const int count = std::min(static_cast<int>(rows.size()), target.points());
    for (int i = 0; i < count; ++i) {
        const LeqRow& row = rows[static_cast<std::size_t>(i)];
        target.setXDataII(0, i, row.time);
        target.setXDataII(1, i, row.time);
        // The levels as the table shows them.
        if (const auto spl = parseLevelText(table.cellText(i, LeqColumn::Spl))) {
            target.setYData(0, i, static_cast<float>(*spl));
        }
        if (const auto leq = parseLevelText(table.cellText(i, LeqColumn::Leq))) {
            target.setYData(1, i, static_cast<float>(*leq));
        }
    }
    ApplyLeqSubsets(target);
}

} // namespace kor57
