// Interval summaries and noise events from the station's readings.
#include "station/interval_aggregator.h"

#include "station/station_time.h"
#include "station_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kor57::station {
namespace {

// Only time and level vary between readings; weighting, response and range stay fixed, so every
// reading lands in the same summary.
StationReading at(double time, double level) {
    return StationReading{time, level, "A", "FAST", "30-80"};
}

// Ten one-second readings from 100 fill the interval from 100 to 110, and the five from 110 to 114
// open the next one, which only finish() closes.
TEST(IntervalAggregator, SummarisesEachIntervalAsThePanelWould) {
    test::TimeZoneScope zone("UTC");
    // The first argument is the interval length, as done[0].seconds confirms; readings here come
    // one second apart.
    IntervalAggregator aggregator(10, 1.0);
    std::vector<IntervalSummary> done;
    // 100..109: levels 50, 51, .. 59; 110..114: 70.
    for (int i = 0; i < 15; ++i) {
        const double level = i < 10 ? 50.0 + i : 70.0;
        // add returns a summary only when a reading falls past the open interval, so the reading
        // at 110 closes the first one; the second argument is true for the first reading alone.
        if (auto s = aggregator.add(at(100.0 + i, level), i == 0)) {
            done.push_back(*s);
        }
    }
    // finish closes the interval still open, here the five readings at 70, which comes out partial
    // because the station stopped inside it.
    if (auto s = aggregator.finish()) {
        done.push_back(*s);
    }
    ASSERT_EQ(done.size(), 2u);
    double energy = 0.0;
    // Leq is ten times log10 of the mean of 10^(L/10), so the energy sum is rebuilt from the same
    // ten levels.
    for (int i = 0; i < 10; ++i) {
        energy += std::pow(10.0, (50.0 + i) / 10.0);
    }
    EXPECT_EQ(done[0].start, 100.0);
    EXPECT_EQ(done[0].seconds, 10.0);
    EXPECT_EQ(done[0].count, 10);
    EXPECT_NEAR(done[0].leq, 10.0 * std::log10(energy / 10.0), 1e-9);
    EXPECT_EQ(done[0].lmax, 59.0);
    EXPECT_EQ(done[0].lmin, 50.0);
    // Exceeded for 10 % of the time: only 59 lies above 58; for half of it, 54 and below.
    EXPECT_EQ(done[0].l10, 58.0);
    // Five of the ten readings (55 to 59) lie above 54.
    EXPECT_EQ(done[0].l50, 54.0);
    // Nine of the ten lie above 50, so L90 is the lowest reading.
    EXPECT_EQ(done[0].l90, 50.0);
    EXPECT_FALSE(done[0].partial);
    EXPECT_EQ(done[1].count, 5);
    // Five equal readings at 70 average to exactly 70.
    EXPECT_NEAR(done[1].leq, 70.0, 1e-9);
    EXPECT_TRUE(done[1].partial); // the station stopped inside it
}

// The interval starts at 100: a first reading half a second in counts as on time, one three
// seconds in makes it partial, and a gap marked inside it makes it partial too.
TEST(IntervalAggregator, MarksIntervalsTheStationOrTheMeterDidNotFill) {
    test::TimeZoneScope zone("UTC");
    const struct {
        const char* what;
        double firstReading; // the interval starts at 100
        bool gap;
        bool partial;
    } cases[] = {
        {"started on time", 100.5, false, false},
        {"started late", 103.0, false, true},
        {"meter lost inside", 100.5, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IntervalAggregator aggregator(10, 1.0);
        (void)aggregator.add(at(c.firstReading, 60.0), true);
        if (c.gap) {
            aggregator.markGap();
        }
        // 111 lies past 110, so this add closes the first interval and returns its summary.
        const auto summary = aggregator.add(at(111.0, 60.0), false);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->partial, c.partial);
    }
}

// A stretch starts at the first reading at or above 70 and ends at the next quieter reading, or
// one period after its last reading when a gap comes; it counts only if it lasts at least
// minSeconds, so 1 to 3 (two seconds) passes the two-second minimum while 1 to 2 does not.
TEST(EventDetector, FindsStretchesAtOrAboveTheThreshold) {
    const struct {
        const char* what;
        std::vector<double> levels; // one a second from t = 0; NaN: a gap begins
        double minSeconds;
        int events;
        double start, end, lmax;
    } cases[] = {
        {"one stretch, ended by a quieter reading", {60, 75, 80, 70, 60}, 2.0, 1, 1, 4, 80},
        {"too short", {60, 75, 60}, 2.0, 0, 0, 0, 0},
        {"exactly the minimum", {60, 70, 70, 60}, 2.0, 1, 1, 3, 70},
        {"ended by a gap one period after its last reading", {60, 72, 74, NAN}, 1.0, 1, 1, 3, 74},
        {"below the threshold by a tenth", {69.9, 69.9, 69.9}, 1.0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventDetector detector(70.0, c.minSeconds, 1.0);
        std::vector<NoiseEvent> found;
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            // A NaN level calls interrupt() instead of add, as a gap would.
            const auto event = std::isnan(c.levels[i]) ? detector.interrupt()
                                                       : detector.add(at(double(i), c.levels[i]));
            if (event) {
                found.push_back(*event);
            }
        }
        // Closes any stretch still open when the levels run out.
        if (auto event = detector.interrupt()) {
            found.push_back(*event);
        }
        ASSERT_EQ(int(found.size()), c.events);
        if (c.events == 1) {
            const NoiseEvent& e = found.front();
            EXPECT_EQ(e.start, c.start);
            EXPECT_EQ(e.end, c.end);
            EXPECT_EQ(e.lmax, c.lmax);
            // SEL is Leq plus 10·log10 of the duration; the three-second event from 1 to 4 adds
            // about 4.77 dB.
            EXPECT_NEAR(e.sel, e.leq + 10.0 * std::log10(c.end - c.start), 1e-9);
        }
    }
}

} // namespace
} // namespace kor57::station
