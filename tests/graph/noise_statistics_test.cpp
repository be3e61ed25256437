/*
 * Checks NoiseStatisticsCalculator and its texts. It reduces parallel time and level vectors to
 * Leq, SEL, duration, L10/L50/L90, Lmax and Lmin with their times, and the time above a threshold.
 * It works on the whole series (computeAll) or on an index stretch (compute). Each level is
 * weighted by the time until the next point, and the last point takes the interval before it.
 * Null, NaN and timeless slots hold no time. DescribeNoiseStatistics turns a result into texts,
 * and BuildNoiseStatisticExport turns the whole-graph and between-cursor results into export
 * lines.
 */
#include "graph/noise_statistics.h"

#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kor57 {
namespace {

DateTime startTime() {
    return toDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 40)));
}

// Converts an offset in seconds into a DateTime, which counts days from startTime().
DateTime at(double seconds) {
    return startTime() + seconds / SecondsPerDay;
}

struct Series {
    std::vector<DateTime> x;
    std::vector<float> y;
};

Series regular(std::vector<float> levels, double seconds = 1.0) {
    Series s;
    s.y = std::move(levels);
    for (std::size_t i = 0; i < s.y.size(); ++i) {
        s.x.push_back(at(double(i) * seconds));
    }
    return s;
}

Series constant(float level, int points, double seconds = 1.0) {
    return regular(std::vector<float>(std::size_t(points), level), seconds);
}

// Each call uses a fresh calculator, so no state carries over between cases.
NoiseStatistics all(const Series& s, double threshold = DefaultNoiseThresholdDb) {
    NoiseStatisticsCalculator calculator;
    return calculator.computeAll(s.x, s.y, threshold);
}

const float kNull = GraphNullLevel;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The SEL values follow Leq + 10*log10(duration in s). For 600 s that is 72.3 + 27.8 = 100.1. The
// halves give 10*log10((1e6 + 1e7)/2) = 67.4 and 67.4 + 35.6 = 103.0. Ten points 0.1 s apart last
// 1 s, because the last point takes the interval before it, so SEL equals Leq at 94.0.
TEST(NoiseStatistics, WorkedValues) {
    struct Case {
        const char* name;
        Series series;
        const char* leq;
        const char* sel;
        const char* duration;
    };
    // 1800 one-second points at 60 dB followed by 1800 at 70 dB.
    std::vector<float> halves(3600, 60.0f);
    std::fill(halves.begin() + 1800, halves.end(), 70.0f);
    const Case cases[] = {
        {"a constant level", constant(72.3f, 600), "72.3", "100.1", "0:10:00.0"},
        {"halves at 60 and 70 dB", regular(halves), "67.4", "103.0", "1:00:00.0"},
        {"1 s at 94 dB", constant(94.0f, 10, 0.1), "94.0", "94.0", "0:00:01.0"},
        {"1 h at 85 dB", constant(85.0f, 3600), "85.0", "120.6", "1:00:00.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoiseStatisticsTexts t = DescribeNoiseStatistics(all(c.series));
        EXPECT_EQ(t.leq, c.leq);
        EXPECT_EQ(t.sel, c.sel);
        EXPECT_EQ(t.duration, c.duration);
    }
}

TEST(NoiseStatistics, ConstantLevelIsEveryPercentileAndBothExtremesAtTheFirstPoint) {
    const NoiseStatistics s = all(constant(72.3f, 600));
    EXPECT_FLOAT_EQ(s.l10, 72.3f);
    EXPECT_FLOAT_EQ(s.l50, 72.3f);
    EXPECT_FLOAT_EQ(s.l90, 72.3f);
    EXPECT_FLOAT_EQ(s.lmax, 72.3f);
    EXPECT_FLOAT_EQ(s.lmin, 72.3f);
    EXPECT_EQ(s.lmaxTime, startTime());
    EXPECT_EQ(s.lminTime, startTime());
    EXPECT_NEAR(s.leq, 72.3, 1e-5);
}

// Percentiles are the level exceeded for that share of the time: of 100 levels one second
// each, 10 lie above L10.
TEST(NoiseStatistics, PercentilesOfARampInAnyOrder) {
    // Levels rise in 0.5 dB steps. Exactly 10 levels (95..99.5) lie above 94.5, 50 lie above 74.5,
    // and 90 lie above 54.5.
    std::vector<float> rising;
    for (int i = 0; i < 100; ++i) {
        rising.push_back(50.0f + 0.5f * float(i)); // 50.0 .. 99.5
    }
    std::vector<float> falling(rising.rbegin(), rising.rend());
    std::vector<float> shuffled = rising;
    // A fixed seed keeps the shuffled order reproducible.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const auto& levels : {rising, falling, shuffled}) {
        const NoiseStatistics s = all(regular(levels));
        EXPECT_FLOAT_EQ(s.l10, 94.5f);
        EXPECT_FLOAT_EQ(s.l50, 74.5f);
        EXPECT_FLOAT_EQ(s.l90, 54.5f);
        EXPECT_FLOAT_EQ(s.lmax, 99.5f);
        EXPECT_FLOAT_EQ(s.lmin, 50.0f);
    }
}

// Each level weighs the time until the next point; the last point takes the interval before
// it. Here 70 dB holds 11 of 14 s, so it is the median although three of four points are 60.
TEST(NoiseStatistics, IrregularIntervalsWeighEachLevelByItsTime) {
    Series s;
    // 60 dB holds 1 s, 70 dB holds 11 s, then 60 dB holds 1 s, and the last 60 dB takes the 1 s
    // before it, for 14 s in all. Above 65 dB only the 11 s at 70 counts; at the default threshold
    // nothing does.
    s.x = {at(0), at(1), at(12), at(13)};
    s.y = {60.0f, 70.0f, 60.0f, 60.0f};
    const NoiseStatistics n = all(s);
    EXPECT_DOUBLE_EQ(n.durationSeconds, 14.0);
    EXPECT_NEAR(n.leq, 10.0 * std::log10((3e6 + 11e7) / 14.0), 1e-6); // 69.07
    EXPECT_FLOAT_EQ(n.l10, 70.0f);
    EXPECT_FLOAT_EQ(n.l50, 70.0f);
    EXPECT_FLOAT_EQ(n.l90, 60.0f);
    EXPECT_NEAR(n.secondsAbove, 0.0, 1e-9);
    EXPECT_NEAR(all(s, 65.0).secondsAbove, 11.0, 1e-6);
}

TEST(NoiseStatistics, GapsAndUnwrittenSlotsHoldNoMeasuredTime) {
    struct Case {
        const char* name;
        Series series;
        double duration;
        int levels;
    };
    Series unwritten = regular({70.0f, 70.0f, 70.0f, kNull, kNull});
    unwritten.x[3] = 0.0; // slots of a real-time graph not recorded yet
    unwritten.x[4] = 0.0;
    Series badTimes = regular({70.0f, 70.0f, 70.0f});
    badTimes.x[1] = std::numeric_limits<double>::quiet_NaN();
    // Null slots: the 70 dB levels at 0, 3 and 5 each hold 1 s, for 3 s. Bad times: point 0 holds
    // 2 s until point 2, and point 2, the last, takes that same 2 s before it, for 4 s.
    const Case cases[] = {
        {"null slots and NaN", regular({70.0f, kNull, kNull, 70.0f, kNaN, 70.0f}), 3.0, 3},
        {"unwritten slots after the last sample", unwritten, 3.0, 3},
        // The point without a time is skipped; the first level holds until the third point.
        {"a slot without a time", badTimes, 4.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoiseStatistics n = all(c.series);
        EXPECT_EQ(n.levelCount, c.levels);
        EXPECT_NEAR(n.durationSeconds, c.duration, 1e-6);
        EXPECT_NEAR(n.leq, 70.0, 1e-5);
        EXPECT_FLOAT_EQ(n.l50, 70.0f);
    }
}

TEST(NoiseStatistics, AdjoiningStretchesAddUpToTheWhole) {
    const Series s = regular({61.0f, 75.5f, 80.2f, 66.0f, 90.1f, 58.3f, 72.0f});
    NoiseStatisticsCalculator calculator;
    const NoiseStatistics whole = calculator.computeAll(s.x, s.y);
    // Left covers points 0..2, three seconds, because point 2 holds until point 3 even though
    // point 3 lies outside the stretch. Energy, duration times 10^(Leq/10), is additive, so the
    // two stretches must sum to the whole.
    const NoiseStatistics left = calculator.compute(s.x, s.y, 0, 2);
    const NoiseStatistics right = calculator.compute(s.x, s.y, 3, 6);
    EXPECT_NEAR(left.durationSeconds, 3.0, 1e-6);  // point 2 holds until point 3
    EXPECT_NEAR(right.durationSeconds, 4.0, 1e-6); // the last point takes the interval before
    const auto energy = [](const NoiseStatistics& n) {
        return n.durationSeconds * std::pow(10.0, n.leq / 10.0);
    };
    EXPECT_NEAR(energy(left) + energy(right), energy(whole), energy(whole) * 1e-9);
    EXPECT_NEAR(left.secondsAbove + right.secondsAbove, whole.secondsAbove, 1e-6);

    // A stretch of one point at the graph's end still holds the interval before it.
    const NoiseStatistics last = calculator.compute(s.x, s.y, 6, 6);
    EXPECT_NEAR(last.durationSeconds, 1.0, 1e-6);
    EXPECT_TRUE(last.hasSel);
}

TEST(NoiseStatistics, StretchesWithoutTimeOrLevels) {
    NoiseStatisticsCalculator calculator;
    const Series one = regular({65.0f});
    // A single point spans no time, so there is no SEL, but Leq and the percentiles are still its
    // level.
    const NoiseStatistics single = calculator.computeAll(one.x, one.y);
    EXPECT_TRUE(single.hasLevels);
    EXPECT_FALSE(single.hasSel);
    EXPECT_DOUBLE_EQ(single.durationSeconds, 0.0);
    EXPECT_NEAR(single.leq, 65.0, 1e-5);
    EXPECT_FLOAT_EQ(single.l90, 65.0f);

    // All points at one instant: each level counts once.
    Series instant = regular({60.0f, 70.0f});
    instant.x[1] = instant.x[0];
    const NoiseStatistics same = calculator.computeAll(instant.x, instant.y);
    EXPECT_NEAR(same.leq, 10.0 * std::log10((1e6 + 1e7) / 2.0), 1e-6);
    EXPECT_FALSE(same.hasSel);

    // Point 2 is empty and 5..9 lies past the end. (2, 1) yields no levels even though point 1
    // holds 71 dB, so compute does not reorder its bounds.
    const Series s = regular({70.0f, 71.0f, kNull});
    EXPECT_FALSE(calculator.compute(s.x, s.y, 2, 2).hasLevels);
    EXPECT_FALSE(calculator.compute(s.x, s.y, 5, 9).hasLevels);
    EXPECT_FALSE(calculator.compute(s.x, s.y, 2, 1).hasLevels);
    EXPECT_FALSE(calculator.computeAll({}, {}).hasLevels);
    // Without levels, Leq and SEL are empty but the duration is still formatted.
    const NoiseStatisticsTexts empty = DescribeNoiseStatistics(calculator.compute(s.x, s.y, 2, 2));
    EXPECT_EQ(empty.leq, "");
    EXPECT_EQ(empty.sel, "");
    EXPECT_EQ(empty.duration, "0:00:00.0");
}

TEST(NoiseStatistics, AbsurdLevelsFromADamagedFileGiveNoFigureButNoFault) {
    // Ten to the power of 1e29 is not finite, so Leq and SEL get no text. L50 does not use energy
    // and stays at the middle level, 60.
    const NoiseStatistics n = all(regular({1e30f, 60.0f, -1e30f}));
    const NoiseStatisticsTexts t = DescribeNoiseStatistics(n);
    EXPECT_EQ(t.leq, "");
    EXPECT_EQ(t.sel, "");
    EXPECT_EQ(t.l50, "60.0");
}

// The selection agrees with the definition worked out by sorting, for random levels (many of
// them equal) and random intervals.
TEST(NoiseStatistics, PercentilesAgreeWithASortedReference) {
    std::mt19937 random(57);
    // Levels are drawn as tenths from 40.0 to 46.0, so many are equal and ties get tested.
    std::uniform_int_distribution<int> tenths(400, 460);
    std::uniform_real_distribution<double> gap(0.1, 5.0);
    for (int size : {1, 2, 3, 10, 101, 5000}) {
        SCOPED_TRACE(size);
        Series s;
        double t = 0.0;
        for (int i = 0; i < size; ++i) {
            s.x.push_back(at(t));
            s.y.push_back(float(tenths(random)) / 10.0f);
            t += gap(random);
        }
        const NoiseStatistics n = all(s);

        // Reference: the lowest level above which the level stayed at most p of the time.
        std::vector<std::pair<float, double>> held;
        for (int i = 0; i < size; ++i) {
            const double days = i + 1 < size ? s.x[std::size_t(i + 1)] - s.x[std::size_t(i)]
                                : size > 1   ? s.x[std::size_t(i)] - s.x[std::size_t(i - 1)]
                                             : 0.0;
            const double seconds = std::round(days * SecondsPerDay * 1000.0) / 1000.0;
            held.emplace_back(s.y[std::size_t(i)], size > 1 ? double(float(seconds)) : 1.0);
        }
        const double total = std::accumulate(held.begin(), held.end(), 0.0,
                                             [](double a, const auto& h) { return a + h.second; });
        // Quadratic search for the smallest level with at most share * total of time strictly
        // above it. The 1e-9 factor absorbs rounding in the sums.
        const auto reference = [&](double share) {
            float best = std::numeric_limits<float>::max();
            for (const auto& candidate : held) {
                double above = 0.0;
                for (const auto& h : held) {
                    above += h.first > candidate.first ? h.second : 0.0;
                }
                if (above <= share * total * (1 + 1e-9)) {
                    best = std::min(best, candidate.first);
                }
            }
            return best;
        };
        // The quadratic reference is used only up to 101 points. For 5000 points the test checks
        // the defining property instead: time above the level is at most the share, and time at or
        // above it exceeds the share.
        if (size <= 101) {
            EXPECT_FLOAT_EQ(n.l10, reference(0.1));
            EXPECT_FLOAT_EQ(n.l50, reference(0.5));
            EXPECT_FLOAT_EQ(n.l90, reference(0.9));
        } else {
            // Large: check the defining property directly.
            for (auto [share, level] : {std::pair{0.1, n.l10}, {0.5, n.l50}, {0.9, n.l90}}) {
                double above = 0.0;
                double atOrAbove = 0.0;
                for (const auto& h : held) {
                    above += h.first > level ? h.second : 0.0;
                    atOrAbove += h.first >= level ? h.second : 0.0;
                }
                EXPECT_LE(above, share * total * (1 + 1e-9));
                EXPECT_GT(atOrAbove, share * total);
            }
        }
    }
}

TEST(NoiseStatistics, ExportLinesForTheWholeGraphAndBetweenTheCursors) {
    const Series s = regular({60.0f, 70.0f, 70.0f, 60.0f});
    NoiseStatisticsCalculator calculator;
    // Leq is 10*log10((2e6 + 2e7)/4) = 67.4 and SEL is 67.4 + 10*log10(4) = 73.4. The two 70 dB
    // seconds lie above 65. L50 is 60 because only 2 of 4 s lie above 60.
    const NoiseStatistics whole = calculator.computeAll(s.x, s.y, 65.0);
    // The stretch 3..3 is the last point alone. It takes the 1 s before it, so its SEL equals its
    // Leq.
    const NoiseStatistics between = calculator.compute(s.x, s.y, 3, 3, 65.0);
    EXPECT_EQ(BuildNoiseStatisticExport(whole, between),
              "Leq:67.4dB\n"
              "Lmax:70.0dB@3/5/2024 10:15:41 AM\n"
              "Lmin:60.0dB@3/5/2024 10:15:40 AM\n"
              "L10:70.0dB\n"
              "L50:60.0dB\n"
              "L90:60.0dB\n"
              "SEL:73.4dB\n"
              "Duration:0:00:04.0\n"
              "Time Above 65.0dB:0:00:02.0\n"
              "Leq Between A and B:60.0dB\n"
              "Lmax Between A and B:60.0dB@3/5/2024 10:15:43 AM\n"
              "Lmin Between A and B:60.0dB@3/5/2024 10:15:43 AM\n"
              "L10 Between A and B:60.0dB\n"
              "L50 Between A and B:60.0dB\n"
              "L90 Between A and B:60.0dB\n"
              "SEL Between A and B:60.0dB\n"
              "Duration Between A and B:0:00:01.0\n"
              "Time Above 65.0dB Between A and B:0:00:00.0\n");
    // 3725.25 s is 1 h, 2 min and 5.25 s; seconds are shown with one decimal, as 5.3.
    EXPECT_EQ(DurationText(3725.25), "1:02:05.3");
}

} // namespace
} // namespace kor57
