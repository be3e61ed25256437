// The LEQ curve of a graph and the graph of an LEQ table.
#include "graph/chart_setup.h"
#include "leq/leq_chart.h"
#include "platform/date_time.h"
#include "platform/text_formats.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kor57 {
namespace {

constexpr float Gap = 9999.0f; // the chart's null value
const DateTime Start = combineDateTime(QDate(2024, 3, 15), QTime(10, 0, 0));

// A one-subset graph of `slots` slots, levels one second apart from Start; a Gap level leaves
// its slot as a never-written slot does (Y null), unwritten trailing slots have X = 0.
ChartModel graphOf(const std::vector<float>& levels, int slots = -1) {
    ChartModel chart;
    ChartSetupArguments setup;
    setup.points = slots < 0 ? static_cast<int>(levels.size()) : slots;
    ApplyChartSetup(chart, setup);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int p = static_cast<int>(i);
        chart.setXDataII(0, p, Start + static_cast<double>(i) / SecondsPerDay);
        chart.setYData(0, p, levels[i]);
    }
    return chart;
}

// The LEQ curve chart made as "CAL Leq" makes it.
ChartModel curveOf(const ChartModel& source) {
    ChartModel target;
    const auto setup = LeqCurveSetup(source);
    EXPECT_TRUE(setup.has_value());
    if (setup) {
        ApplyChartSetup(target, *setup);
        FillLeqCurve(source, target);
    }
    return target;
}

QStringList texts(const ChartModel& chart, int subset) {
    QStringList out;
    for (int i = 0; i < chart.points(); ++i) {
        out << (chart.isDrawn(subset, i) ? levelText(chart.yData(subset, i)) : QStringLiteral("-"));
    }
    return out;
}

TEST(LeqCurve, FollowsTheWorkedValues) {
    struct Case {
        const char* name;
        std::vector<float> levels;
        QStringList curve;
    } const cases[] = {
        {"60 then 70", {60.0f, 70.0f}, {"60.0", "67.4"}},
        {"50 then 80", {50.0f, 80.0f}, {"50.0", "77.0"}},
        {"constant 65", std::vector<float>(500, 65.0f), QStringList(500, "65.0")},
        {"one point", {58.6f}, {"58.6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartModel source = graphOf(c.levels);
        const ChartModel curve = curveOf(source);
        EXPECT_EQ(curve.subsets(), 2);
        EXPECT_EQ(curve.points(), source.points());
        EXPECT_EQ(texts(curve, 1), c.curve);
        EXPECT_EQ(texts(curve, 0), texts(source, 0));
        for (int i = 0; i < source.points(); ++i) {
            ASSERT_EQ(curve.xDataII(0, i), source.xDataII(0, i));
            ASSERT_EQ(curve.xDataII(1, i), source.xDataII(0, i));
        }
    }
}

TEST(LeqCurve, IsTwoSubsetsSplInBlackAndLeqInRedOverTheGraphsTime) {
    const ChartModel source = graphOf({60.0f, 62.0f, 64.0f});
    const auto setup = LeqCurveSetup(source);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->subsets, 2);
    EXPECT_EQ(setup->points, 3);
    EXPECT_EQ(setup->maxY, 130.0f);
    EXPECT_EQ(setup->minY, 30.0f);
    EXPECT_EQ(setup->minX, source.xDataII(0, 0));
    EXPECT_EQ(setup->maxX, source.xDataII(0, 2));
    const ChartModel curve = curveOf(source);
    EXPECT_EQ(curve.subsetLabel(0), "SPL");
    EXPECT_EQ(curve.subsetLabel(1), "Leq");
    EXPECT_EQ(curve.subsetColor(0), PEargb(255, 0, 0, 0));
    EXPECT_EQ(curve.subsetColor(1), PEargb(255, 255, 0, 0));
}

TEST(LeqCurve, CoversEveryPointWhereverTheCursorsStand) {
    ChartModel source = graphOf({60.0f, 70.0f, 80.0f, 50.0f});
    const QStringList before = texts(curveOf(source), 1);
    source.setVertLineAnnotation(0, source.xDataII(0, 2));
    source.setVertLineAnnotation(1, source.xDataII(0, 3));
    EXPECT_EQ(texts(curveOf(source), 1), before);
    EXPECT_EQ(before.back(), "74.4"); // 10 log10((1e6 + 1e7 + 1e8 + 1e5) / 4)
}

TEST(LeqCurve, SlotsWithoutALevelAreGapsThatDoNotCount) {
    // 60, a gap, 70: the LEQ of 60 and 70 is 67.4 as if the gap were not there.
    EXPECT_EQ(texts(curveOf(graphOf({60.0f, Gap, 70.0f})), 1), (QStringList{"60.0", "-", "67.4"}));
    // A graph that starts with a gap starts its curve at its first level.
    EXPECT_EQ(texts(curveOf(graphOf({Gap, 50.0f, 80.0f})), 1), (QStringList{"-", "50.0", "77.0"}));
    // A level that is not a number is no level either.
    EXPECT_EQ(texts(curveOf(graphOf({60.0f, std::numeric_limits<float>::quiet_NaN(), 70.0f})), 1),
              (QStringList{"60.0", "-", "67.4"}));
}

TEST(LeqCurve, AGraphWithSlotsStillToFillSpansItsLevelsOnly) {
    // A real-time graph of 10 slots, 3 of them recorded so far.
    const ChartModel source = graphOf({60.0f, 70.0f, 65.0f}, 10);
    const auto setup = LeqCurveSetup(source);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->points, 10);
    EXPECT_EQ(setup->minX, source.xDataII(0, 0));
    EXPECT_EQ(setup->maxX, source.xDataII(0, 2));
    const ChartModel curve = curveOf(source);
    EXPECT_EQ(texts(curve, 1).mid(0, 4), (QStringList{"60.0", "67.4", "66.7", "-"}));
    EXPECT_FALSE(curve.isDrawn(1, 9));
}

TEST(LeqCurve, AGraphWithoutLevelsHasNothingToCalculate) {
    EXPECT_FALSE(LeqCurveSetup(ChartModel()));
    EXPECT_FALSE(LeqCurveSetup(graphOf({}, 500)));
    EXPECT_FALSE(LeqCurveSetup(graphOf({Gap, Gap})));
}

TEST(LeqCurve, KeepsTheGapsOfAGraphWithAnotherNullValue) {
    ChartModel source = graphOf({60.0f, -1.0f, 70.0f});
    source.setNullDataValueY(-1.0);
    EXPECT_EQ(texts(curveOf(source), 0), (QStringList{"60.0", "-", "70.0"}));
    EXPECT_EQ(texts(curveOf(source), 1), (QStringList{"60.0", "-", "67.4"}));
}

TEST(LeqTableChart, PlotsTheTableAsItShowsItsLevels) {
    LeqTableModel table;
    const auto at = [](int second) { return Start + second / SecondsPerDay; };
    table.append({1, at(0), "3/15/2024", "10:00:00 AM", 60.04f, 60.04f});
    table.append({2, at(1), "3/15/2024", "10:00:01 AM", std::nullopt, std::nullopt});
    table.append({3, at(2), "3/15/2024", "10:00:02 AM", 70.0f, 66.0206f});
    const auto setup = LeqTableChartSetup(table);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->subsets, 2);
    EXPECT_EQ(setup->points, 3);
    EXPECT_EQ(setup->minX, at(0));
    EXPECT_EQ(setup->maxX, at(2));
    ChartModel chart;
    ApplyChartSetup(chart, *setup);
    FillLeqTableChart(table, chart);
    EXPECT_EQ(chart.yData(0, 0), 60.0f); // "60.0" as the table shows it
    EXPECT_EQ(chart.yData(1, 2), 66.0f);
    EXPECT_EQ(texts(chart, 0), (QStringList{"60.0", "-", "70.0"}));
    EXPECT_EQ(chart.xDataII(0, 1), at(1));
    EXPECT_EQ(chart.xDataII(1, 1), at(1));
    EXPECT_EQ(chart.subsetLabel(1), "Leq");
    EXPECT_FALSE(LeqTableChartSetup(LeqTableModel()));
}

} // namespace
} // namespace kor57
