// A simulated day and a bit on a manual clock: the intervals stay aligned through midnight, the
// 07:00 boundary and the clocks going back, and the report reads the day back from the database.
#include "station/station.h"

#include "simulator/simulated_meter.h"
#include "station/station_database.h"
#include "station/station_report.h"
#include "station/station_time.h"
#include "station_fixtures.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace kor57::station {
namespace {

using test::RecordingSink;
using test::TimeZoneScope;
using test::ZonedManualClock;

// What one run handed to its sinks, plus each gap the station reported.
struct DayRun {
    RecordingSink sink;
    std::vector<StationGap> gaps;
};

// Runs the station on the simulated meter from `from` (Unix time) for `seconds`.
void runDay(const QString& path, double from, double seconds, const StationOptions& base,
            DayRun& run) {
    ZonedManualClock clock(from);
    SimulatedMeter meter(clock);
    auto database = StationDatabase::open(path, clock);
    ASSERT_TRUE(database) << database.error().message.toStdString();
    StationOptions options = base;
    options.durationSeconds = seconds;
    (*database)->setPeriodMs(options.periodMs);
    Station station(meter, clock, options, {database->get(), &run.sink},
                    [&](const StationGap& gap) {
                        run.gaps.push_back(gap);
                        (*database)->gap(gap);
                    });
    // Passing the last recorded time lets a run on an existing database start its "station
    // stopped" gap at the previous run's last reading.
    station.run((*database)->lastRecordedTime(), [] { return true; });
    // Commits what the run left uncommitted, so the report and the queries below see everything.
    ASSERT_TRUE((*database)->commit());
}

// On 27 October 2024, London clocks go back from 02:00 BST to 01:00 GMT, so 06:00 BST on the 26th
// (05:00 UTC) to 08:00 GMT on the 27th is 27 real hours.
TEST(StationDay, IntervalsStayAlignedThroughMidnightSevenAndTheClocksGoingBack) {
    TimeZoneScope zone("Europe/London");
    QTemporaryDir folder(test::fastTempBase());
    const QString path = folder.filePath("station.sqlite");
    // From 06:00 BST on Saturday 26 October 2024 to 08:00 GMT on Sunday: 27 hours.
    const double from = UnixFromWall(QDate(2024, 10, 26), 6 * 3600);
    StationOptions options;
    // A 30 s period gives 60 readings per half-hour interval and 120 per hour.
    options.periodMs = 30'000;
    options.intervalSeconds = 1800;
    DayRun run;
    runDay(path, from, 27 * 3600, options, run);

    const auto& intervals = run.sink.intervals;
    // 27 hours in 1800 s intervals gives 54 intervals.
    ASSERT_EQ(intervals.size(), 54u);
    bool sawMidnight = false;
    bool sawSeven = false;
    int oneOClock = 0;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        const IntervalSummary& s = intervals[i];
        const WallTime wall = LocalWallTime(s.start);
        SCOPED_TRACE(QString("%1 %2:%3")
                         .arg(wall.date.toString())
                         .arg(wall.hour)
                         .arg(wall.minute)
                         .toStdString());
        // Each interval starts on a local half hour with zero seconds, including across the change
        // of offset.
        EXPECT_EQ(wall.minute % 30, 0);
        EXPECT_EQ(wall.second, 0);
        EXPECT_EQ(s.seconds, 1800.0);
        if (i > 0) {
            EXPECT_EQ(s.start, intervals[i - 1].start + intervals[i - 1].seconds);
        }
        // Every reading in its own interval; the first tick finds the meter, so the first
        // reading comes a period after the start.
        const bool last = i + 1 == intervals.size();
        EXPECT_EQ(s.count, i == 0 ? 59 : 60);
        EXPECT_EQ(s.partial, last);
        sawMidnight |= wall.hour == 0 && wall.minute == 0;
        sawSeven |= wall.hour == 7 && wall.minute == 0 && wall.date == QDate(2024, 10, 27);
        oneOClock += wall.hour == 1 && wall.minute == 0 ? 1 : 0;
    }
    EXPECT_TRUE(sawMidnight);
    EXPECT_TRUE(sawSeven);
    EXPECT_EQ(oneOClock, 2); // 01:00 BST and 01:00 GMT
    EXPECT_TRUE(run.gaps.empty());

    // The report's day has 25 hours, each with its 120 readings.
    const auto report = ReadDayReport(path, QDate(2024, 10, 26));
    ASSERT_TRUE(report) << report.error().message.toStdString();
    ASSERT_EQ(report->hours.size(), 25u);
    QStringList labels;
    for (const ReportHour& hour : report->hours) {
        labels << QString::number(hour.wallHour);
        EXPECT_EQ(hour.count, 120) << hour.wallHour;
    }
    // The hour labelled 1 appears twice, once in BST and once in GMT.
    EXPECT_EQ(labels.join(' '), "7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 0 1 1 2 3 4 5 6");
    EXPECT_TRUE(report->lden);

    // The database holds what the sinks were given, in the columns other tools read.
    EXPECT_EQ(test::queryNumber(path, "SELECT count(*) FROM reading"),
              double(run.sink.readings.size()));
    EXPECT_EQ(test::queryNumber(path, "SELECT count(*) FROM interval_summary"), 54.0);
    // The range read back is the simulated meter's own range.
    EXPECT_EQ(
        test::queryRows(path, "SELECT weighting, response, range FROM reading LIMIT 1").front(),
        (QStringList{"A", "FAST", "30-90"}));
}

// Two 60 s runs, the second starting 600 s after the first; the gap must run from the first run's
// last reading to the second run's start.
TEST(StationDay, ARestartRecordsTheTimeTheStationWasStopped) {
    TimeZoneScope zone("UTC");
    QTemporaryDir folder(test::fastTempBase());
    const QString path = folder.filePath("station.sqlite");
    StationOptions options;
    options.periodMs = 1000;
    DayRun first;
    runDay(path, 1'700'000'000.0, 60, options, first);
    DayRun second;
    runDay(path, 1'700'000'600.0, 60, options, second);
    ASSERT_FALSE(first.sink.readings.empty());
    ASSERT_EQ(second.gaps.size(), 1u);
    EXPECT_EQ(second.gaps[0].start, first.sink.readings.back().time);
    EXPECT_EQ(second.gaps[0].end, 1'700'000'600.0);
    EXPECT_EQ(second.gaps[0].reason, "station stopped");
    // A run on a new database records no gap, so only the restart wrote one.
    EXPECT_EQ(test::queryRows(path, "SELECT reason FROM gap").size(), 1u);
}

// The meter is unplugged 30 s into a 180 s run with one-minute intervals and plugged back in at
// 100 s.
TEST(StationDay, ALostMeterIsAGapAndTheStationGoesOnWhenItComesBack) {
    TimeZoneScope zone("UTC");
    QTemporaryDir folder(test::fastTempBase());
    ZonedManualClock clock(1'700'000'000.0);
    SimulatedMeter meter(clock);
    RecordingSink sink;
    std::vector<StationGap> gaps;
    StationOptions options;
    options.periodMs = 1000;
    options.intervalSeconds = 60;
    options.durationSeconds = 180;
    Station station(meter, clock, options, {&sink},
                    [&](const StationGap& gap) { gaps.push_back(gap); });
    int phase = 0;
    station.run(std::nullopt, [&] {
        const double elapsed = clock.unixNow() - 1'700'000'000.0;
        if (phase == 0 && elapsed >= 30) {
            meter.setStepFaults(StepFaults{0, 0, meter.steps() + 1}); // unplugged
            phase = 1;
        } else if (phase == 1 && elapsed >= 100) {
            meter.setStepFaults(StepFaults{}); // back
            phase = 2;
        }
        return true;
    });
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].reason, "meter lost");
    // The meter was away from about 30 s to 100 s, which is more than a minute.
    EXPECT_GT(gaps[0].end - gaps[0].start, 60.0);
    // The connection is found, lost, then found again.
    EXPECT_EQ(sink.connections, (std::vector<bool>{true, false, true}));
    ASSERT_FALSE(sink.readings.empty());
    EXPECT_GT(sink.readings.back().time, gaps[0].end);
    for (const StationReading& r : sink.readings) {
        // No reading falls strictly inside the gap.
        EXPECT_TRUE(r.time <= gaps[0].start || r.time >= gaps[0].end);
    }
    // The minute the meter was lost in and the one it came back in are partial.
    int partial = 0;
    for (const IntervalSummary& s : sink.intervals) {
        partial += s.partial ? 1 : 0;
    }
    EXPECT_GE(partial, 2);
}

// Writes a level every minute of the day from 07:00; levels[period] by day, evening, night; a
// negative level: none in that period.
void writeDay(const QString& path, QDate day, double dayLevel, double eveningLevel,
              double nightLevel) {
    // A default clock is enough here, because every reading and the event carry their own times.
    ManualClock clock;
    auto database = StationDatabase::open(path, clock);
    ASSERT_TRUE(database);
    const double start = UnixFromWall(day, 7 * 3600);
    const double end = UnixFromWall(day.addDays(1), 7 * 3600);
    // One reading per minute from 07:00 to 07:00 the next day, which is 1440 minutes in local
    // time.
    for (double t = start; t < end; t += 60.0) {
        const int hour = LocalWallTime(t).hour;
        // Day is 07 to 19, evening 19 to 23 and night 23 to 07, all in local hours.
        const double level = hour >= 7 && hour < 19    ? dayLevel
                             : hour >= 19 && hour < 23 ? eveningLevel
                                                       : nightLevel;
        if (level >= 0.0) {
            (*database)->reading(StationReading{t, level, "A", "FAST", "30-80"});
        }
    }
    (*database)->event(NoiseEvent{start + 3600.5, start + 3610.5, 85.0, 80.0, 90.0});
    ASSERT_TRUE((*database)->commit());
}

TEST(StationReport, DayEveningAndNightLevels) {
    TimeZoneScope zone("Europe/Berlin");
    const struct {
        const char* what;
        double day, evening, night;
        const char* locale;
        const char* levels; // Lday, Levening, Lnight, Lden
        const char* firstHour;
    } cases[] = {
        {"60 dB throughout", 60, 60, 60, "C", "60.0 60.0 60.0 66.4", "07:00\t60.0\t60"},
        {"louder by day, quiet at night", 70, 60, 50, "C", "70.0 60.0 50.0 67.7",
         "07:00\t70.0\t60"},
        {"no evening readings", 60, -1, 60, "C", "60.0 - 60.0 -", "07:00\t60.0\t60"},
        {"a comma locale", 60, 60, 60, "de_DE", "60,0 60,0 60,0 66,4", "07:00\t60,0\t60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("station.sqlite");
        writeDay(path, QDate(2024, 6, 12), c.day, c.evening, c.night);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const auto report = ReadDayReport(path, QDate(2024, 6, 12));
        ASSERT_TRUE(report);
        const QString text = FormatDayReport(*report);
        QLocale::setDefault(QLocale::c());
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        // 24 hour lines, then Lday, Levening, Lnight and Lden, then the one event.
        ASSERT_EQ(lines.size(), 24 + 4 + 1) << text.toStdString();
        EXPECT_EQ(lines[0], QString("hour\t") + c.firstHour);
        EXPECT_EQ(lines[23].left(11), "hour\t06:00\t");
        QStringList levels;
        for (int i = 24; i < 28; ++i) {
            // Takes everything after the first tab, which is the level shown.
            levels << lines[i].section('\t', 1);
        }
        EXPECT_EQ(levels.join(' '), c.levels);
        EXPECT_EQ(lines[24].section('\t', 0, 0), "Lday");
        EXPECT_EQ(lines[27].section('\t', 0, 0), "Lden");
        // The event starts at 07:00 plus 3600.5 s, and its times are shown to whole seconds as
        // 08:00:00 and 08:00:10.
        EXPECT_TRUE(lines[28].startsWith("event\t08:00:00\t08:00:10\t")) << lines[28].toStdString();
    }
}

} // namespace
} // namespace kor57::station
