/*
 * Checks fromDateTime, toDateTime and combineDateTime against fixed day counts. It covers round
 * trips on both sides of day zero, rounding to the millisecond, the refusal of NaN, infinity and
 * very large counts, and a local time that a daylight-saving gap skips. The gap test changes the
 * process time zone through a guard object, which sets the zone to UTC when it goes.
 */
#include "platform/date_time.h"
#include "platform/text_formats.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Each row must hold both ways: fromDateTime(value) gives exactly wallClock, and
// toDateTime(wallClock) gives value back.
struct DateTimeCase {
    const char* name;
    DateTime value;
    QDateTime wallClock;
};

// The whole part is the day, the fraction without its sign the time of day, on both sides of
// the epoch.
const DateTimeCase kCases[] = {
    {"epoch", 0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
    {"noon after the epoch", 1.5, QDateTime(QDate(1899, 12, 31), QTime(12, 0))},
    {"a measurement", 39887.0 + (9 * 3600 + 5 * 60 + 7.25) / 86400.0,
     QDateTime(QDate(2009, 3, 15), QTime(9, 5, 7, 250))},
    {"leap day", 45351.75, QDateTime(QDate(2024, 2, 29), QTime(18, 0))},
    {"morning before the epoch", -1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    {"evening before the epoch", -2.75, QDateTime(QDate(1899, 12, 28), QTime(18, 0))},
};

TEST(DateTime, ConvertsBothWays) {
    for (const DateTimeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromDateTime(c.value), c.wallClock);
        // The tolerance is 1e-9 days, about 86 microseconds, because fractions such as 7.25 s /
        // 86400 are not exact in binary.
        EXPECT_NEAR(toDateTime(c.wallClock), c.value, 1e-9);
    }
}

TEST(DateTime, FractionOfTheEpochDayIsItsTimeWhateverTheSign) {
    // The whole part of -0.5 is still day zero, and the fraction 0.5 is noon, so both values name
    // the same instant.
    EXPECT_EQ(fromDateTime(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    EXPECT_EQ(fromDateTime(0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
}

TEST(DateTime, RoundsToTheMillisecondAcrossMidnight) {
    // 1e-10 days is 8.64 microseconds short of midnight, so rounding to the millisecond gives
    // 00:00 on 31 December, not 23:59:59.999 on the 30th.
    EXPECT_EQ(fromDateTime(1.0 - 1e-10), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    // The value is -1.9999999999: day -1 is 29 December, and its fraction 0.9999999999 rounds up
    // to midnight, which carries into 30 December.
    EXPECT_EQ(fromDateTime(-1.0 - (1.0 - 1e-10)), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // 0.4 / 86,400,000 days is 0.4 ms after midnight, which rounds down to exactly 00:00.
    EXPECT_EQ(fromDateTime(39887.0 + 0.4 / 86'400'000.0),
              QDateTime(QDate(2009, 3, 15), QTime(0, 0)));
}

TEST(DateTime, ValuesThatAreNoDateGiveAnInvalidDateTime) {
    // Counts of plus or minus ten million days are refused in the same way as NaN and infinity.
    for (double value : {std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 1.0e7, -1.0e7}) {
        EXPECT_FALSE(fromDateTime(value).isValid()) << value;
    }
}

// A zone whose clocks skip from 02:00 to 03:00 on the last Sunday of March, for one test.
class ZoneWithSpringGap {
public:
    // A POSIX TZ rule; tzset must follow setenv so the C library's local-time functions take up
    // the new zone.
    ZoneWithSpringGap() { setZone("CET-1CEST,M3.5.0,M10.5.0/3"); }
    // The destructor sets UTC, not whatever zone was in effect before.
    ~ZoneWithSpringGap() { setZone("UTC"); }
    // Copying is deleted so that only one guard ever resets the zone.
    ZoneWithSpringGap(const ZoneWithSpringGap&) = delete;
    ZoneWithSpringGap& operator=(const ZoneWithSpringGap&) = delete;

private:
    static void setZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
};

TEST(DateTime, AReadingInTheHourClocksSkipStillHasItsDateAndTime) {
    const ZoneWithSpringGap zone;
    // 02:30 on 31 March 2024 does not exist as local time in this zone; the reading must keep that
    // wall-clock date and time rather than move to 03:30.
    const DateTime skipped = combineDateTime(QDate(2024, 3, 31), QTime(2, 30));
    const QDateTime back = fromDateTime(skipped);
    EXPECT_EQ(back.date(), QDate(2024, 3, 31));
    EXPECT_EQ(back.time(), QTime(2, 30));
    EXPECT_EQ(dateTimeText(skipped), "3/31/2024 2:30:00 AM");
    EXPECT_EQ(shortDateText(skipped), "3/31/2024");
    EXPECT_EQ(longTimeText(skipped), "2:30:00 AM");
}

TEST(DateTime, CombinesADateAndATimeOfDay) {
    // 06:00 on 29 December gives -1.25, not -0.75: the sign belongs to the day, and the fraction
    // still counts forward from that day's midnight.
    EXPECT_DOUBLE_EQ(combineDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    EXPECT_DOUBLE_EQ(combineDateTime(QDate(1899, 12, 31), QTime(6, 0)), 1.25);
    // A null QTime counts as midnight, so only the day count 1.0 remains.
    EXPECT_DOUBLE_EQ(combineDateTime(QDate(1899, 12, 31), QTime()), 1.0);
}

} // namespace
} // namespace kor57
