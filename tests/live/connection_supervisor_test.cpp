/*
 * Tests the per-tick connection step MainTimerTick: while unconnected, each tick probes the meter,
 * and only a reply carrying the model code VKT connects; once connected, each tick polls it,
 * counts read failures, and disconnects on the fifth failure in a row, after which probing starts
 * again. LinkState and SupervisionState persist across ticks, and ScriptedMeterDevice supplies
 * queued replies and scripted call results. WaitForTickToFinish is tested on its own with a manual
 * clock.
 */
#include "live/connection_supervisor.h"

#include "support/scripted_meter_device.h"

#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedMeterDevice;

// A 32-byte reply that is zero except for the three model-code characters at bytes 23 to 25; model
// must hold at least three characters.
std::vector<quint8> probeReply(const char* model) {
    std::vector<quint8> reply(32, 0);
    reply[23] = static_cast<quint8>(model[0]);
    reply[24] = static_cast<quint8>(model[1]);
    reply[25] = static_cast<quint8>(model[2]);
    return reply;
}

// Framed means 0x02 at the start and 0x03 at the end; the unframed form changes only the first
// byte, to 0x07. The sequence number sits at byte 30.
std::vector<quint8> liveReply(quint8 sequence, bool framed = true) {
    std::vector<quint8> reply(32, 0);
    reply[0] = framed ? 0x02 : 0x07;
    reply[31] = 0x03;
    reply[30] = sequence;
    return reply;
}

class SupervisorTest : public ::testing::Test {
protected:
    ScriptedMeterDevice device;
    LinkState link;
    SupervisionState state;

    TickEvent tick() { return MainTimerTick(state, link, device); }

    void connect() {
        device.queueReply(probeReply("VKT"));
        ASSERT_EQ(tick(), TickEvent::Connected);
    }
    // A poll whose read fails: the device answers nothing within the time-out.
    TickEvent failedPoll() {
        // The next read returns 1, a failure, as when the device answers nothing within the
        // time-out.
        device.scriptResults("read", {1});
        return tick();
    }
    TickEvent goodPoll(bool framed = true) {
        // Carries the sequence number one past link.PollSequence, the one the coming poll is
        // expected to use, so the tick takes it as the poll's reply.
        device.queueReply(liveReply(static_cast<quint8>(link.PollSequence + 1), framed));
        return tick();
    }
};

TEST_F(SupervisorTest, ProbeConnectsOnlyOnTheModelCode) {
    device.queueReply(probeReply("XYZ"));
    EXPECT_EQ(tick(), TickEvent::Nothing);
    EXPECT_FALSE(state.MeterConnected);

    // A failed open leaves the supervisor unconnected and the tick reports nothing.
    device.scriptResults("open", {1});
    EXPECT_EQ(tick(), TickEvent::Nothing);
    EXPECT_FALSE(state.MeterConnected);

    device.queueReply(probeReply("VKT"));
    EXPECT_EQ(tick(), TickEvent::Connected);
    EXPECT_TRUE(state.MeterConnected);
    // Only probes so far: the sequence has not moved.
    EXPECT_EQ(link.PollSequence, 0);
}

TEST_F(SupervisorTest, FourFailuresThenAGoodPollKeepTheConnection) {
    connect();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(failedPoll(), TickEvent::Nothing);
    }
    EXPECT_EQ(state.PollFailures, 4);
    EXPECT_EQ(goodPoll(), TickEvent::ReplyReady);
    // A good poll clears the failure count, so failures must come in a row to disconnect.
    EXPECT_EQ(state.PollFailures, 0);
    EXPECT_TRUE(state.MeterConnected);
}

TEST_F(SupervisorTest, FifthFailureInARowDisconnectsAndProbingResumes) {
    connect();
    for (int i = 0; i < 4; ++i) {
        failedPoll();
    }
    EXPECT_EQ(failedPoll(), TickEvent::Disconnected);
    EXPECT_FALSE(state.MeterConnected);
    // The count starts over at 0, so the next connection begins with no failures.
    EXPECT_EQ(state.PollFailures, 0);

    // Clearing the recorded calls leaves only the reconnect's commands, the first of which must be
    // a probe again.
    device.clearCalls();
    device.queueReply(probeReply("VKT"));
    EXPECT_EQ(tick(), TickEvent::Connected);
    ASSERT_FALSE(device.commandsWritten().empty());
    EXPECT_EQ(device.commandsWritten().front()[1], 'K');
}

TEST_F(SupervisorTest, UnframedReplyResetsTheCountButIsNotDecoded) {
    connect();
    failedPoll();
    // The unframed reply is not decoded, but it still shows the meter answered, so the failure
    // count is cleared.
    EXPECT_EQ(goodPoll(false), TickEvent::ReplyIgnored);
    EXPECT_EQ(state.PollFailures, 0);
}

TEST_F(SupervisorTest, BusyFlagIsHeldOnlyDuringTheTick) {
    std::vector<bool> busyAtRead;
    // Records PollBusy at every read, showing the flag is set while the tick does its I/O.
    device.onRead = [&] { busyAtRead.push_back(state.PollBusy); };
    EXPECT_FALSE(state.PollBusy);
    tick(); // a probe
    EXPECT_FALSE(state.PollBusy);
    connect();
    goodPoll(true); // a poll
    failedPoll();   // a poll that fails
    EXPECT_FALSE(state.PollBusy);
    ASSERT_GE(busyAtRead.size(), 3u);
    for (const bool busy : busyAtRead) {
        EXPECT_TRUE(busy);
    }
}

TEST(PausePolling, WaitEndsAfterTheLimitWhenATickNeverFinishes) {
    ManualClock clock;
    SupervisionState state;
    state.PollBusy = true;
    int pumps = 0;
    // PollBusy is never cleared, so the wait gives up once the manual clock passes
    // PausePollingLimitMs, pumping the callback meanwhile.
    EXPECT_FALSE(WaitForTickToFinish(state, clock, [&] { ++pumps; }));
    EXPECT_GE(clock.tickMs(), PausePollingLimitMs);
    EXPECT_LT(clock.tickMs(), PausePollingLimitMs + 100);
    EXPECT_GT(pumps, 0);
}

TEST(PausePolling, WaitEndsWhenTheTickFinishes) {
    ManualClock clock;
    SupervisionState state;
    state.PollBusy = true;
    // The first pump clears PollBusy, so the wait returns true well before 100 ms.
    EXPECT_TRUE(WaitForTickToFinish(state, clock, [&] { state.PollBusy = false; }));
    EXPECT_LT(clock.tickMs(), 100);
}

} // namespace
} // namespace kor57
