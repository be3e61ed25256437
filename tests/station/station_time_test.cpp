// Intervals aligned in local time, through midnight and both clock changes of a year.
#include "station/station_time.h"

#include "station_fixtures.h"

#include <gtest/gtest.h>

namespace kor57::station {
namespace {

using test::TimeZoneScope;

// 2024 in London: the clocks go forward at 01:00 UTC on 31 March and back at 01:00 UTC on
// 27 October.
constexpr double Mar31 = 1711843200.0; // 2024-03-31 00:00 UTC
// London keeps UTC+1 until Oct27 + H, so Oct27 and Oct27 + H both show as 01:00 local time, an
// hour apart.
constexpr double Oct27 = 1729987200.0; // 2024-10-27 00:00 UTC
constexpr double H = 3600.0;

// Expected lengths are differences in Unix seconds, so a clock change shows in them: the day of 27
// October runs from its local midnight, Oct27 - H in summer time, to the next one, Oct27 + 24 H,
// which makes 25 hours.
TEST(StationTime, IntervalsStartOnWholeMultiplesOfLocalTime) {
    TimeZoneScope zone("Europe/London");
    // The 90-minute interval that holds 02:12 summer time would start at 01:30, a time the clocks
    // skip, so it starts at 02:00, Mar31 + H, and ends at 03:00. 86400 % 7 is 6, so the last
    // seven-second interval of a day starts at 23:59:54 and is cut short at midnight.
    const struct {
        const char* what;
        double time;
        int seconds;
        double start;
        double length;
    } cases[] = {
        {"a minute, winter", Mar31 - 5 * H + 59.5, 60, Mar31 - 5 * H + 0, 60},
        {"a minute in summer time", Mar31 + 3 * H + 61, 60, Mar31 + 3 * H + 60, 60},
        {"an hour before the clocks go forward", Mar31 + 0.5 * H, 3600, Mar31, H},
        {"the first hour of summer time starts at 02:00", Mar31 + 1.5 * H, 3600, Mar31 + H, H},
        {"the day the clocks go forward has 23 hours", Mar31 + 12 * H, 86400, Mar31, 23 * H},
        {"summer midnight is 23:00 UTC", Mar31 + 23.5 * H, 86400, Mar31 + 23 * H, 86400},
        {"an interval the clocks skip starts when they jump", Mar31 + 1.2 * H, 5400, Mar31 + H, H},
        {"the first 01:00 of the night the clocks go back", Oct27 + 0.5 * H, 3600, Oct27, H},
        {"the second 01:00", Oct27 + 1.5 * H, 3600, Oct27 + H, H},
        {"the day the clocks go back has 25 hours", Oct27 + 12 * H, 86400, Oct27 - H, 25 * H},
        {"two hours from 00:00 take three that night", Oct27 + 1.5 * H, 7200, Oct27 - H, 3 * H},
        {"seven-second intervals restart at midnight", Oct27 + 86400 - 1, 7,
         Oct27 + 86400 - 86400 % 7, 86400 % 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double start = IntervalStart(c.time, c.seconds);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(NextIntervalStart(start, c.seconds) - start, c.length);
    }
}

TEST(StationTime, LocalReadingsBecomeTheInstantsTheyName) {
    TimeZoneScope zone("Europe/London");
    // 01:30 shows twice on 27 October: the hint chooses.
    const DateTime oneThirty = combineDateTime(QDate(2024, 10, 27), QTime(1, 30));
    // Oct27 + 0.5 H is 01:30 summer time and Oct27 + 1.5 H is 01:30 winter time, and each hint
    // picks its own one.
    EXPECT_EQ(UnixFromLocal(oneThirty, Oct27 + 0.5 * H), Oct27 + 0.5 * H);
    EXPECT_EQ(UnixFromLocal(oneThirty, Oct27 + 1.5 * H), Oct27 + 1.5 * H);
    EXPECT_EQ(UnixFromWall(QDate(2024, 10, 27), 5400), Oct27 + 0.5 * H);
    // 07:00 on 31 March is summer time, 06:00 UTC; on 30 March it is still winter time, 07:00 UTC,
    // which is Mar31 - 17 H.
    EXPECT_EQ(UnixFromWall(QDate(2024, 3, 31), 7 * 3600), Mar31 + 6 * H);
    EXPECT_EQ(UnixFromWall(QDate(2024, 3, 30), 7 * 3600), Mar31 - 17 * H);
    EXPECT_EQ(LocalWallTime(Oct27 + 1.5 * H).hour, 1);
}

} // namespace
} // namespace kor57::station
