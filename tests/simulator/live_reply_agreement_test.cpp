// The simulated meter and the live decoder are written against the same protocol header; this
// checks that what the simulated meter means is what the decoder shows, mode by mode.
#include "simulator/simulated_meter.h"

#include "link/command_exchange.h"
#include "live/live_decoder.h"
#include "platform/date_time.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>

namespace kor57 {
namespace {

// The simulator options and keys pressed, then what the decoded panel must show.
struct ModeCase {
    const char* options;
    const char* keys;
    bool rec;
    bool aWeighting;
    bool fast;
    const char* rangeLow;
    const char* rangeHigh;
    quint8 maxMin; // display code, Off when MAX/MIN mode is off
    bool full;
};

TEST(LiveReplyAgreement, DecoderShowsWhatTheSimulatedMeterMeans) {
    // Derived from the rows: C switches to C weighting and F to slow. Repeated L steps the range
    // from 30–90 through 50–110 and 70–130 to 30–130. M steps through Max, Min and Both, and a
    // following N turns MAX/MIN off. R starts recording unless the memory is full, in which case
    // FULL shows instead.
    const ModeCase cases[] = {
        {"", "", false, true, true, "30", "90", MaxMinDisplay::Off, false},
        {"", "C", false, false, true, "30", "90", MaxMinDisplay::Off, false},
        {"", "F", false, true, false, "30", "90", MaxMinDisplay::Off, false},
        {"", "L", false, true, true, "50", "110", MaxMinDisplay::Off, false},
        {"", "LL", false, true, true, "70", "130", MaxMinDisplay::Off, false},
        {"", "LLL", false, true, true, "30", "130", MaxMinDisplay::Off, false},
        {"", "M", false, true, true, "30", "90", MaxMinDisplay::Max, false},
        {"", "MM", false, true, true, "30", "90", MaxMinDisplay::Min, false},
        {"", "MMM", false, true, true, "30", "90", MaxMinDisplay::Both, false},
        {"", "MMMN", false, true, true, "30", "90", MaxMinDisplay::Off, false},
        {"", "R", true, true, true, "30", "90", MaxMinDisplay::Off, false},
        {"", "CFLR", true, false, false, "50", "110", MaxMinDisplay::Off, false},
        {"memory-full", "R", false, true, true, "30", "90", MaxMinDisplay::Off, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " keys " << c.keys);
        // The clock starts three seconds before midnight on the last day of a year, so the
        // half-second polls cross both the day and the year.
        ManualClock clock{toDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 57)))};
        auto meter = createSimulatedMeter(QString::fromLatin1(c.options), clock);
        ASSERT_TRUE(meter);
        LinkState link;
        // Each letter is sent as the key code of its byte.
        for (const char* key = c.keys; *key != '\0'; ++key) {
            ASSERT_TRUE(SendKey(*meter, link.MainCommandPacket, static_cast<quint8>(*key)));
        }
        // The panel is carried from poll to poll because DecodeLiveReply takes the previous panel
        // and returns the updated one.
        PanelState panel;
        for (int poll = 0; poll < 8; ++poll) { // four seconds, over midnight and the new year
            SCOPED_TRACE(poll);
            clock.advanceMs(500);
            ASSERT_TRUE(
                PollMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer, link.PollSequence));
            ASSERT_TRUE(IsLiveReplyFramed(link.MainReplyBuffer));
            panel = DecodeLiveReply(std::span<const quint8, 32>(link.MainReplyBuffer.bytes), panel);

            EXPECT_EQ(panel.showREC, c.rec);
            EXPECT_EQ(panel.MeterRecording, c.rec);
            EXPECT_EQ(panel.showFULL, c.full);
            EXPECT_EQ(panel.showdBA, c.aWeighting);
            EXPECT_EQ(panel.showdBC, !c.aWeighting);
            EXPECT_EQ(panel.showFAST, c.fast);
            EXPECT_EQ(panel.showSLOW, !c.fast);
            EXPECT_EQ(panel.rangeLow, QLatin1String(c.rangeLow));
            EXPECT_EQ(panel.rangeHigh, QLatin1String(c.rangeHigh));
            EXPECT_EQ(panel.maxMinMode, c.maxMin != MaxMinDisplay::Off);

            // The level shown: the held extreme the meter shows, else what it measures now,
            // held within the range.
            const SimulatedMeterState& state = meter->state();
            // The range labels are in dB and the level is in tenths, so "30" becomes 300.
            const int low = QString::fromLatin1(c.rangeLow).toInt() * 10;
            const int high = QString::fromLatin1(c.rangeHigh).toInt() * 10;
            const int measured = meter->measuredTenths();
            // A measured level outside the range is shown at the nearest edge, with UNDER or OVER
            // lit. For example, 250 in the 30–90 range shows as 300 with UNDER. In Max or Min mode
            // the held extreme replaces it; in Both mode the clamped level stays.
            int expected = std::clamp(measured, low, high);
            if (c.maxMin == MaxMinDisplay::Max) {
                expected = state.heldMaxTenths;
            } else if (c.maxMin == MaxMinDisplay::Min) {
                expected = state.heldMinTenths;
            }
            EXPECT_EQ(panel.levelTenths, expected);
            EXPECT_EQ(panel.showUNDER, measured < low);
            EXPECT_EQ(panel.showOVER, measured > high);
            EXPECT_EQ(panel.showMAX, c.maxMin == MaxMinDisplay::Max);
            EXPECT_EQ(panel.showMIN, c.maxMin == MaxMinDisplay::Min);
            // The MAX/MIN timer runs only in Both mode.
            EXPECT_EQ(panel.maxMinTimer, c.maxMin == MaxMinDisplay::Both
                                             ? MaxMinTimerCommand::Start
                                             : MaxMinTimerCommand::Stop);

            // The clock digits read the meter's time.
            const QTime now = fromDateTime(clock.now()).time();
            // Two digits each for hour, minute and second; 00:00:01, for example, gives 0, 0, 0,
            // 0, 0, 1.
            const std::array<int, 6> clockDigits{now.hour() / 10,   now.hour() % 10,
                                                 now.minute() / 10, now.minute() % 10,
                                                 now.second() / 10, now.second() % 10};
            EXPECT_EQ(panel.clockDigits, clockDigits);
        }
    }
}

} // namespace
} // namespace kor57
