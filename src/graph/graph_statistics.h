#pragma once

#include "platform/clock.h"

#include <QString>
#include <span>

namespace kor57 {

// The level a chart slot holds when it has no sample: it is not drawn, and it is no level.
constexpr float GraphNullLevel = 9999.0f;

// Whole-graph statistics of a level series, with the texts of the graph statistics panel.
//
// Slots holding the null level (and values that are not numbers) are not levels: they count
// among the points and the time span, but not in the average, maximum or minimum. A series
// without any level leaves the level fields empty.
struct GraphStatistics {
    int points = 0;
    // Seconds between two points: the time span from the first to the last point divided by
    // the gaps between them (the points less one): 10 points one second apart give 1.0 s, a
    // single point 0.
    bool hasInterval = false;
    double intervalSeconds = 0.0;
    // Slots that hold a level.
    int levelCount = 0;
    bool hasAverage = false;
    double average = 0.0; // arithmetic mean of the dB values
    bool hasExtremes = false;
    float maximum = 0.0f;
    int maximumIndex = -1; // first occurrence
    float minimum = 0.0f;
    int minimumIndex = -1; // first occurrence
    // The cursor slider's set-up for this graph: range 0 .. sliderMaximum, thumbs at P div 3 and
    // 2P div 3. A graph without points gets the range 0 .. 0, which leaves the cursors idle.
    int sliderMaximum = 0;
    int sliderValue1 = 0;
    int sliderValue2 = 0;

    // The panel's field texts.
    QString txtStartTime;    // date and time of the first point
    QString txtSamplingRate; // interval in seconds, one decimal
    QString txtDataNo;       // number of points
    QString txtAvgAll;
    QString txtMax;
    QString txtMaxTime;
    QString txtMin;
    QString txtMinTime;
};

// Computes the whole-graph statistics of the series x (date-times) and y (levels in dB). The
// series has min(x.size(), y.size()) points.
GraphStatistics ComputeGraphStatistics(std::span<const DateTime> x, std::span<const float> y,
                                       float nullLevel = GraphNullLevel);

// Statistics of the points between the two measuring cursors, both included, with the texts of
// the cursor panel. The cursors are point indices in either order. Cursor positions beyond the
// series (a slider whose range reaches one past the last point) are brought back to the last
// point; when no point lies between them, every field is empty.
struct CursorStatistics {
    int first = 0; // the points examined: first .. last (empty when first > last)
    int last = -1;
    int levelCount = 0;
    bool hasAverage = false;
    double average = 0.0;
    bool hasExtremes = false;
    float maximum = 0.0f;
    int maximumIndex = -1; // first occurrence
    DateTime maximumTime = 0.0;
    float minimum = 0.0f;
    int minimumIndex = -1; // first occurrence
    DateTime minimumTime = 0.0;

    QString txtMaxAB;
    QString txtMaxABTime;
    QString txtMinAB;
    QString txtMinABTime;
    QString txtAvgAB;
};

CursorStatistics ComputeCursorStatistics(std::span<const DateTime> x, std::span<const float> y,
                                         int cursorA, int cursorB,
                                         float nullLevel = GraphNullLevel);

// What a measuring cursor shows for the point it stands on: its level and date-time in the
// cursor panel, and the two lines beside the cursor line on the chart (the time, then the level
// with "dB"). A cursor outside the series, or on a slot without a level, shows empty texts
// (the time still shows when the point exists).
struct CursorPointTexts {
    bool valid = false; // the cursor stands on a point of the series
    QString levelText;
    QString dateTimeText;
    QString lineText; // time + "\n" + level + "dB"
};

CursorPointTexts DescribeCursorPoint(std::span<const DateTime> x, std::span<const float> y,
                                     int cursor, float nullLevel = GraphNullLevel);

// The mouse read-out over the chart: level + "dB@" + time, with no blanks.
QString MouseReadoutText(DateTime time, double level);

// The field texts that "Export Statistic" copies, named after the window's fields.
struct StatisticFields {
    QString txtStartTime;
    QString txtSamplingRate;
    QString txtDataNo;
    QString txtAvgAll;
    QString txtMax;
    QString txtMaxTime;
    QString txtMin;
    QString txtMinTime;
    QString txtCursorA;
    QString txtCursorATime;
    QString txtCursorB;
    QString txtCursorBTime;
    QString txtMaxAB;
    QString txtMaxABTime;
    QString txtMinAB;
    QString txtMinABTime;
    QString txtAvgAB;
};

// The eleven lines of the statistics export, each ended by a single line feed.
QString BuildStatisticExport(const StatisticFields& fields);

} // namespace kor57
