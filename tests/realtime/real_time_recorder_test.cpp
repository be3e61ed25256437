/*
 * RealTimeRecorder is driven by a ManualClock that starts at day number 45000.5 and by polls that
 * each advance the clock and then pass in a raw reading in tenths (650 is a level of 65.0). A
 * ChartModel, set up as the graph window does it, receives the slots. The tests read back its X
 * times and Y levels along with the result structs the recorder returns. Most tests call Start,
 * poll and then Stop, checking which polls take a slot, how the schedule copes with jitter and
 * gaps, and what Stop, Clear and closing the window leave behind. Free functions for the rate list
 * and the set-up dialog texts are tested at the end.
 */
#include "realtime/real_time_recorder.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <random>

namespace kor57 {
namespace {

// Times are day numbers, so dividing a time difference by kSecond turns it into seconds.
constexpr double kSecond = 1.0 / SecondsPerDay;

// The chart set-up the graph window does for the recorder (the data part of ResetChart).
void resetChart(ChartModel& chart, const ChartSetup& setup) {
    chart.setSubsets(setup.subsets);
    chart.setPoints(setup.points);
    chart.setXDataII(-1, -1, 0.0);
    chart.setYData(-1, -1, 9999.0f);
    // The X-axis range from the set-up is copied as well, since several tests measure manualMinX
    // and manualMaxX.
    chart.manualMinX = setup.minX;
    chart.manualMaxX = setup.maxX;
}

class RecorderTest : public ::testing::Test {
protected:
    // The recorder is built after the clock it reads because the members are declared in that
    // order. The constructor body sizes the chart from the recorder's new-window set-up and then
    // hands the chart over.
    RecorderTest() : recorder(clock, 0.5f) {
        resetChart(chart, recorder.NewWindowChartSetup());
        recorder.RealTimeWindowCreated(chart);
    }
    // One poll: the clock moves on, then the reading arrives.
    RealTimeSampleResult poll(int advanceMs, int reading) {
        // The clock moves before the reading is passed in, so a slot written by this poll holds
        // the advanced time.
        clock.advanceMs(advanceMs);
        return recorder.AppendRealTimeSample(reading);
    }
    ManualClock clock{45000.5};
    ChartModel chart;
    RealTimeRecorder recorder;
};

TEST_F(RecorderTest, ANewWindowShowsTheRateAndStartsTheIntervalAtItsCreation) {
    const ChartSetup setup = recorder.NewWindowChartSetup();
    // A new window gets 500 points in one subset, a level range of 30 to 130, and 255 s of X axis
    // starting at the window's creation.
    EXPECT_EQ(setup.points, 500);
    EXPECT_EQ(setup.subsets, 1);
    EXPECT_FLOAT_EQ(setup.maxY, 130.0f);
    EXPECT_FLOAT_EQ(setup.minY, 30.0f);
    EXPECT_DOUBLE_EQ(setup.minX, 45000.5);
    EXPECT_NEAR((setup.maxX - setup.minX) / kSecond, 255.0, 1e-6);
    EXPECT_EQ(recorder.rateListShown(), 0);
    EXPECT_DOUBLE_EQ(recorder.LastSampleTime(), 45000.5);
    EXPECT_FALSE(recorder.hasRecording());
}

// A scripted run of polls at 0.5 s: which readings become slots, with which level.
TEST_F(RecorderTest, KeepsDueReadingsInsideTheAcceptedRangeAndRepeatsTheLastGoodLevel) {
    const auto start = recorder.Start(0.5f, 20);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->startTimeText, "3/15/2023 12:00:00 PM");
    struct Poll {
        int advanceMs;
        int reading;
        bool written;
        float level;
    };
    // Raw readings from 200 to 1400 (levels 20.0 to 140.0) are accepted; 199, 1401 and 0 fall
    // outside. The dropped first reading at 500 ms moves the next due time to 500 ms after it, so
    // the poll 200 ms later is skipped and the one 300 ms after that is taken.
    const Poll polls[] = {
        {500, 199, false, 0},     // below the range before any good level: dropped
        {200, 650, false, 0},     // the dropped reading restarted the interval: not due
        {300, 650, true, 65.0f},  //
        {495, 700, true, 70.0f},  // a few milliseconds early: still this slot's poll
        {500, 1500, true, 70.0f}, // above the range: the last good level again
        {500, 200, true, 20.0f},  // both ends of the range are accepted
        {500, 1400, true, 140.0f}, {500, 0, true, 140.0f}, {500, 1401, true, 140.0f},
    };
    std::vector<float> written;
    for (const Poll& p : polls) {
        const RealTimeSampleResult r = poll(p.advanceMs, p.reading);
        EXPECT_EQ(r.slotWritten, p.written) << p.reading;
        if (p.written) {
            written.push_back(p.level);
            EXPECT_EQ(r.dataNoText, QString::number(written.size()));
        }
    }
    ASSERT_EQ(recorder.RealTimeSampleCount(), int(written.size()));
    for (int i = 0; i < int(written.size()); ++i) {
        EXPECT_FLOAT_EQ(chart.yData(0, i), written[size_t(i)]) << i;
        EXPECT_GT(chart.xDataII(0, i), 45000.5) << i;
    }
    // The slot after the last one written still holds the 0.0 that resetChart put there.
    EXPECT_EQ(chart.xDataII(0, int(written.size())), 0.0);
    EXPECT_FLOAT_EQ(recorder.LastGoodLevel(), 140.0f);
    // Recording slots leaves the recording marked unsaved.
    EXPECT_TRUE(recorder.RealTimeUnsaved());
}

// Slots keep to their schedule of one per interval. A poll up to a quarter of the poll period
// before a slot's time takes it; a poll more than half an interval late starts the schedule
// again from itself.
TEST_F(RecorderTest, APollTakesTheSlotUpToAQuarterPollEarly) {
    recorder.Start(0.5f, 100);
    struct Poll {
        int advanceMs;
        bool written;
    };
    // Counted from Start, the polls arrive at 374, 375, 1000, 1503, 1997, 2697 and 2997 ms. With
    // slots due at 500, 1000, 1500 ms and so on, the notes on the first seven polls follow from
    // these times.
    const Poll polls[] = {
        {374, false}, // 126 ms before the first slot's time
        {1, true},    // 125 ms before it
        {625, true},  // on time
        {503, true},  // 3 ms late
        {494, true},  // 3 ms early
        {700, true},  // 197 ms late: the slot keeps its place on the schedule
        {300, true},  // so the next tick on time takes the next slot
        {200, false}, // far too early
        {1100, true}, // 297 ms late: the schedule starts again from here
        {300, false}, // 200 ms early for the new schedule
        {200, true},  //
    };
    int slots = 0;
    for (const Poll& p : polls) {
        // &p - polls is the index of the current poll within the array.
        SCOPED_TRACE(testing::Message() << "poll " << &p - polls);
        const RealTimeSampleResult r = poll(p.advanceMs, 650);
        ASSERT_EQ(r.slotWritten, p.written);
        if (r.slotWritten) {
            // A slot holds the time its reading arrived, not the time it was due.
            EXPECT_DOUBLE_EQ(chart.xDataII(0, slots++), clock.now());
            EXPECT_DOUBLE_EQ(recorder.LastSampleTime(), clock.now());
        }
    }
}

// A recording polled by a main timer whose ticks arrive 498 to 503 ms apart.
struct JitteryRun {
    int polls = 0;
    std::vector<int> slotPolls; // the polls (counted from 1) that took a slot
    double seconds = 0.0;
};

JitteryRun recordWithJitter(RealTimeRecorder& recorder, ManualClock& clock, float rate,
                            double seconds) {
    // Stop and then Start give each run a fresh recording on the same recorder. A count of 99999
    // means a run of up to ten minutes never fills its slots.
    recorder.Stop();
    recorder.Start(rate, 99999);
    const DateTime start = clock.now();
    // Seed 57 makes the tick lengths the same on every run; ticks() % 6 gives 0 to 5, so each tick
    // lasts 498 to 503 ms.
    std::minstd_rand ticks(57);
    JitteryRun run;
    // The loop ends once at least the requested time has passed, so run.seconds can exceed it by
    // up to one tick.
    while (clock.now() - start < seconds * kSecond) {
        clock.advanceMs(498 + static_cast<qint64>(ticks() % 6));
        ++run.polls;
        if (recorder.AppendRealTimeSample(650).slotWritten) {
            run.slotPolls.push_back(run.polls);
        }
    }
    run.seconds = (clock.now() - start) / kSecond;
    return run;
}

TEST_F(RecorderTest, TimerJitterNeitherDropsNorDoublesSlots) {
    for (const float rate : {0.5f, 1.0f, 2.0f, 5.0f}) {
        SCOPED_TRACE(rate);
        // Polls per slot at a nominal 500 ms tick: 0.5 gives 1, 1.0 gives 2, 2.0 gives 4 and 5.0
        // gives 10.
        const int pollsPerSlot = static_cast<int>(rate / 0.5f);
        const JitteryRun run = recordWithJitter(recorder, clock, rate, 120.0);
        ASSERT_FALSE(run.slotPolls.empty());
        // Run does not restart the interval: the first slot may come sooner.
        EXPECT_LE(run.slotPolls.front(), pollsPerSlot);
        for (size_t i = 1; i < run.slotPolls.size(); ++i) {
            // Consecutive slots must be exactly that many polls apart; one poll more or fewer
            // would mean jitter dropped or doubled a slot.
            ASSERT_EQ(run.slotPolls[i] - run.slotPolls[i - 1], pollsPerSlot) << i;
        }
    }
}

// Ten minutes of a timer that runs a little slow on average (500.5 ms): at 0.5 s still every
// poll gives a slot; at longer intervals the slots keep up with the time that passed.
TEST_F(RecorderTest, OverALongRecordingTheSlotsKeepUpWithTheTime) {
    // Ticks of 498 to 503 ms average 500.5 ms, yet at 0.5 s every poll must still take a slot, so
    // the slow drift never skips one.
    const JitteryRun everyPoll = recordWithJitter(recorder, clock, 0.5f, 600.0);
    EXPECT_EQ(int(everyPoll.slotPolls.size()), everyPoll.polls);
    for (const float rate : {1.0f, 2.0f, 5.0f, 10.0f, 30.0f}) {
        SCOPED_TRACE(rate);
        const JitteryRun run = recordWithJitter(recorder, clock, rate, 600.0);
        // The slot count must stay within one of the elapsed seconds divided by the interval; at
        // 10.0 over 600 s that is about 60 slots.
        EXPECT_NEAR(double(run.slotPolls.size()), run.seconds / rate, 1.0);
        EXPECT_EQ(recorder.RealTimeSampleCount(), int(run.slotPolls.size()));
    }
}

// A gap in the readings (polling paused, the control panel closed) is not made up with a burst
// of slots: the slots go on one interval apart from the first reading after it.
TEST_F(RecorderTest, AGapInTheReadingsIsNotMadeUp) {
    recorder.Start(1.0f, 100);
    // At 1.0 s the poll at 500 ms is not yet due and the one at 1000 ms is.
    EXPECT_FALSE(poll(500, 650).slotWritten);
    EXPECT_TRUE(poll(500, 650).slotWritten);
    const bool afterGap[] = {true, false, true, false, true};
    // After 10.3 s without polls, the first reading takes a slot and then every second 500 ms poll
    // does. That makes 1 + 3 slots in all, not one for each second of the gap.
    clock.advanceMs(10'300);
    for (const bool written : afterGap) {
        EXPECT_EQ(poll(500, 650).slotWritten, written);
    }
    EXPECT_EQ(recorder.RealTimeSampleCount(), 4);
}

TEST_F(RecorderTest, MaximumAndMinimumKeepTheTimeOfTheirFirstOccurrence) {
    recorder.Start(1.0f, 50);
    // The first reading sets both the maximum and the minimum to 65.0 at its own time.
    const RealTimeSampleResult first = poll(1000, 650);
    EXPECT_TRUE(first.maximumChanged);
    EXPECT_TRUE(first.minimumChanged);
    EXPECT_EQ(first.maxText, "65.0");
    EXPECT_EQ(first.maxTimeText, "3/15/2023 12:00:01 PM");
    const DateTime firstTime = clock.now();
    const RealTimeSampleResult higher = poll(1000, 702);
    EXPECT_TRUE(higher.maximumChanged);
    EXPECT_FALSE(higher.minimumChanged);
    EXPECT_EQ(higher.maxText, "70.2");
    const DateTime maxTime = clock.now();
    // An equal reading leaves the maximum and its time alone and returns no max text.
    const RealTimeSampleResult same = poll(1000, 702);
    EXPECT_FALSE(same.maximumChanged);
    EXPECT_TRUE(same.maxText.isEmpty());
    // 650 equals the minimum again; the minimum keeps the first reading's time.
    poll(1000, 650);

    EXPECT_FLOAT_EQ(recorder.RecordingMaximum().level, 70.2f);
    EXPECT_DOUBLE_EQ(recorder.RecordingMaximum().time, maxTime);
    EXPECT_FLOAT_EQ(recorder.RecordingMinimum().level, 65.0f);
    EXPECT_DOUBLE_EQ(recorder.RecordingMinimum().time, firstTime);
}

TEST_F(RecorderTest, RedrawsEverySecondSlotAtHalfASecondAndEverySlotOtherwise) {
    recorder.Start(0.5f, 10);
    std::vector<bool> redraws;
    for (int i = 0; i < 4; ++i) {
        // At 0.5 s the second and fourth slots redraw, that is every second slot.
        redraws.push_back(poll(500, 650).redraw);
    }
    EXPECT_EQ(redraws, (std::vector<bool>{false, true, false, true}));

    recorder.Stop();
    recorder.Start(1.0f, 10);
    EXPECT_EQ(recorder.rateListShown(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(poll(1000, 650).redraw) << i;
    }
}

TEST_F(RecorderTest, AnIntervalBelowTheListTakesEveryPoll) {
    // 0.2 s lies below 0.5, the list's first entry, so the list shows position 0 and every 500 ms
    // poll is due.
    recorder.Start(0.2f, 10);
    EXPECT_EQ(recorder.rateListShown(), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(poll(500, 650).slotWritten) << i;
    }
}

TEST_F(RecorderTest, TheTimeAxisGrowsInThirtySecondSteps) {
    recorder.Start(10.0f, 100);
    // At rate 10.0 with 100 slots, the axis first spans 100 s.
    EXPECT_NEAR((chart.manualMaxX - chart.manualMinX) / kSecond, 100.0, 1e-6);
    poll(100'000, 650); // exactly at the end: no growth
    EXPECT_NEAR((chart.manualMaxX - chart.manualMinX) / kSecond, 100.0, 1e-6);
    // A reading 110 s after Start widens the span to 140 s, which is 30 s beyond that reading.
    poll(10'000, 650);
    EXPECT_NEAR((chart.manualMaxX - chart.manualMinX) / kSecond, 140.0, 1e-6);
}

TEST_F(RecorderTest, StopsWhenTheSlotsAreFullAndStopShowsMeanAndThirds) {
    // The three slots hold levels 60.0, 70.0 and 80.0. The third fills the slots, and their mean
    // is 70.0.
    recorder.Start(0.5f, 3);
    EXPECT_FALSE(poll(500, 600).slotsFull);
    EXPECT_FALSE(poll(500, 700).slotsFull);
    EXPECT_TRUE(poll(500, 800).slotsFull);
    const RealTimeStopResult stop = recorder.Stop();
    EXPECT_FALSE(recorder.RealTimeRunning());
    EXPECT_TRUE(stop.windowPresent);
    EXPECT_EQ(chart.points(), 3);
    EXPECT_NEAR(stop.average, 70.0, 1e-5);
    EXPECT_EQ(stop.averageText, "70.0");
    // With 3 points the slider runs from 0 to 2, and the thumbs 1 and 2 equal 3/3 and 2*3/3.
    EXPECT_EQ(stop.sliderMaximum, 2);
    EXPECT_EQ(stop.firstThumb, 1);
    EXPECT_EQ(stop.secondThumb, 2);
    // Stop makes the X axis end at the time of stopping.
    EXPECT_DOUBLE_EQ(chart.manualMaxX, clock.now());
    EXPECT_FALSE(poll(500, 650).slotWritten);
}

TEST_F(RecorderTest, StopTrimsTheChartToTheRecordedSlots) {
    struct Case {
        int slots;
        int maximum, first, second;
        const char* average;
    };
    // Each slot is 1.0 higher than the last, starting at 61.0. Seven slots average 64.0, with a
    // slider maximum of 6 and thumbs 7/3 = 2 and 14/3 = 4 in integer arithmetic. With no slots the
    // maximum is -1.
    const Case cases[] = {{0, -1, 0, 0, "0.0"}, {1, 0, 0, 0, "61.0"}, {7, 6, 2, 4, "64.0"}};
    for (const Case& c : cases) {
        recorder.Start(0.5f, 100);
        for (int i = 0; i < c.slots; ++i) {
            poll(500, 610 + 10 * i);
        }
        const RealTimeStopResult stop = recorder.Stop();
        EXPECT_EQ(chart.points(), c.slots);
        EXPECT_EQ(stop.averageText, c.average) << c.slots;
        EXPECT_EQ(stop.sliderMaximum, c.maximum) << c.slots;
        EXPECT_EQ(stop.firstThumb, c.first) << c.slots;
        EXPECT_EQ(stop.secondThumb, c.second) << c.slots;
    }
}

TEST_F(RecorderTest, ZeroSamplesStopsAfterTheFirstSlot) {
    // A count field of zero still starts the recording, and the first slot already reports the
    // slots full.
    const RealTimeDialogStart start = recorder.StartFromDialog("0.5", "    0");
    ASSERT_TRUE(start.started);
    EXPECT_TRUE(poll(500, 650).slotsFull);
    const RealTimeStopResult stop = recorder.Stop();
    EXPECT_EQ(stop.sampleCount, 1);
    EXPECT_EQ(stop.averageText, "0.0");
    // Stop reports one sample but leaves the chart with no points and an average text of 0.0.
    EXPECT_EQ(chart.points(), 0);
}

TEST_F(RecorderTest, RunFromTheDialogRefusesInvalidInputAndKeepsTheRecording) {
    recorder.Start(0.5f, 10);
    poll(500, 650);
    // Both refusals leave the running recording as it was: still running, with one slot, at rate
    // 0.5.
    const RealTimeDialogStart noCount = recorder.StartFromDialog("1.0", "     ");
    EXPECT_FALSE(noCount.started);
    EXPECT_EQ(noCount.error, "      is not valid.\n");
    const RealTimeDialogStart noRate = recorder.StartFromDialog("fast", " 2000");
    EXPECT_FALSE(noRate.started);
    EXPECT_EQ(noRate.error, "'fast' is not a valid floating point value");
    EXPECT_TRUE(recorder.RealTimeRunning());
    EXPECT_EQ(recorder.RealTimeSampleCount(), 1);
    EXPECT_FLOAT_EQ(recorder.RealTimeRate(), 0.5f);

    // A valid start while recording replaces the recording: rate 2.0 at list position 2, no slots,
    // and a chart of 2000 empty points. Maximum, minimum and last good level go back to -9999,
    // 9999 and 0.
    const RealTimeDialogStart ok = recorder.StartFromDialog("2.0", " 2000");
    ASSERT_TRUE(ok.started);
    EXPECT_EQ(ok.start.rateListPosition, 2);
    EXPECT_EQ(recorder.RealTimeSampleCount(), 0);
    EXPECT_EQ(chart.points(), 2000);
    EXPECT_EQ(chart.xDataII(0, 0), 0.0);
    EXPECT_FALSE(chart.isDrawn(0, 0));
    EXPECT_FLOAT_EQ(recorder.RecordingMaximum().level, -9999.0f);
    EXPECT_FLOAT_EQ(recorder.RecordingMinimum().level, 9999.0f);
    EXPECT_FLOAT_EQ(recorder.LastGoodLevel(), 0.0f);
}

TEST_F(RecorderTest, TheRateCannotChangeWhileRecording) {
    recorder.Start(2.0f, 10);
    // While recording, the change is refused with a message, and the list is to be set back to
    // position 2, the running rate.
    const RateChangeResult locked = recorder.SamplingRateChange(4);
    EXPECT_EQ(locked.reselectPosition, 2);
    EXPECT_EQ(locked.message, "Can not change Sampling Rate while Real-Time is running.");
    EXPECT_FLOAT_EQ(recorder.RealTimeRate(), 2.0f);
    EXPECT_EQ(recorder.rateListShown(), 2);

    recorder.Stop();
    // Once stopped, position 4 sets the rate to 10.0 and returns no position to restore.
    const RateChangeResult idle = recorder.SamplingRateChange(4);
    EXPECT_FALSE(idle.reselectPosition.has_value());
    EXPECT_TRUE(idle.message.isEmpty());
    EXPECT_FLOAT_EQ(recorder.RealTimeRate(), 10.0f);
    EXPECT_EQ(recorder.rateListShown(), 4);
}

TEST_F(RecorderTest, ClosingTheWindowEndsTheRecording) {
    recorder.Start(0.5f, 10);
    poll(500, 650);
    // Closing the window drops the recording. Afterwards polls write nothing, Start returns no
    // value and Stop reports no window.
    recorder.RealTimeWindowClosed();
    EXPECT_FALSE(recorder.RealTimeRunning());
    EXPECT_EQ(recorder.RealTimeSampleCount(), 0);
    EXPECT_FALSE(recorder.AppendRealTimeSample(650).slotWritten);
    EXPECT_FALSE(recorder.Start(0.5f, 10).has_value());
    EXPECT_FALSE(recorder.Stop().windowPresent);
}

TEST_F(RecorderTest, ClearEmptiesTheChartButKeepsTheUnsavedMark) {
    recorder.Start(0.5f, 10);
    poll(500, 650);
    EXPECT_FALSE(recorder.Clear(resetChart)); // not while recording
    recorder.Stop();
    // After Stop, Clear resets the chart through resetChart, here to 200 empty points with the X
    // axis ending 30 s after now.
    ASSERT_TRUE(recorder.Clear(resetChart));
    EXPECT_EQ(chart.points(), 200);
    EXPECT_EQ(recorder.RealTimeSampleCount(), 0);
    EXPECT_FALSE(chart.isDrawn(0, 0));
    EXPECT_NEAR((chart.manualMaxX - clock.now()) / kSecond, 30.0, 1e-6);
    // The unsaved mark survives Clear, even though hasRecording turns false.
    EXPECT_TRUE(recorder.RealTimeUnsaved());
    EXPECT_FALSE(recorder.hasRecording());
}

TEST(RateListPositionTest, PicksTheNearestListEntry) {
    // The cases bracket each switch: a rate moves to the next position at 0.55, 1.5, 2.5, 5.5,
    // 10.5 and 20.5, and from 30.5 up there is no position.
    const std::pair<double, std::optional<int>> cases[] = {
        {0.0, 0},
        {0.2, 0},
        {0.549, 0},
        {0.55, 1},
        {1.49, 1},
        {1.5, 2},
        {2.5, 3},
        {5.49, 3},
        {5.5, 4},
        {10.5, 5},
        {20.49, 5},
        {20.5, 6},
        {30.49, 6},
        {30.5, std::nullopt},
        {1000.0, std::nullopt},
    };
    for (const auto& [rate, position] : cases) {
        EXPECT_EQ(RateListPosition(rate), position) << rate;
    }
}

TEST(SetupTextsTest, PeriodTextsOfBothFormulas) {
    // Each expected period is 2000 samples at the given rate, written without zero padding: 0.5
    // gives 1000 s, 0.2 gives 400 s and 30 gives 60000 s.
    EXPECT_EQ(FirstRecordingPeriodText(0.5), "0:16:40");
    EXPECT_EQ(FirstRecordingPeriodText(0.2f), "0:6:40");
    EXPECT_EQ(FirstRecordingPeriodText(30.0), "16:40:0");
    struct Case {
        const char* rate;
        const char* count;
        const char* period;
    };
    // Here minutes and seconds are padded: 30 × 99999 = 2999970 s is 833:19:30, and 0.25 × 3 =
    // 0.75 s shows as 0:00:01. An empty or unreadable count gives 0:00:00, and spaces around the
    // rate are accepted.
    const Case cases[] = {
        {"0.5", " 2000", "0:16:40"}, {"30", "100", "0:50:00"},  {"30.0", "99999", "833:19:30"},
        {"0.5", "", "0:00:00"},      {"0.5", "1 2", "0:00:00"}, {"0.25", "3", "0:00:01"},
        {" 1.0 ", "61", "0:01:01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingPeriodText(c.rate, c.count), QString::fromLatin1(c.period))
            << c.rate << " x " << c.count;
    }
    // An unreadable rate gives no text at all, unlike an unreadable count; in the locale these
    // tests run in, "0,5" and "1,000.0" are refused.
    EXPECT_FALSE(RecordingPeriodText("0,5", "2000").has_value());
    EXPECT_FALSE(RecordingPeriodText("", "2000").has_value());
    EXPECT_FALSE(RecordingPeriodText("1,000.0", "2000").has_value());
}

TEST(SetupTextsTest, RateItemsAndDialogRatesFollowTheDecimalSeparator) {
    EXPECT_EQ(RateListItemText(0), "0.5");
    EXPECT_EQ(RateListItemText(6), "30.0");
    // LocaleScope sets the German locale for the rest of this test, so the comma becomes the
    // decimal separator for both the list texts and the dialog's rate.
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(RateListItemText(0), "0,5");
    EXPECT_EQ(RateListItemText(3), "5,0");
    EXPECT_EQ(RecordingPeriodText("0,5", " 2000"), "0:16:40");
    EXPECT_FALSE(RecordingPeriodText("0.5", " 2000").has_value());
}

TEST(SetupTextsTest, InvalidCountMessageQuotesTheFieldAsItStood) {
    // The message is the field exactly as typed, spaces included, followed by " is not valid." and
    // a newline.
    EXPECT_EQ(InvalidSampleCountMessage("     "), "      is not valid.\n");
    EXPECT_EQ(InvalidSampleCountMessage("1 2  "), "1 2   is not valid.\n");
    // Leading spaces are accepted; a space between the digits or an empty field gives no count.
    EXPECT_EQ(ReadSampleCount(" 2000"), 2000);
    EXPECT_EQ(ReadSampleCount("99999"), 99999);
    EXPECT_FALSE(ReadSampleCount("1 2  ").has_value());
    EXPECT_FALSE(ReadSampleCount("").has_value());
}

} // namespace
} // namespace kor57
