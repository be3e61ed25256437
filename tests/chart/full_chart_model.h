/*
 * Holds one inline builder, fullChartModel, that the chart-state and graph-file tests use as their
 * source chart. It has two subsets of the given number of points, distinct values in every slot, a
 * null slot, two cursor lines, three marks and non-default look, scale, zoom, page and print
 * settings.
 */
#pragma once

#include "chart/chart_model.h"

namespace kor57::test {

// A chart with every stored field away from its default, so that a field lost on the way
// through the stored state shows up as a difference.
inline ChartModel fullChartModel(int points = 50) {
    ChartModel m;
    // The null value is set first and later written into subset 0 slot 3, so a loaded chart must
    // keep both the value and that slot.
    m.setNullDataValueY(-1.5);
    m.setSubsets(2);
    m.setPoints(points);
    for (int i = 0; i < points; ++i) {
        // Consecutive slots are one second apart in day units; subset 1 sits 1e-9 later, so
        // swapped subsets would show up.
        m.setXDataII(0, i, 45000.25 + i / 86400.0);
        m.setXDataII(1, i, 45000.25 + i / 86400.0 + 1e-9);
        // i % 70 and i % 13 vary the levels, so neighbouring slots differ.
        m.setYData(0, i, 40.0f + float(i % 70) * 0.1f);
        m.setYData(1, i, 60.25f - float(i % 13));
    }
    // With fewer than four points this write is refused and the chart holds no null slot.
    m.setYData(0, 3, -1.5f);
    m.manualScaleControlX = ScaleControl::ManualMinAndMax;
    m.manualMinX = 45000.25;
    m.manualMaxX = 45000.5;
    m.manualScaleControlY = ScaleControl::ManualMax;
    m.manualMinY = 30;
    m.manualMaxY = 130;
    m.dateTimeMode = DateTimeMode::None;
    m.usingXDataII = false;
    m.workingAxis = 1;
    m.setVertLineAnnotation(0, 45000.26);
    m.setVertLineAnnotationText(0, QStringLiteral("|t10:15:42\n65.3dB"));
    m.setVertLineAnnotationColor(0, PEargb(200, 1, 2, 3));
    m.setVertLineAnnotation(1, 45000.27);
    m.setVertLineAnnotationText(1, QStringLiteral("B \u00e9\u20ac"));
    m.setVertLineAnnotationColor(1, PEargb(100, 4, 5, 6));
    m.showVertLineAnnotations = true;
    m.allowVertLineAnnotHotSpots = true;
    m.lineAnnotationTextSize = 120;
    // Mark indices 5, 7 and 300 are sparse; index 300 holds zeros and empty text and must still
    // come back equal.
    m.setGraphAnnotation(5, {AnnotationCross, 45000.3, 70.5, {}});
    m.setGraphAnnotation(7, {AnnotationText, 45000.31, 55.0, QStringLiteral("door slam")});
    m.setGraphAnnotation(300, {AnnotationText, 0, 0, {}});
    m.showGraphAnnotations = true;
    m.allowGraphAnnotHotSpots = true;
    m.graphAnnotationTextSize = 80;
    m.setSubsetLabel(0, QStringLiteral("SPL"));
    m.setSubsetLabel(1, QStringLiteral("Leq"));
    m.setSubsetColor(0, PEargb(255, 0, 0, 1));
    m.setSubsetColor(1, PEargb(255, 254, 0, 0));
    m.setSubsetLineType(1, LineType::DashDot);
    m.mainTitle = QStringLiteral("Main");
    m.subTitle = QStringLiteral("Sub");
    m.xAxisLabel = QStringLiteral("Time");
    m.yAxisLabel = QStringLiteral("dB");
    m.gridStyle = GridStyle::Dot;
    m.yAxisColor = PEargb(255, 255, 0, 0);
    m.xAxisColor = PEargb(255, 0, 255, 0);
    m.gridColor = PEargb(255, 1, 1, 1);
    m.graphBackColor = PEargb(255, 250, 250, 200);
    m.deskColor = PEargb(255, 200, 200, 250);
    m.textColor = PEargb(255, 9, 9, 9);
    m.fontFamily = QStringLiteral("Serif");
    m.mainTitleFontSize = 20;
    m.subTitleFontSize = 15;
    m.axisFontSize = 7;
    m.showLegend = false;
    m.allowZooming = ZoomMode::HorzPlusVert;
    m.scrollingHorzZoom = true;
    m.scrollingVertZoom = true;
    m.arrowCursor = CursorShape::Cross;
    m.prepareImages = true;
    m.subsetByPoint = true;
    m.allowPopup = false;
    m.noHelp = true;
    m.allowDataLabels = DataLabels::Values;
    m.allowFontPage = false;
    m.allowPage1 = false;
    m.allowPage2 = false;
    m.allowSubsetsPage = false;
    m.printLandscape = false;
    m.printMarginMm = 25;
    m.printInColor = false;
    return m;
}

} // namespace kor57::test
