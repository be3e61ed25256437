#pragma once

#include "chart/chart_model.h"
#include "platform/clock.h"
#include "platform/program_paths.h"

#include <QString>

namespace kor57 {

// Setting up a chart for a new graph: the slots, the scales and, for a fresh chart, the look.
// Every graph of the program is set up this way before its levels are written into it.

// The chart template: the stored chart whose look every new graph takes over,
// <program folder>/template/graph.ghf.
QString ChartTemplateFile(const ProgramPaths& paths);

// The slots and scales of a new graph, in the order the callers have always passed them.
struct ChartSetupArguments {
    int subsets = 1;
    float maxY = 130.0f;
    float minY = 30.0f;
    DateTime maxX = 0.0;
    DateTime minX = 0.0; // 0 leaves the X scaling as it was
    int points = 0;
};

// The settings made for every new graph and for every new filling of a chart: `subsets`
// series of `points` empty slots (X = 0, Y = the null value 9999, so nothing is drawn), the Y
// scale fixed to minY .. maxY and, unless minX is 0, the X scale fixed to minX .. maxX; no data
// labels, no context menu of the chart's own. The chart's look is not touched.
void ApplyChartSetup(ChartModel& chart, const ChartSetupArguments& setup);

// The look of a graph when there is no template: dotted grid, no main title, the level series
// "dB" in black over a red level axis, "Time" under the date-time axis, the cursor lines and
// the marks shown, zooming both ways, the arrow cursor.
void ApplyDefaultChartAppearance(ChartModel& chart);

// A chart set up for a new graph. When the template file exists its look is taken over first
// (its levels, marks and cursor lines are not: they belong to the graph it was saved from);
// without a template the default look is used. Then the slots and scales are set as asked.
// A template that exists but cannot be read leaves the chart as it was and returns false with
// the error text in *error; the caller shows it and stops setting up the graph. The caller
// redraws the chart afterwards.
bool PrepareChart(ChartModel& chart, const ChartSetupArguments& setup, const QString& templatePath,
                  QString* error = nullptr);

// A chart that already has its look receives new slots and scales (the template is not read).
// The caller redraws the chart afterwards.
void ResetChart(ChartModel& chart, const ChartSetupArguments& setup);

} // namespace kor57
