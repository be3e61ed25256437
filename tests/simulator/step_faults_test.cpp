// The step faults of the simulated meter: a chosen step of the traffic fails, gets a damaged
// reply, or finds the meter unplugged, and nothing else changes.
#include "link/command_exchange.h"
#include "platform/date_time.h"
#include "simulator/simulated_meter.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

class StepFaultsTest : public ::testing::Test {
protected:
    int erase() { return EraseMemoryExchange(meter, link.MainReplyBuffer); }
    int information() {
        QByteArray serial;
        return MeterInformationExchange(meter, link.SetupReplyBuffer, serial);
    }

    ManualClock clock{toDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 45, 27)))};
    SimulatedMeter meter{clock};
    LinkState link;
};

TEST_F(StepFaultsTest, OpensTimeOutsWritesAndReadsAreStepsClosesAndFlushesAreNot) {
    EXPECT_EQ(meter.steps(), 0);
    // close, open, time-outs, write, flush, read: four steps.
    ASSERT_EQ(information(), 0);
    EXPECT_EQ(meter.steps(), 4);
    // The clock set: close, open, time-outs, write, flush, data block.
    ASSERT_EQ(SetClockExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, clock.now()),
              0);
    EXPECT_EQ(meter.steps(), 8);
    std::array<char, 64> serial{};
    meter.getSerialNumber(0, serial);
    meter.flushInput();
    meter.close();
    EXPECT_EQ(meter.steps(), 8);
}

TEST_F(StepFaultsTest, EachStepOfAnExchangeFailsWithItsOwnCode) {
    // The erase from its first step (the open) to its reply; the failing step is named by its
    // number counted from the steps taken before.
    struct Case {
        int step;
        StepFaults (*faults)(qint64 step);
        int status;
        bool erased; // the erase command reached the meter
    };
    const auto failing = [](qint64 step) { return StepFaults{.fail = step}; };
    const auto damaged = [](qint64 step) { return StepFaults{.badReply = step}; };
    const auto unplugged = [](qint64 step) { return StepFaults{.unplug = step}; };
    const Case cases[] = {
        {1, failing, 803, false},   {2, failing, 804, false},   {3, failing, 805, false},
        {4, failing, 806, true},    {4, damaged, 807, true},    {1, damaged, 0, true},
        {1, unplugged, 803, false}, {3, unplugged, 805, false}, {4, unplugged, 806, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SimulatedMeter fresh(clock);
        ASSERT_GT(fresh.logger().setCount(), 0);
        const qint64 before = fresh.steps();
        fresh.setStepFaults(c.faults(before + c.step));
        EXPECT_EQ(EraseMemoryExchange(fresh, link.MainReplyBuffer), c.status);
        EXPECT_EQ(fresh.logger().setCount() == 0, c.erased);
    }
}

TEST_F(StepFaultsTest, AFailingStepFailsOnceAndTheNextExchangeGoesThrough) {
    meter.setStepFaults({.fail = meter.steps() + 4});
    const qint64 before = clock.tickMs();
    EXPECT_EQ(information(), 906);
    // The lost reply is waited for until the read time-out.
    EXPECT_EQ(clock.tickMs() - before, ExchangeTimeoutMs);
    EXPECT_EQ(information(), 0);
}

TEST_F(StepFaultsTest, AFailingCommandWriteNeverReachesTheMeter) {
    ASSERT_FALSE(meter.state().recording);
    meter.setStepFaults({.fail = meter.steps() + 3});
    SendKey(meter, link.MainCommandPacket, MeterCommand::KeyRec);
    EXPECT_FALSE(meter.state().recording);
    ASSERT_TRUE(SendKey(meter, link.MainCommandPacket, MeterCommand::KeyRec));
    EXPECT_TRUE(meter.state().recording);
}

TEST_F(StepFaultsTest, AFailingClockBlockLeavesTheMeterClock) {
    const DateTime other = toDateTime(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
    meter.setStepFaults({.fail = meter.steps() + 4});
    EXPECT_EQ(SetClockExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, other),
              StatusCode::ClockBlockWriteFailed);
    EXPECT_DOUBLE_EQ(meter.state().meterClockOffsetDays, 0.0);
}

TEST_F(StepFaultsTest, ADamagedReplyChangesItsFrameAndItsEchoOnly) {
    ASSERT_EQ(information(), 0);
    const ReplyBuffer good = link.SetupReplyBuffer;
    meter.setStepFaults({.badReply = meter.steps() + 4});
    ASSERT_EQ(information(), 0); // the information reply is not judged
    const ReplyBuffer& bad = link.SetupReplyBuffer;
    for (std::size_t i = 0; i < good.bytes.size(); ++i) {
        const bool changed = i == 0 || i == 1 || i == 31;
        EXPECT_EQ(bad.bytes[i] != good.bytes[i], changed) << "byte " << i;
    }
}

TEST_F(StepFaultsTest, AnUnpluggedMeterFailsEverythingUntilPluggedInAgain) {
    meter.setStepFaults({.unplug = meter.steps() + 4});
    EXPECT_EQ(information(), 906);
    EXPECT_FALSE(meter.isOpen());
    EXPECT_NE(meter.flushInput(), 0);
    EXPECT_EQ(information(), 903);
    EXPECT_FALSE(ProbeMeter(meter, link.MainCommandPacket, link.MainReplyBuffer));
    meter.setStepFaults({});
    EXPECT_TRUE(ProbeMeter(meter, link.MainCommandPacket, link.MainReplyBuffer));
    EXPECT_EQ(information(), 0);
}

TEST_F(StepFaultsTest, OptionsCountFromTheMeterStart) {
    QString error;
    auto faulty = createSimulatedMeter("fail-step=2,bad-reply=10", clock, &error);
    ASSERT_TRUE(faulty) << error.toStdString();
    QByteArray serial;
    EXPECT_EQ(MeterInformationExchange(*faulty, link.SetupReplyBuffer, serial), 904);
    EXPECT_EQ(MeterInformationExchange(*faulty, link.SetupReplyBuffer, serial), 0);
    // The first exchange stopped at its time-outs (step 2), the second took steps 3..6, and
    // the erase takes 7..10.
    EXPECT_EQ(EraseMemoryExchange(*faulty, link.MainReplyBuffer), 807);

    auto gone = createSimulatedMeter("unplug-at=5", clock, &error);
    ASSERT_TRUE(gone) << error.toStdString();
    EXPECT_EQ(MeterInformationExchange(*gone, link.SetupReplyBuffer, serial), 0);
    EXPECT_EQ(MeterInformationExchange(*gone, link.SetupReplyBuffer, serial), 903);
}

} // namespace
} // namespace kor57
