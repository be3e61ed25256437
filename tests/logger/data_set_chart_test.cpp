/*
 * Tests for ShowDataSetInChart, which loads one set from a DataSetStore into a ChartModel and
 * returns the display fields, or a false value when the set index is out of range.
 * DataSetStatisticFields and BuildStatisticExport then turn the chart and those fields into export
 * text. The fixture parses a built memory image with four records: one with a 1 s interval, a
 * six-sample set with a 2 s interval, an empty set, and a set with interval 0 in mode 0x00.
 */
#include "logger/data_set_chart.h"
#include "logger/memory_image.h"
#include "logger_images.h"
#include "platform/date_time.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ImageBuilder;
using test::record;

class DataSetChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageBuilder b;
        b.add(record({700, 710}).every(1))
            .add(record({650, 702, 598, 702, 610, 598}).every(2))
            .add(record(std::vector<int>{}).every(2))
            .add(record({800, 810, 820}).every(0).withMode(0x00));
        ManualClock clock;
        ASSERT_EQ(ParseMemoryImage(b.build(), clock, store_), ParseResult::Ok);
        // Matches the start time the tests expect on every set: 12/31/2007 11:59:59 PM.
        start_ = combineDateTime(QDate(2007, 12, 31), QTime(23, 59, 59));
    }

    DataSetStore store_;
    ChartModel chart_;
    DateTime start_ = 0.0;
};

// Values are stored in tenths: 702 shows as 70.2. The maximum is the first 702, at index 1, which
// is 2 s after the start. The minimum is 598 at index 2, 4 s after the start. The average is 3860
// / 6 = 64.33, shown as 64.3. The x range spans count times interval, 6 * 2 = 12 s, and the y
// scale is fixed at 30 to 130.
TEST_F(DataSetChartTest, SetGoesIntoTheChartWithItsFields) {
    const auto display = ShowDataSetInChart(store_, 1, chart_);
    ASSERT_TRUE(display);
    ASSERT_EQ(chart_.subsets(), 1);
    ASSERT_EQ(chart_.points(), 6);
    const std::span<const DateTime> times = store_.times(1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(chart_.xDataII(0, i), times[i]);
        EXPECT_EQ(chart_.yData(0, i), store_.values(1)[i]);
    }
    EXPECT_EQ(chart_.manualScaleControlY, ScaleControl::ManualMinAndMax);
    EXPECT_EQ(chart_.manualMinY, 30.0);
    EXPECT_EQ(chart_.manualMaxY, 130.0);
    EXPECT_EQ(chart_.manualMinX, start_);
    EXPECT_NEAR((chart_.manualMaxX - start_) * SecondsPerDay, 12.0, 1e-6); // 6 samples of 2 s

    EXPECT_EQ(display->set, 1);
    EXPECT_EQ(chart_.subsetLabel(0), "Set 2  dBA FAST"); // which set the chart shows
    EXPECT_EQ(display->txtStartTime, "12/31/2007 11:59:59 PM");
    EXPECT_EQ(display->txtSamplingRate, "2");
    EXPECT_EQ(display->txtDataNo, "6");
    EXPECT_EQ(display->txtMax, "70.2");
    EXPECT_EQ(display->txtMaxTime, "1/1/2008 12:00:01 AM"); // the first of the two highest
    EXPECT_EQ(display->txtMin, "59.8");
    EXPECT_EQ(display->txtMinTime, "1/1/2008 12:00:03 AM");
    EXPECT_EQ(display->txtAvgAll, "64.3");
    EXPECT_EQ(display->sliderMinimum, 0);
    EXPECT_EQ(display->sliderMaximum, 6);
    EXPECT_EQ(display->sliderValue1, 2);
    EXPECT_EQ(display->sliderValue2, 4);
}

// Cursor A sits at index 2 (59.8 at +4 s) and cursor B at index 4 (61.0 at +8 s). The
// between-cursor figures include both ends: indexes 2 to 4 give a maximum of 70.2 at +6 s and an
// average of 1910 / 3 = 63.7.
TEST_F(DataSetChartTest, StatisticExportAfterShowingASet) {
    const auto display = ShowDataSetInChart(store_, 1, chart_);
    ASSERT_TRUE(display);
    EXPECT_EQ(BuildStatisticExport(DataSetStatisticFields(chart_, *display)),
              "Start Time:12/31/2007 11:59:59 PM\n"
              "Sampling Rate:2\n"
              "DataNo:6\n"
              "Avg.:64.3\n"
              "Maximum:70.2@1/1/2008 12:00:01 AM\n"
              "Minimum:59.8@1/1/2008 12:00:03 AM\n"
              "Cursor A:59.8@1/1/2008 12:00:03 AM\n"
              "Cursor B:61.0@1/1/2008 12:00:07 AM\n"
              "Max.Between A and B:70.2@1/1/2008 12:00:05 AM\n"
              "Min.Between A and B:59.8@1/1/2008 12:00:03 AM\n"
              "Avg. Between A and B:63.7\n");
}

// Showing set 1 first proves that the empty set replaces the earlier points. With no samples, the
// statistics and cursor fields are left blank.
TEST_F(DataSetChartTest, EmptySetGivesAnEmptyChartAndIdleCursors) {
    ShowDataSetInChart(store_, 1, chart_);
    const auto display = ShowDataSetInChart(store_, 2, chart_);
    ASSERT_TRUE(display);
    EXPECT_EQ(chart_.points(), 0);
    EXPECT_EQ(display->txtDataNo, "0");
    EXPECT_EQ(display->sliderMaximum, 0);
    EXPECT_TRUE(display->txtMax.isEmpty());
    EXPECT_TRUE(display->txtMin.isEmpty());
    EXPECT_TRUE(display->txtAvgAll.isEmpty());
    const StatisticFields fields = DataSetStatisticFields(chart_, *display);
    EXPECT_TRUE(fields.txtCursorA.isEmpty());
    EXPECT_TRUE(fields.txtAvgAB.isEmpty());
}

// With interval 0 every sample lands on the start time, so the x range has zero width.
TEST_F(DataSetChartTest, IntervalZeroGivesAnEmptyTimeRange) {
    const auto display = ShowDataSetInChart(store_, 3, chart_);
    ASSERT_TRUE(display);
    EXPECT_EQ(chart_.subsetLabel(0), "Set 4  dBC SLOW");
    EXPECT_EQ(chart_.manualMinX, chart_.manualMaxX);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chart_.xDataII(0, i), chart_.manualMinX);
    }
}

// Indexes 4 and -1 return false and leave set 0 in place: two points, the second being 710 tenths,
// shown as 71.0.
TEST_F(DataSetChartTest, NoSuchSetLeavesTheChart) {
    ASSERT_TRUE(ShowDataSetInChart(store_, 0, chart_));
    EXPECT_FALSE(ShowDataSetInChart(store_, 4, chart_));
    EXPECT_FALSE(ShowDataSetInChart(store_, -1, chart_));
    EXPECT_EQ(chart_.points(), 2);
    EXPECT_EQ(chart_.yData(0, 1), 71.0f);
    EXPECT_EQ(chart_.subsetLabel(0), "Set 1  dBA FAST");
}

} // namespace
} // namespace kor57
