/*
 * Unit tests for ChartModel's grid of slots, where each test builds a small chart and checks the
 * setters against the getters. They fix the defaults of new slots (X 0, Y 9999, not drawn) and -1
 * as "every subset" or "every point". They also cover false returns with no change for addresses
 * outside the chart, slots kept across resizing, whole-subset copies cut at the point count, and
 * marks, colours and labels keyed by index.
 */
#include "chart/chart_model.h"

#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Returns a chart of the given size; every slot holds the defaults checked in the first test.
ChartModel chartOf(int subsets, int points) {
    ChartModel m;
    m.setSubsets(subsets);
    m.setPoints(points);
    return m;
}

TEST(ChartModel, NewSlotsAreNullAndUnwritten) {
    ChartModel m = chartOf(2, 3);
    for (int s = 0; s < 2; ++s) {
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(m.xDataII(s, p), 0.0);
            EXPECT_EQ(m.yData(s, p), 9999.0f);
            EXPECT_FALSE(m.isDrawn(s, p));
        }
    }
}

TEST(ChartModel, MinusOneAddressesEverySubsetOrEveryPoint) {
    ChartModel m = chartOf(2, 4);
    ASSERT_TRUE(m.setXDataII(-1, 2, 7.0));  // slot 2 of both subsets
    ASSERT_TRUE(m.setYDataII(1, -1, 50.0)); // every slot of subset 1
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(m.xDataII(0, p), p == 2 ? 7.0 : 0.0);
        EXPECT_EQ(m.xDataII(1, p), p == 2 ? 7.0 : 0.0);
        EXPECT_EQ(m.yData(0, p), 9999.0f);
        EXPECT_EQ(m.yData(1, p), 50.0f);
    }
    // -1 in both places writes every slot of every subset.
    ASSERT_TRUE(m.setYData(-1, -1, 0.0f));
    for (int s = 0; s < 2; ++s) {
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(m.yData(s, p), 0.0f);
        }
    }
}

TEST(ChartModel, AddressesOutsideTheChartChangeNothing) {
    ChartModel m = chartOf(1, 2);
    // A copy taken before the refused writes; operator== afterwards proves none of them changed
    // anything.
    const ChartModel before = m;
    EXPECT_FALSE(m.setXDataII(1, 0, 1.0));
    EXPECT_FALSE(m.setYData(0, 2, 1.0f));
    EXPECT_FALSE(m.setYData(-2, 0, 1.0f));
    EXPECT_FALSE(m.setXDataII(0, -2, 1.0));
    EXPECT_FALSE(m.setVertLineAnnotation(2, 1.0));
    EXPECT_FALSE(m.setGraphAnnotationType(-1, AnnotationCross));
    EXPECT_EQ(m, before);
    // Reads outside the chart return 0, not the 9999 that new slots hold.
    EXPECT_EQ(m.yData(0, 5), 0.0f);
    EXPECT_EQ(m.xDataII(3, 0), 0.0);
}

TEST(ChartModel, ResizingKeepsTheRemainingSlots) {
    ChartModel m = chartOf(1, 3);
    m.setXDataII(0, 1, 2.0);
    m.setYData(0, 1, 65.0f);
    // Shrinking to 2 drops slot 2 and growing back to 4 adds fresh slots, while slot 1 keeps its
    // values throughout; a later setSubsets gives the new subset the current 4 points.
    m.setPoints(2);
    m.setPoints(4);
    m.setSubsets(2);
    EXPECT_EQ(m.xDataII(0, 1), 2.0);
    EXPECT_EQ(m.yData(0, 1), 65.0f);
    EXPECT_EQ(m.yData(0, 3), 9999.0f);
    EXPECT_EQ(m.subsetY(1).size(), 4u);
    // A negative point count is clamped to 0.
    m.setPoints(-5);
    EXPECT_EQ(m.points(), 0);
}

TEST(ChartModel, WholeSubsetCopiesStopAtThePointCount) {
    ChartModel m = chartOf(1, 3);
    const double xs[] = {1.0, 2.0, 3.0, 4.0};
    const float ys[] = {50.f, 51.f};
    // Four values offered to a 3-point subset: only 3 are copied and the return is the number
    // written; subset 1 does not exist, so nothing is copied.
    EXPECT_EQ(m.copySubsetX(0, xs, 4), 3);
    EXPECT_EQ(m.copySubsetY(0, ys, 2), 2);
    EXPECT_EQ(m.copySubsetX(1, xs, 4), 0);
    EXPECT_EQ(std::vector<double>(m.subsetX(0).begin(), m.subsetX(0).end()),
              (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(m.yData(0, 1), 51.f);
    EXPECT_EQ(m.yData(0, 2), 9999.f);
}

TEST(ChartModel, MarksAndSubsetSettingsByIndex) {
    ChartModel m;
    // Marks need no sizing: an unset index reads as a default GraphAnnotation, and index 5 can be
    // set on an empty chart.
    EXPECT_EQ(m.graphAnnotation(5), GraphAnnotation{});
    m.setGraphAnnotationType(5, AnnotationCross);
    m.setGraphAnnotationX(5, 45000.5);
    m.setGraphAnnotationY(5, 71.0);
    EXPECT_EQ(m.graphAnnotation(5), (GraphAnnotation{AnnotationCross, 45000.5, 71.0, {}}));
    m.setSubsetColor(2, PEargb(255, 1, 2, 3));
    // PEargb packs alpha, red, green and blue into one 32-bit value, alpha in the top byte: (255,
    // 1, 2, 3) gives 0xFF010203.
    EXPECT_EQ(m.subsetColor(2), 0xFF010203u);
    // A subset colour never set reads as opaque black.
    EXPECT_EQ(m.subsetColor(0), PEargb(255, 0, 0, 0));
    m.setSubsetLabel(1, QStringLiteral("Leq"));
    EXPECT_EQ(m.subsetLabel(1), QStringLiteral("Leq"));
    EXPECT_EQ(m.subsetLabel(0), QString());
}

} // namespace
} // namespace kor57
