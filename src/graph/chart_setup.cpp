#include "graph/chart_setup.h"

#include "chart/graph_file.h"

#include <QFileInfo>

namespace kor57 {

QString ChartTemplateFile(const ProgramPaths& paths) {
    return paths.templateFile(QStringLiteral("graph.ghf"));
}

void ApplyChartSetup(ChartModel& chart, const ChartSetupArguments& setup) {
    chart.prepareImages = true;
    chart.setNullDataValueY(ChartModel::DefaultNullValue);
    chart.subsetByPoint = false;
    chart.setSubsets(setup.subsets);
    chart.setPoints(setup.points);
    chart.allowPopup = false;
    chart.noHelp = true;
    // Every slot empty: a slot not yet written is not drawn.
    chart.setXDataII(-1, -1, 0.0);
    chart.setYDataII(-1, -1, ChartModel::DefaultNullValue);
    chart.manualScaleControlY = ScaleControl::ManualMinAndMax;
    chart.manualMinY = setup.minY;
    chart.manualMaxY = setup.maxY;
    if (setup.minX != 0.0) {
        chart.manualScaleControlX = ScaleControl::ManualMinAndMax;
        chart.manualMinX = setup.minX;
        chart.manualMaxX = setup.maxX;
    }
    chart.allowDataLabels = DataLabels::None;
}

void ApplyDefaultChartAppearance(ChartModel& chart) {
    chart.showVertLineAnnotations = true;
    chart.allowVertLineAnnotHotSpots = true;
    chart.lineAnnotationTextSize = 100;
    chart.showGraphAnnotations = true;
    chart.graphAnnotationTextSize = 100;
    chart.gridStyle = GridStyle::Dot;
    chart.mainTitle = QString();
    chart.subTitle = QStringLiteral(" ");
    chart.setSubsetLabel(0, QStringLiteral("dB"));
    chart.dateTimeMode = DateTimeMode::DateTime;
    chart.usingXDataII = true;
    chart.xAxisLabel = QStringLiteral("Time");
    chart.allowZooming = ZoomMode::HorzPlusVert;
    chart.scrollingHorzZoom = true;
    chart.scrollingVertZoom = true;
    chart.setSubsetColor(0, PEargb(255, 0, 0, 0));
    chart.setSubsetLineType(0, LineType::ThinSolid);
    chart.arrowCursor = CursorShape::Arrow;
    chart.yAxisColor = PEargb(255, 255, 0, 0);
}

namespace {

// Settings made after every set-up, with or without a template.
void finishSetup(ChartModel& chart) {
    chart.workingAxis = 0;
    chart.allowGraphAnnotHotSpots = true;
}

} // namespace

bool PrepareChart(ChartModel& chart, const ChartSetupArguments& setup, const QString& templatePath,
                  QString* error) {
    const bool withTemplate = !templatePath.isEmpty() && QFileInfo::exists(templatePath);
    if (withTemplate) {
        // A damaged template leaves the chart as it was.
        if (!ReadChartFile(templatePath, chart, error)) {
            return false;
        }
        // The template gives the look. The marks and cursor lines of the graph it was saved
        // from would stand in every new graph and be listed by its erase dialog: drop them.
        chart.clearGraphAnnotations();
        for (int i = 0; i < ChartModel::VertLineCount; ++i) {
            chart.setVertLineAnnotation(i, 0.0);
            chart.setVertLineAnnotationText(i, QString());
        }
        // The mark tool and the cursor panel of that graph's window were its own: a new
        // window starts with the arrow and its cursor lines shown, as its buttons say.
        chart.arrowCursor = CursorShape::Arrow;
        chart.showVertLineAnnotations = true;
    }
    ApplyChartSetup(chart, setup);
    if (!withTemplate) {
        ApplyDefaultChartAppearance(chart);
    }
    finishSetup(chart);
    return true;
}

void ResetChart(ChartModel& chart, const ChartSetupArguments& setup) {
    ApplyChartSetup(chart, setup);
    finishSetup(chart);
}

} // namespace kor57
