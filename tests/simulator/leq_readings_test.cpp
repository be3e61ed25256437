// The simulated meter read at the LEQ timer's pace, and its clock fault.
#include "link/command_exchange.h"
#include "simulator/simulated_meter.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace kor57 {
namespace {

// A simulated meter opened for LEQ readings on a manual clock, together with the link buffers each
// reading uses.
struct LeqReadings {
    explicit LeqReadings(const QString& options = {})
        : meter(createSimulatedMeter(options, clock)) {
        OpenForLeq(*meter);
    }
    // One LEQ reading, then 40 ms pass.
    bool read() {
        // A reading counts as good only when the exchange returns status 0.
        const bool ok =
            LeqReadingExchange(*meter, link.MainCommandPacket, link.MainReplyBuffer) == 0;
        // The 40 ms step after each reading sets the pace at 25 readings a second.
        clock.advanceMs(40);
        return ok;
    }
    quint8 byte(int index) const { return link.MainReplyBuffer[index]; }

    ManualClock clock{45000.5};
    std::unique_ptr<SimulatedMeter> meter;
    LinkState link;
};

TEST(SimulatedMeterLeq, AnswersEveryFortyMillisecondsWithTheClockAdvancing) {
    LeqReadings r;
    std::map<quint8, int> readingsPerSecond;
    std::set<int> levels;
    // 250 readings 40 ms apart span ten seconds, so the seconds byte takes 10 or 11 values,
    // depending on where in a second the clock starts.
    for (int i = 0; i < 250; ++i) { // ten seconds
        ASSERT_TRUE(r.read()) << "reading " << i;
        ++readingsPerSecond[r.byte(LiveReply::Second)];
        levels.insert(readBigEndian16(r.link.MainReplyBuffer.view(), LiveReply::Level));
        ASSERT_TRUE(fromBcd(r.byte(LiveReply::Minute)).has_value());
    }
    EXPECT_GE(readingsPerSecond.size(), 10u);
    EXPECT_LE(readingsPerSecond.size(), 11u);
    for (const auto& [second, count] : readingsPerSecond) {
        EXPECT_LE(count, 26) << "second " << int(second);
    }
    // The first and last seconds may be partial and every second between them must hold 25
    // readings. With 11 seconds, for example, the two ends plus 9 × 25 must make 250.
    EXPECT_EQ(readingsPerSecond.begin()->second + readingsPerSecond.rbegin()->second +
                  25 * int(readingsPerSecond.size() - 2),
              250);
    EXPECT_GT(levels.size(), 5u); // the room's sound, not a constant
}

TEST(SimulatedMeterLeq, BadClockSpoilsTheMinutesOfEveryKthReading) {
    // With bad-clock=3, readings 3, 6, 9 and 12 carry minutes that aren't valid BCD, while the
    // seconds stay valid in every reading.
    LeqReadings r("bad-clock=3");
    for (int i = 1; i <= 12; ++i) {
        ASSERT_TRUE(r.read());
        EXPECT_EQ(fromBcd(r.byte(LiveReply::Minute)).has_value(), i % 3 != 0) << "reading " << i;
        EXPECT_TRUE(fromBcd(r.byte(LiveReply::Second)).has_value());
    }
}

TEST(SimulatedMeterLeq, ReadFaultsReachTheLeqReadings) {
    // fail-every=1 makes every read fail, so no LEQ reading succeeds.
    LeqReadings r("fail-every=1");
    for (int i = 0; i < 51; ++i) {
        EXPECT_FALSE(r.read());
    }
}

TEST(SimulatedMeterLeq, BadClockOptionIsCheckedAndListed) {
    EXPECT_EQ(parseSimulatorOptions("bad-clock=7")->badClockEvery, 7);
    // Absent, the option reads 0. Zero, an empty value, a missing value and a non-number are
    // refused, each with a message naming the option.
    EXPECT_EQ(parseSimulatorOptions("")->badClockEvery, 0);
    for (const char* text : {"bad-clock=0", "bad-clock=", "bad-clock", "bad-clock=x"}) {
        const Result<SimulatorOptions> parsed = parseSimulatorOptions(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_TRUE(parsed.error().message.contains("bad-clock")) << text;
    }
    EXPECT_TRUE(simulatorOptionsHelp().contains("bad-clock=K"));
}

} // namespace
} // namespace kor57
