#pragma once

#include "chart/chart_model.h"
#include "graph/graph_statistics.h"
#include "logger/data_set_store.h"

#include <QString>
#include <optional>

namespace kor57 {

// What the data logger window shows beside the chart for one data set: the graph statistics
// panel's fields and the cursor slider's set-up.
struct DataSetDisplay {
    int set = -1;            // index in the store
    QString txtStartTime;    // date and time of the set's start
    QString txtSamplingRate; // the recording interval in whole seconds
    QString txtDataNo;       // number of samples
    QString txtAvgAll;       // mean level; empty for a set without samples
    QString txtMax;          // highest level and the date and time of its first sample
    QString txtMaxTime;
    QString txtMin; // lowest level and the date and time of its first sample
    QString txtMinTime;
    // The cursor slider runs over 0 .. the number of samples, its thumbs at n div 3 and
    // 2n div 3. A set without samples gives 0 .. 0, which leaves the cursors idle.
    int sliderMinimum = 0;
    int sliderMaximum = 0;
    int sliderValue1 = 0;
    int sliderValue2 = 0;
};

// Puts set k of the store into the chart, as the data logger window shows a set: one series of
// the set's samples, the level scale 30..130 dB and the time scale from the set's start to its
// end (the start plus the samples times the interval). The chart's look is kept. Returns the
// panel's fields and the slider's set-up; nothing, with the chart untouched, when k is not a set.
// The window redraws the chart afterwards.
// The chart legend of set k: its number, weighting and response, as "Set 2  dBC SLOW".
QString DataSetLegend(const DataSetStore& store, int k);

std::optional<DataSetDisplay> ShowDataSetInChart(const DataSetStore& store, int k,
                                                 ChartModel& chart);

// The fields the statistics export copies, as a data logger window holds them right after
// showing a set: the set's fields, and the cursors standing on the slider's thumbs (no cursor
// fields when the slider's range is 0 .. 0).
StatisticFields DataSetStatisticFields(const ChartModel& chart, const DataSetDisplay& display);

} // namespace kor57
