/*
 * Drives a simulated meter through the same probe, poll and key exchanges the link code uses, on a
 * manual clock that each poll moves by half a second. The tests check the live reply bytes, how
 * the simulated room level moves, the meter state the keys leave, and the faults that option text
 * selects. The fixture builds its meter from an option string with createSimulatedMeter, and tests
 * that vary the options rebuild it for each case. Levels in the reply are two bytes, high byte
 * first, in tenths of a decibel.
 */
#include "simulator/simulated_meter.h"

#include "link/command_exchange.h"
#include "platform/date_time.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Joins two reply bytes high byte first: bytes 0x01 and 0xF4 give 500, that is 50.0 dB.
int levelAt(const ReplyBuffer& reply, int offset) {
    return reply[offset] * 256 + reply[offset + 1];
}

class SimulatedMeterTest : public ::testing::Test {
protected:
    // The default argument lets gtest build the fixture with no arguments. clock is declared
    // before meter, so it is ready when createMeter hands it on.
    explicit SimulatedMeterTest(const QString& options = {}) : meter(createMeter(options)) {}

    std::unique_ptr<SimulatedMeter> createMeter(const QString& options) {
        QString error;
        // A null result carries its reason in error, which the expectation prints on failure.
        auto created = createSimulatedMeter(options, clock, &error);
        EXPECT_TRUE(created) << error.toStdString();
        return created;
    }

    // One live poll half a second after the last one, as the main timer does.
    bool poll() {
        // Half a second per poll, so 600 polls cover five minutes and 240 cover two.
        clock.advanceMs(500);
        return PollMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer, link.PollSequence);
    }
    const ReplyBuffer& reply() const { return link.MainReplyBuffer; }
    void press(quint8 key) { ASSERT_TRUE(SendKey(*meter, link.MainCommandPacket, key)); }

    ManualClock clock{toDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 45, 27)))};
    LinkState link;
    std::unique_ptr<SimulatedMeter> meter;
};

TEST_F(SimulatedMeterTest, ProbeAnswersWithTheModelCode) {
    ASSERT_TRUE(ProbeMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer));
    EXPECT_TRUE(HasMeterModelCode(reply()));
    EXPECT_FALSE(meter->isOpen()); // the probe closes the device
}

TEST_F(SimulatedMeterTest, LiveReplyIsWellFormed) {
    // Moving the clock back by 499 ms means poll()'s 500 ms step lands 1 ms past 13:45:27, so the
    // seconds byte still reads 27.
    clock.advanceMs(-500 + 1); // the first poll lands at 13:45:27.501
    ASSERT_TRUE(poll());
    const ReplyBuffer& r = reply();
    EXPECT_TRUE(IsLiveReplyFramed(r));
    // Byte 30 echoes the poll sequence number sent with the command.
    EXPECT_EQ(r[30], link.PollSequence);
    EXPECT_EQ(r[1], LiveStatus::AWeighting | LiveStatus::Fast); // A, FAST, level in range
    EXPECT_EQ(r[2], 0x00);
    EXPECT_EQ(r[3], MeterRange::Low);
    EXPECT_EQ(r[4], MaxMinDisplay::Off);
    const int level = levelAt(r, 5);
    EXPECT_GE(level, 350); // a quiet room, within 30-90 dB
    EXPECT_LE(level, 650);
    // Bytes 15 to 17 hold seconds, minutes and hours, and bytes 19 to 21 hold month, day and year,
    // all in binary-coded decimal: 13:45:27 on 5 March 2024 gives 0x27, 0x45, 0x13, 0x03, 0x05,
    // 0x24.
    EXPECT_EQ(r[15], 0x27);
    EXPECT_EQ(r[16], 0x45);
    EXPECT_EQ(r[17], 0x13);
    EXPECT_EQ(r[19], 0x03);
    EXPECT_EQ(r[20], 0x05);
    EXPECT_EQ(r[21], 0x24);
}

TEST_F(SimulatedMeterTest, EchoFollowsTheSequenceThroughTheWrap) {
    link.PollSequence = 253;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(poll());
        EXPECT_EQ(reply()[30], link.PollSequence);
    }
    // Four polls from 253 end at 1, as 257 wraps to 1 in eight bits.
    EXPECT_EQ(link.PollSequence, 1);
}

TEST_F(SimulatedMeterTest, LevelsMoveLikeARoomNotLikeNoise) {
    std::vector<int> levels;
    for (int i = 0; i < 600; ++i) { // five minutes of polls
        ASSERT_TRUE(poll());
        levels.push_back(levelAt(reply(), 5));
    }
    int smallSteps = 0;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        // A step of at most 20 tenths is 2 dB. More than 450 of the 599 steps must be that small.
        smallSteps += std::abs(levels[i] - levels[i - 1]) <= 20 ? 1 : 0;
    }
    EXPECT_GT(smallSteps, 450); // mostly within 2 dB from one poll to the next
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    // The floor of 300 is 30.0 dB, and a spread of more than 50 tenths shows the level drifts.
    EXPECT_GE(*low, 300);
    EXPECT_GT(*high - *low, 50); // but it does move
}

// One key sequence and the live state it must leave: the status, range and max/min display bytes.
struct KeyCase {
    const char* keys;
    quint8 status; // byte 1 without the under and over bits
    quint8 range;
    quint8 display;
};

TEST_F(SimulatedMeterTest, KeysChangeTheMeterState) {
    constexpr quint8 A = LiveStatus::AWeighting;
    constexpr quint8 F = LiveStatus::Fast;
    constexpr quint8 MM = LiveStatus::MaxMinOn;
    constexpr quint8 REC = LiveStatus::Recording;
    // From the cases, C toggles A weighting and F toggles fast. L steps the range through 0x11,
    // 0x22, 0x44, 0x88 and back, and M turns max/min on and steps the display through 0x11, 0x22,
    // 0x44 and back. N after M turns max/min off, R toggles recording, and Q changes nothing.
    const std::vector<KeyCase> cases = {
        {"", A | F, 0x11, 0x00},          {"C", F, 0x11, 0x00},
        {"CC", A | F, 0x11, 0x00},        {"F", A, 0x11, 0x00},
        {"FF", A | F, 0x11, 0x00},        {"L", A | F, 0x22, 0x00},
        {"LL", A | F, 0x44, 0x00},        {"LLL", A | F, 0x88, 0x00},
        {"LLLL", A | F, 0x11, 0x00},      {"M", A | F | MM, 0x11, 0x11},
        {"MM", A | F | MM, 0x11, 0x22},   {"MMM", A | F | MM, 0x11, 0x44},
        {"MMMM", A | F | MM, 0x11, 0x11}, {"MMN", A | F, 0x11, 0x00},
        {"R", A | F | REC, 0x11, 0x00},   {"RR", A | F, 0x11, 0x00},
        {"Q", A | F, 0x11, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // A fresh meter for each case, so presses from the case before do not carry over. The
        // characters of the string are sent as key codes.
        meter = createMeter({});
        for (const char* key = c.keys; *key != '\0'; ++key) {
            press(static_cast<quint8>(*key));
        }
        ASSERT_TRUE(poll());
        // Under and over depend on the room level against the range, so they are masked out before
        // comparing.
        EXPECT_EQ(reply()[1] & ~(LiveStatus::Under | LiveStatus::Over), c.status);
        EXPECT_EQ(reply()[3], c.range);
        EXPECT_EQ(reply()[4], c.display);
    }
}

TEST_F(SimulatedMeterTest, MaxMinHoldsTheExtremesSincePressed) {
    press(MeterCommand::KeyMaxMin);
    int highest = 0;
    int lowest = 10000;
    for (int i = 0; i < 240; ++i) {
        ASSERT_TRUE(poll());
        highest = std::max(highest, levelAt(reply(), 5));
        lowest = std::min(lowest, levelAt(reply(), 5));
        // Offset 11 holds the held maximum and 13 the minimum. They must bound every level seen
        // since the press.
        ASSERT_GE(levelAt(reply(), 11), highest);
        ASSERT_LE(levelAt(reply(), 13), lowest);
    }
    EXPECT_GT(levelAt(reply(), 11), levelAt(reply(), 13));
    press(MeterCommand::KeyMaxMinOff);
    press(MeterCommand::KeyMaxMin); // a new press starts from the current level again
    ASSERT_TRUE(poll());
    // After off and a fresh press, maximum and minimum sit within 3 dB on the next poll, so the
    // hold started again from the current level instead of keeping the old extremes.
    EXPECT_LE(levelAt(reply(), 11) - levelAt(reply(), 13), 30);
}

TEST_F(SimulatedMeterTest, QuietRoomOnTheHighRangeIsUnderAndShownAtTheRangeFloor) {
    press(MeterCommand::KeyLevel);
    press(MeterCommand::KeyLevel); // 70-130 dB
    ASSERT_TRUE(poll());
    EXPECT_TRUE(reply()[1] & LiveStatus::Under);
    EXPECT_FALSE(reply()[1] & LiveStatus::Over);
    // On the high range a quiet room sets the under bit and shows 700, the 70.0 dB floor, while
    // measuredTenths still gives the true lower level.
    EXPECT_EQ(levelAt(reply(), 5), 700);
    EXPECT_LT(meter->measuredTenths(), 700);
}

TEST_F(SimulatedMeterTest, DeviceRefusesWorkWhileClosed) {
    std::array<quint8, 32> block{};
    std::array<char, 64> serial{};
    // Each of these calls fails while the device is closed. Open itself fails for a vendor id
    // other than MeterVendorId.
    EXPECT_NE(meter->writeCommand(InfoWord.view()), 0);
    EXPECT_NE(meter->read(block), 0);
    EXPECT_NE(meter->setTimeouts(1000, 1000), 0);
    EXPECT_NE(meter->getSerialNumber(0, serial), 0);
    EXPECT_NE(meter->open(0x1234, MeterProductId), 0);
    ASSERT_EQ(meter->open(MeterVendorId, MeterProductId), 0);
    EXPECT_EQ(meter->getSerialNumber(0, serial), 0);
    EXPECT_STREQ(serial.data(), "SIM00057");
}

TEST_F(SimulatedMeterTest, AbandonDropsTheAnswerAndTheReadTimesOut) {
    ASSERT_EQ(meter->open(MeterVendorId, MeterProductId), 0);
    ASSERT_EQ(meter->setTimeouts(1000, 1000), 0);
    CommandPacket packet;
    packet.setCommand(MeterCommand::LiveReading);
    ASSERT_EQ(meter->writeCommand(packet.view()), 0);
    packet.setCommand(MeterCommand::Abandon);
    ASSERT_EQ(meter->writeCommand(packet.view()), 0);
    std::array<quint8, 32> block{};
    // Abandon drops the pending live answer, so the read waits out the full 1000 ms read timeout
    // on the manual clock and then fails.
    const qint64 before = clock.tickMs();
    EXPECT_NE(meter->read(block), 0);
    EXPECT_EQ(clock.tickMs() - before, 1000);
}

struct FaultCase {
    const char* options;
    bool probeOpens;
    bool modelCode;
    std::vector<bool> polls; // which polls succeed and are well framed
};

TEST_F(SimulatedMeterTest, FaultsChosenByOptions) {
    // fail-random=1 fails every read, the probe's included. corrupt-framing spoils only the live
    // framing, since the probe still finds the model code.
    const std::vector<FaultCase> cases = {
        {"", true, true, {true, true, true, true}},
        {"unplugged", false, false, {false, false, false, false}},
        {"model=XYZ", true, false, {true, true, true, true}},
        // The probe's read is the first: the 3rd read is the 2nd poll.
        {"fail-every=3", true, true, {true, false, true, true}},
        {"fail-random=1", false, false, {false, false, false, false}},
        {"corrupt-framing", true, true, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        meter = createMeter(QString::fromLatin1(c.options));
        // A fresh link state for each case resets the poll sequence and clears the reply buffer,
        // so a failed probe cannot see a model code left by the case before.
        link = LinkState{};
        EXPECT_EQ(ProbeMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer), c.probeOpens);
        EXPECT_EQ(HasMeterModelCode(reply()), c.modelCode);
        for (std::size_t i = 0; i < c.polls.size(); ++i) {
            const bool ok = poll() && IsLiveReplyFramed(reply());
            EXPECT_EQ(ok, c.polls[i]) << "poll " << i;
        }
    }
}

TEST_F(SimulatedMeterTest, RandomFailuresFollowTheSeed) {
    // Each call rebuilds the meter from the options and records 40 polls, so two calls with the
    // same seed must give the same run.
    const auto pattern = [this](const QString& options) {
        meter = createMeter(options);
        std::vector<bool> results;
        for (int i = 0; i < 40; ++i) {
            results.push_back(poll());
        }
        return results;
    };
    const auto first = pattern("fail-random=0.5,seed=11");
    EXPECT_EQ(first, pattern("fail-random=0.5,seed=11"));
    EXPECT_NE(first, pattern("fail-random=0.5,seed=12"));
    const auto failures = std::count(first.begin(), first.end(), false);
    // With p = 0.5 over 40 polls about 20 fail, and anything from 9 to 31 failures passes.
    EXPECT_GT(failures, 8);
    EXPECT_LT(failures, 32);
}

TEST(CreateSimulatedMeterTest, BadOptionsGiveNoMeterAndAReason) {
    ManualClock clock;
    QString error;
    // fail-every=0 is refused, and the error names the option.
    EXPECT_EQ(createSimulatedMeter("fail-every=0", clock, &error), nullptr);
    EXPECT_TRUE(error.contains("fail-every"));
}

} // namespace
} // namespace kor57
