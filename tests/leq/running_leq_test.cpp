// The running energy average against worked values, and its floating-point failures.
#include "leq/running_leq.h"
#include "platform/text_formats.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kor57 {
namespace {

// The LEQ of a series, one step per level, the first level standing for itself.
std::vector<float> runningSeries(const std::vector<float>& levels) {
    std::vector<float> out;
    float leq = 0.0f;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The first level is its own LEQ. Each later step passes the one-based count of seconds so
        // far, i + 1, so the second level is weighed with n = 2.
        leq = i == 0 ? levels[i] : RunningLeq(leq, levels[i], static_cast<qint32>(i + 1));
        out.push_back(leq);
    }
    return out;
}

// Each series gives the one-decimal text for every step and the exact average for the whole
// series. For 60 then 70: 10 log10((1e6 + 1e7) / 2) = 10 log10(5.5e6) = 67.4036.
struct WorkedCase {
    const char* name;
    std::vector<float> levels;
    std::vector<const char*> expected; // as the tables show them
    double last;                       // the exact energy average of the whole series
};

TEST(RunningLeq, MatchesTheWorkedValues) {
    const WorkedCase cases[] = {
        {"60 then 70", {60.0f, 70.0f}, {"60.0", "67.4"}, 67.403627},
        {"50 then 80", {50.0f, 80.0f}, {"50.0", "77.0"}, 76.994048},
        {"constant 65",
         {65.0f, 65.0f, 65.0f, 65.0f, 65.0f},
         {"65.0", "65.0", "65.0", "65.0", "65.0"},
         65.0},
        {"one point", {72.3f}, {"72.3"}, 72.3},
        {"three seconds", {60.0f, 70.0f, 80.0f}, {"60.0", "67.4", "75.7"}, 75.682017},
    };
    for (const WorkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> curve = runningSeries(c.levels);
        ASSERT_EQ(curve.size(), c.expected.size());
        for (std::size_t i = 0; i < curve.size(); ++i) {
            EXPECT_EQ(levelText(curve[i]), QString::fromLatin1(c.expected[i])) << "point " << i;
        }
        // Only the last point is held to 1e-4 against the exact average; earlier points are
        // checked through their one-decimal texts.
        EXPECT_NEAR(curve.back(), c.last, 1e-4);
    }
}

TEST(RunningLeq, WeighsTheNewLevelByOneOverN) {
    // The tenth second at 80 dB after nine at 60 dB: 10 log10(0.1 * 1e8 + 0.9 * 1e6).
    EXPECT_NEAR(RunningLeq(60.0f, 80.0f, 10), 10.0 * std::log10(1e7 + 9e5), 1e-4);
    // A quiet second barely lowers a loud average.
    EXPECT_NEAR(RunningLeq(90.0f, 30.0f, 100), 10.0 * std::log10(0.99e9 + 0.01e3), 1e-4);
}

TEST(RunningLeq, AStepThatFailsKeepsThePreviousLeq) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float previous;
        float level;
        qint32 n;
    } const cases[] = {
        {"no seconds yet", 65.0f, 70.0f, 0},
        {"negative count", 65.0f, 70.0f, -3},
        {"level not a number", 65.0f, nan, 2},
        {"level whose power overflows", 65.0f, 9999.0f, 2},
        {"infinite level", 65.0f, inf, 2},
        {"previous whose power overflows", 9999.0f, 60.0f, 2},
        {"energy underflows to nothing", -4000.0f, -4000.0f, 2},
    };
    // A count of zero or below fails a step. So do a NaN or infinite level, a power 10^(L/10) that
    // overflows (9999 dB gives 10^999.9), and energy that underflows to zero (-4000 dB gives
    // 10^-400).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float result = RunningLeq(c.previous, c.level, c.n);
        // The comparison is exact, so a failing step must return the previous LEQ itself, not a
        // value close to it.
        EXPECT_EQ(result, c.previous);
    }
}

// The series gives RunningLeq's values to the last bit, however long and whatever its levels:
// each case is checked at every step.
TEST(RunningLeqSeries, GivesTheValuesOfRunningLeqStepByStep) {
    std::uint32_t seed = 12345;
    const auto random = [&seed] {
        // A linear congruential generator with a fixed seed, so every run draws the same levels.
        // The shift drops the low 8 bits, whose cycles are the shortest.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Draws a level in whole tenths of a dB. tenths(30, 130) picks one of 1001 values from 300 to
    // 1300 and divides by ten, giving 30.0 to 130.0.
    const auto tenths = [&](int from, int to) { // from..to dB in tenths
        return static_cast<float>(from * 10 + int(random() % std::uint32_t((to - from) * 10 + 1))) /
               10.0f;
    };
    struct Case {
        const char* name;
        std::vector<float> levels;
    };
    std::vector<Case> cases;
    const auto make = [&](const char* name, std::size_t n, const auto& level) {
        Case c{name, {}};
        for (std::size_t i = 0; i < n; ++i) {
            c.levels.push_back(level(i));
        }
        cases.push_back(std::move(c));
    };
    make("a meter's tenths over a long log", 3'000'000,
         [&](std::size_t) { return tenths(30, 130); });
    make("a quiet room and a loud bang", 200'000,
         [&](std::size_t i) { return i % 5000 == 0 ? 129.9f : tenths(40, 42); });
    make("any float between the extremes", 200'000,
         [&](std::size_t) { return static_cast<float>(random() % 2'000'000) / 1000.0f - 600.0f; });
    make("levels near zero, where a float's step is tiny", 200'000,
         [&](std::size_t) { return static_cast<float>(int(random() % 2001) - 1000) / 1e4f; });
    make("a constant level", 100'000, [](std::size_t) { return 65.3f; });
    // Where a float's step doubles, the floats beside a LEQ lie at different distances.
    for (const float edge : {8.0f, 64.0f, 128.0f, 256.0f}) {
        make("a LEQ that hovers at a power of two", 100'000, [&](std::size_t) {
            // Each level lies within 0.1 of the power of two on either side.
            return edge + static_cast<float>(int(random() % 201) - 100) / 1000.0f;
        });
    }
    make("levels no power holds, among ordinary ones", 10'000, [&](std::size_t i) {
        constexpr float kOdd[] = {std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(),
                                  400.0f,
                                  -400.0f,
                                  std::numeric_limits<float>::max(),
                                  -300.0f,
                                  300.0f};
        // The levels at i = 3, 10, 17 and so on come from kOdd; the rest are ordinary tenths.
        return i % 7 == 3 ? kOdd[random() % 7] : tenths(30, 130);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> expected = runningSeries(c.levels);
        RunningLeqSeries series;
        std::size_t differing = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            const float got = series.add(c.levels[i]);
            // Comparing bit patterns counts even a one-ulp difference. It also lets a NaN result
            // match a NaN expectation, which a float comparison never does.
            if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(expected[i])) {
                // Only the index of the first differing step is kept; later ones just add to the
                // count.
                first = differing++ == 0 ? i : first;
            }
        }
        // The step is reported one-based, matching the count passed to RunningLeq.
        EXPECT_EQ(differing, 0u) << "first at step " << first + 1;
    }
}

} // namespace
} // namespace kor57
