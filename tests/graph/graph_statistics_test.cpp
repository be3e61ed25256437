/*
 * Checks the statistics panel texts. ComputeGraphStatistics reduces parallel time and level
 * vectors to the start time, sampling rate, point count, average, extremes with their times, and
 * the cursor-slider range. ComputeCursorStatistics does the same for the points between two cursor
 * indices, whatever their order and even outside the series. DescribeCursorPoint and
 * MouseReadoutText format a single point, and BuildStatisticExport joins the fields into labelled
 * lines. Null and NaN levels count as points but not as levels. Numbers and dates follow the
 * current locale, which the last formatting test switches to German.
 */
#include "graph/graph_statistics.h"

#include "platform/date_time.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

// Readable failures for field texts.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kor57 {
namespace {

// 5 March 2024, 10:15:40, as the first sample time; samples follow one second apart. (Built on
// first use, not during static initialisation, which may run before the date conversions'
// own constants exist.)
DateTime startTime() {
    return toDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 40)));
}

struct Series {
    std::vector<DateTime> x;
    std::vector<float> y;
};

// Sample i lies i * seconds after startTime(), so x and y always have the same length.
Series secondsApart(std::vector<float> levels, double seconds = 1.0) {
    Series s;
    s.y = std::move(levels);
    for (std::size_t i = 0; i < s.y.size(); ++i) {
        s.x.push_back(startTime() + static_cast<double>(i) * seconds / SecondsPerDay);
    }
    return s;
}

GraphStatistics graphStats(const Series& s) {
    return ComputeGraphStatistics(s.x, s.y);
}

CursorStatistics cursorStats(const Series& s, int a, int b) {
    return ComputeCursorStatistics(s.x, s.y, a, b);
}

// kNull is the level that marks an empty slot; the tests treat kNaN the same way.
const float kNull = GraphNullLevel;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// 70.1 appears at indices 2 and 3, and 55.2 at 4 and 5; the earlier index is kept for each. The
// slider runs 0..6 (points - 1), with thumbs at 6/3 = 2 and 2*6/3 = 4.
TEST(GraphStatistics, FillsThePanelWithTheFirstOccurrenceOfEachExtreme) {
    const Series s = secondsApart({60.0f, 65.3f, 70.1f, 70.1f, 55.2f, 55.2f, 62.0f});
    const GraphStatistics g = graphStats(s);
    EXPECT_EQ(g.points, 7);
    EXPECT_EQ(g.txtStartTime, "3/5/2024 10:15:40 AM");
    EXPECT_EQ(g.txtSamplingRate, "1.0"); // 6 s over the 6 gaps between 7 points
    EXPECT_EQ(g.txtDataNo, "7");
    EXPECT_EQ(g.txtAvgAll, "62.6"); // 437.9 / 7 = 62.557...
    EXPECT_EQ(g.maximumIndex, 2);
    EXPECT_EQ(g.txtMax, "70.1");
    EXPECT_EQ(g.txtMaxTime, "3/5/2024 10:15:42 AM");
    EXPECT_EQ(g.minimumIndex, 4);
    EXPECT_EQ(g.txtMin, "55.2");
    EXPECT_EQ(g.txtMinTime, "3/5/2024 10:15:44 AM");
    // Cursor slider over the point indices, thumbs at a third and two thirds.
    EXPECT_EQ(g.sliderMaximum, 6);
    EXPECT_EQ(g.sliderValue1, 2);
    EXPECT_EQ(g.sliderValue2, 4);
}

TEST(GraphStatistics, SamplingRateDividesTheSpanByTheGapsBetweenThePoints) {
    struct Case {
        int points;
        double secondsApart;
        const char* expected;
    };
    const Case cases[] = {
        {10, 1.0, "1.0"},      // 9 s / 9, not 0.9
        {100, 10.0, "10.0"},   // a 10 s recording, not 9.9
        {3600, 1.0, "1.0"},    // 3599 s / 3599
        {2, 0.5, "0.5"},       // 0.5 s / 1, not 0.25
        {1, 1.0, "0.0"},       // a single point spans no time
        {2, 3600.0, "3600.0"}, // no group separator in long intervals
    };
    // Each case uses a constant level, because only the spacing of the points affects the rate.
    for (const Case& c : cases) {
        const Series s = secondsApart(std::vector<float>(static_cast<std::size_t>(c.points), 60.f),
                                      c.secondsApart);
        EXPECT_EQ(graphStats(s).txtSamplingRate, c.expected) << c.points;
    }
}

TEST(GraphStatistics, EqualLevelsGiveThatLevelAndTheFirstPointsTime) {
    const GraphStatistics g = graphStats(secondsApart({72.4f, 72.4f, 72.4f}));
    EXPECT_EQ(g.txtAvgAll, "72.4");
    EXPECT_EQ(g.txtMax, "72.4");
    EXPECT_EQ(g.txtMin, "72.4");
    EXPECT_EQ(g.txtMaxTime, "3/5/2024 10:15:40 AM");
    EXPECT_EQ(g.txtMinTime, "3/5/2024 10:15:40 AM");
}

// Empty slots (a recording saved before its slots were full) are gaps, not levels of 9999 dB.
TEST(GraphStatistics, EmptySlotsCountAsPointsButNotAsLevels) {
    // Only 60, 80 and 70 are levels, which average 70.0, yet all six slots count as points. 80
    // sits at index 3, one second per index after 10:15:40, giving 10:15:43.
    const GraphStatistics g = graphStats(secondsApart({kNull, 60.0f, kNull, 80.0f, kNaN, 70.0f}));
    EXPECT_EQ(g.points, 6);
    EXPECT_EQ(g.txtDataNo, "6");
    EXPECT_EQ(g.levelCount, 3);
    EXPECT_EQ(g.txtAvgAll, "70.0");
    EXPECT_EQ(g.txtMax, "80.0");
    EXPECT_EQ(g.txtMaxTime, "3/5/2024 10:15:43 AM");
    EXPECT_EQ(g.txtMin, "60.0");
    EXPECT_EQ(g.txtMinTime, "3/5/2024 10:15:41 AM");
}

TEST(GraphStatistics, AGraphWithoutLevelsLeavesTheLevelFieldsEmpty) {
    // With no points at all, every text field is empty, including the start time, and the average
    // and interval flags are false.
    const GraphStatistics none = graphStats(Series{});
    EXPECT_EQ(none.txtDataNo, "0");
    EXPECT_FALSE(none.hasAverage);
    EXPECT_FALSE(none.hasInterval);
    for (const QString& field : {none.txtStartTime, none.txtSamplingRate, none.txtAvgAll,
                                 none.txtMax, none.txtMaxTime, none.txtMin, none.txtMinTime}) {
        EXPECT_TRUE(field.isEmpty()) << field.toStdString();
    }
    // No points: the cursor slider gets the range 0 .. 0, which leaves the cursors idle.
    EXPECT_EQ(none.sliderMaximum, 0);
    EXPECT_EQ(none.sliderValue1, 0);
    EXPECT_EQ(none.sliderValue2, 0);

    // With only empty slots, the start time and count are still shown but the level fields stay
    // empty.
    const GraphStatistics allEmpty = graphStats(secondsApart({kNull, kNull, kNull}));
    EXPECT_EQ(allEmpty.txtStartTime, "3/5/2024 10:15:40 AM");
    EXPECT_EQ(allEmpty.txtDataNo, "3");
    EXPECT_TRUE(allEmpty.txtAvgAll.isEmpty());
    EXPECT_TRUE(allEmpty.txtMax.isEmpty());
    EXPECT_TRUE(allEmpty.txtMinTime.isEmpty());
}

TEST(GraphStatistics, UsesOnlyThePointsBothSeriesHold) {
    Series s = secondsApart({60.0f, 70.0f, 80.0f});
    // Three levels but two times: only the first two points are used, so the maximum is 70 and not
    // 80.
    s.x.pop_back(); // two times for three levels
    const GraphStatistics g = graphStats(s);
    EXPECT_EQ(g.points, 2);
    EXPECT_EQ(g.txtMax, "70.0");
}

// Indices 1..5 hold 61, 75.5, 75.5, 58 and 58, which sum to 328. Swapping the cursors must give
// the same first, last and texts.
TEST(CursorStatistics, CoverThePointsBetweenTheCursorsWhicheverStandsLeft) {
    const Series s = secondsApart({50.0f, 61.0f, 75.5f, 75.5f, 58.0f, 58.0f, 90.0f});
    for (const auto& [a, b] : {std::pair{1, 5}, std::pair{5, 1}}) {
        const CursorStatistics c = cursorStats(s, a, b);
        EXPECT_EQ(c.first, 1);
        EXPECT_EQ(c.last, 5);
        EXPECT_EQ(c.txtMaxAB, "75.5");
        EXPECT_EQ(c.txtMaxABTime, "3/5/2024 10:15:42 AM"); // first of the two
        EXPECT_EQ(c.txtMinAB, "58.0");
        EXPECT_EQ(c.txtMinABTime, "3/5/2024 10:15:44 AM");
        EXPECT_EQ(c.txtAvgAB, "65.6"); // 328 / 5
    }
}

TEST(CursorStatistics, BothCursorsOnOnePointGiveItsLevelThreeTimes) {
    // 61.27 shows as 61.3 because every level text has one decimal.
    const CursorStatistics c = cursorStats(secondsApart({50.0f, 61.27f, 75.0f}), 1, 1);
    EXPECT_EQ(c.txtMaxAB, "61.3");
    EXPECT_EQ(c.txtMinAB, "61.3");
    EXPECT_EQ(c.txtAvgAB, "61.3");
    EXPECT_EQ(c.txtMaxABTime, "3/5/2024 10:15:41 AM");
    EXPECT_EQ(c.txtMinABTime, c.txtMaxABTime);
}

// Between 0 and 4 only 60 and 64 are levels, averaging 62. Cursors (2, 1) cover indices 1..2,
// which are both empty, so the fields stay blank.
TEST(CursorStatistics, SkipEmptySlotsAndEmptyTheFieldsWhenNoLevelRemains) {
    const Series s = secondsApart({60.0f, kNull, kNull, 64.0f, kNull});
    const CursorStatistics some = cursorStats(s, 0, 4);
    EXPECT_EQ(some.levelCount, 2);
    EXPECT_EQ(some.txtMaxAB, "64.0");
    EXPECT_EQ(some.txtMinAB, "60.0");
    EXPECT_EQ(some.txtAvgAB, "62.0");

    const CursorStatistics none = cursorStats(s, 2, 1);
    EXPECT_EQ(none.levelCount, 0);
    EXPECT_FALSE(none.hasAverage);
    for (const QString& field :
         {none.txtMaxAB, none.txtMaxABTime, none.txtMinAB, none.txtMinABTime, none.txtAvgAB}) {
        EXPECT_TRUE(field.isEmpty());
    }
}

// A slider whose range reaches one past the last point (a downloaded data set) must not read
// beyond the series.
TEST(CursorStatistics, CursorsBeyondTheSeriesStopAtItsEnds) {
    // Cursor 3 is clamped to the last index, 2, so the average is of 60 and 70 = 65. Cursor -4 is
    // clamped to 0, leaving only 50. Ranges lying wholly outside give first > last and empty
    // fields.
    const Series s = secondsApart({50.0f, 60.0f, 70.0f});
    const CursorStatistics pastEnd = cursorStats(s, 1, 3);
    EXPECT_EQ(pastEnd.first, 1);
    EXPECT_EQ(pastEnd.last, 2);
    EXPECT_EQ(pastEnd.txtAvgAB, "65.0");

    const CursorStatistics beforeStart = cursorStats(s, -4, 0);
    EXPECT_EQ(beforeStart.last, 0);
    EXPECT_EQ(beforeStart.txtMaxAB, "50.0");

    for (const auto& [a, b] : {std::pair{3, 5}, std::pair{-1, -2}}) {
        const CursorStatistics outside = cursorStats(s, a, b);
        EXPECT_GT(outside.first, outside.last);
        EXPECT_TRUE(outside.txtAvgAB.isEmpty());
        EXPECT_TRUE(outside.txtMaxAB.isEmpty());
    }
    EXPECT_TRUE(cursorStats(Series{}, 0, 0).txtAvgAB.isEmpty());
}

TEST(CursorPoint, ShowsLevelDateTimeAndTheLineTexts) {
    const Series s = secondsApart({50.0f, 65.27f, kNull});
    // The line text puts the time on one line and the level with "dB" on the next. For an empty
    // slot the level text is empty and only the time remains.
    const CursorPointTexts point = DescribeCursorPoint(s.x, s.y, 1);
    EXPECT_TRUE(point.valid);
    EXPECT_EQ(point.levelText, "65.3");
    EXPECT_EQ(point.dateTimeText, "3/5/2024 10:15:41 AM");
    EXPECT_EQ(point.lineText, "10:15:41 AM\n65.3dB");

    const CursorPointTexts gap = DescribeCursorPoint(s.x, s.y, 2);
    EXPECT_TRUE(gap.levelText.isEmpty());
    EXPECT_EQ(gap.lineText, "10:15:42 AM");

    // Indices past the end or below zero give an invalid result.
    EXPECT_FALSE(DescribeCursorPoint(s.x, s.y, 3).valid);
    EXPECT_FALSE(DescribeCursorPoint(s.x, s.y, -1).valid);

    // The mouse readout is level, "dB", "@" and time; 65.27 rounds to 65.3.
    EXPECT_EQ(MouseReadoutText(startTime() + 2.0 / SecondsPerDay, 65.27), "65.3dB@10:15:42 AM");
}

TEST(GraphStatistics, TextsFollowTheUsersLocale) {
    // German locale for this scope: comma decimals, day.month.year dates and 24-hour times without
    // AM/PM.
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // Points are 1800 s apart, so the rate is 1800,0 and the maximum (index 2) falls at 11:15:40.
    const Series s = secondsApart({60.0f, 65.3f, 70.15f}, 1800.0);
    const GraphStatistics g = graphStats(s);
    EXPECT_EQ(g.txtStartTime, "05.03.2024 10:15:40");
    EXPECT_EQ(g.txtSamplingRate, "1800,0");
    EXPECT_EQ(g.txtAvgAll, "65,2");
    EXPECT_EQ(g.txtMaxTime, "05.03.2024 11:15:40");
    EXPECT_EQ(cursorStats(s, 0, 1).txtAvgAB, "62,7"); // 62.65 rounds up
    EXPECT_EQ(MouseReadoutText(startTime(), 65.27), "65,3dB@10:15:40");
}

// The Maximum, Minimum, Cursor and Between lines join value and time with "@"; the start, rate,
// count and the two averages are single values.
TEST(StatisticExport, WritesElevenLabelledLinesEachEndedByALineFeed) {
    StatisticFields f;
    f.txtStartTime = "3/5/24 10:15:40 AM";
    f.txtSamplingRate = "1.0";
    f.txtDataNo = "3600";
    f.txtAvgAll = "62.6";
    f.txtMax = "90.0";
    f.txtMaxTime = "3/5/24 10:20:00 AM";
    f.txtMin = "41.2";
    f.txtMinTime = "3/5/24 10:16:01 AM";
    f.txtCursorA = "60.0";
    f.txtCursorATime = "3/5/24 10:35:40 AM";
    f.txtCursorB = "70.1";
    f.txtCursorBTime = "3/5/24 10:55:40 AM";
    f.txtMaxAB = "88.8";
    f.txtMaxABTime = "3/5/24 10:40:00 AM";
    f.txtMinAB = "45.0";
    f.txtMinABTime = "3/5/24 10:50:00 AM";
    f.txtAvgAB = "63.3";
    EXPECT_EQ(BuildStatisticExport(f).toUtf8(), QByteArray("Start Time:3/5/24 10:15:40 AM\n"
                                                           "Sampling Rate:1.0\n"
                                                           "DataNo:3600\n"
                                                           "Avg.:62.6\n"
                                                           "Maximum:90.0@3/5/24 10:20:00 AM\n"
                                                           "Minimum:41.2@3/5/24 10:16:01 AM\n"
                                                           "Cursor A:60.0@3/5/24 10:35:40 AM\n"
                                                           "Cursor B:70.1@3/5/24 10:55:40 AM\n"
                                                           "Max.Between A and B:88.8@3/5/24 "
                                                           "10:40:00 AM\n"
                                                           "Min.Between A and B:45.0@3/5/24 "
                                                           "10:50:00 AM\n"
                                                           "Avg. Between A and B:63.3\n"));

    // Empty fields still produce every label and every "@", so the export always has eleven lines.
    EXPECT_EQ(BuildStatisticExport(StatisticFields{}).toUtf8(),
              QByteArray("Start Time:\nSampling Rate:\nDataNo:\nAvg.:\nMaximum:@\nMinimum:@\n"
                         "Cursor A:@\nCursor B:@\nMax.Between A and B:@\nMin.Between A and B:@\n"
                         "Avg. Between A and B:\n"));
}

} // namespace
} // namespace kor57
