/*
 * Turns one data set of the store into what the data logger window shows: the chart's single
 * series and legend, the texts beside it, the cursor slider's set-up, and the fields the
 * statistics export copies. ShowDataSetInChart has to run first, because DataSetStatisticFields
 * reads the series back out of the chart and takes the cursor positions from the DataSetDisplay
 * that call returned, so the chart and the display must describe the same set.
 */
#include "logger/data_set_chart.h"

#include "graph/chart_setup.h"
#include "platform/text_formats.h"

namespace kor57 {

// An index outside the store gives an empty legend rather than a fault.
QString DataSetLegend(const DataSetStore& store, int k) {
    if (!store.contains(k)) {
        return {};
    }
    // One mode byte supplies both the weighting and the response words of the legend.
    const quint8 flags = store.SetFlags[k];
    return QStringLiteral("Set %1  %2 %3")
        .arg(k + 1)
        .arg(WeightingText(flags), ResponseText(flags));
}

std::optional<DataSetDisplay> ShowDataSetInChart(const DataSetStore& store, int k,
                                                 ChartModel& chart) {
    if (!store.contains(k)) {
        return std::nullopt;
    }
    const int n = store.SetCount[k];
    const DateTime start = store.SetStart[k];
    // The time axis ends one interval past the last sample: with a 2 s interval and 30 samples,
    // sample 29 lies at start + 58 s and the axis runs to start + 60 s.
    const DateTime end = SampleTimeOf(start, store.SetInterval[k], n);
    ResetChart(
        chart,
        {.subsets = 1, .maxY = 130.0f, .minY = 30.0f, .maxX = end, .minX = start, .points = n});
    // For a set without samples both spans are empty and the copies move nothing.
    const std::span<const DateTime> times = store.times(k);
    const std::span<const float> values = store.values(k);
    chart.copySubsetX(0, times.data(), qint64(times.size()));
    chart.copySubsetY(0, values.data(), qint64(values.size()));
    // The window's caption stays the same for every set: the legend says which set it shows.
    chart.setSubsetLabel(0, DataSetLegend(store, k));

    DataSetDisplay display;
    display.set = k;
    display.txtStartTime = dateTimeText(start);
    display.txtSamplingRate = QString::number(store.SetInterval[k]);
    display.txtDataNo = QString::number(n);
    // Without samples the extreme and average fields stay empty strings, as DataSetDisplay
    // promises.
    if (n > 0) {
        // The extremes are read back from the chart at the indices the parse found.
        const int maxIndex = store.SetMaxIndex[k];
        const int minIndex = store.SetMinIndex[k];
        // The same index is used for the level and for the time, so each shown extreme is paired
        // with the time of that very sample.
        display.txtMax = levelText(chart.yData(0, maxIndex));
        display.txtMaxTime = dateTimeText(chart.xDataII(0, maxIndex));
        display.txtMin = levelText(chart.yData(0, minIndex));
        display.txtMinTime = dateTimeText(chart.xDataII(0, minIndex));
        display.txtAvgAll = levelText(store.SetAverage[k]);
    }
    // With 10 samples the slider runs 0..10 and the thumbs stand at 3 and 6; with none, everything
    // is 0.
    display.sliderMaximum = n;
    display.sliderValue1 = n / 3;
    display.sliderValue2 = (2 * n) / 3;
    return display;
}

// Copies the set's texts, then adds cursor texts only when the slider has a range.
StatisticFields DataSetStatisticFields(const ChartModel& chart, const DataSetDisplay& display) {
    StatisticFields fields;
    fields.txtStartTime = display.txtStartTime;
    fields.txtSamplingRate = display.txtSamplingRate;
    fields.txtDataNo = display.txtDataNo;
    fields.txtAvgAll = display.txtAvgAll;
    fields.txtMax = display.txtMax;
    fields.txtMaxTime = display.txtMaxTime;
    fields.txtMin = display.txtMin;
    fields.txtMinTime = display.txtMinTime;
    if (display.sliderMaximum == 0) {
        return fields;
    }
    // The chart's null Y value, as a float like the Y data, goes to every cursor helper.
    const float null = float(chart.nullDataValueY());
    const std::span<const double> x = chart.subsetX(0);
    const std::span<const float> y = chart.subsetY(0);
    // Cursor A stands on the first thumb and B on the second, so 10 samples put them on samples 3
    // and 6.
    const CursorPointTexts a = DescribeCursorPoint(x, y, display.sliderValue1, null);
    const CursorPointTexts b = DescribeCursorPoint(x, y, display.sliderValue2, null);
    fields.txtCursorA = a.levelText;
    fields.txtCursorATime = a.dateTimeText;
    fields.txtCursorB = b.levelText;
    fields.txtCursorBTime = b.dateTimeText;
    // The max, min and average between the two cursors come from the same series and null value as
    // the cursor texts.
    const CursorStatistics between =
        ComputeCursorStatistics(x, y, display.sliderValue1, display.sliderValue2, null);
    fields.txtMaxAB = between.txtMaxAB;
    fields.txtMaxABTime = between.txtMaxABTime;
    fields.txtMinAB = between.txtMinAB;
    fields.txtMinABTime = between.txtMinABTime;
    fields.txtAvgAB = between.txtAvgAB;
    return fields;
}

} // namespace kor57
