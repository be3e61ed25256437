// The simulated meter answers the logger set-up commands as the meter does: what the set-up
// window and the command-line tool set is what the meter then reports and records.
#include "link/command_exchange.h"
#include "logger/logger_setup.h"
#include "platform/date_time.h"
#include "simulator/simulated_meter.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Each test gets a meter built on a manual clock set to 13:45:27 on 5 March 2024. Each helper runs
// one command exchange against that meter and checks its status, so a failed exchange marks the
// test failed.
class SimulatedMeterSetupTest : public ::testing::Test {
protected:
    // Runs the information exchange, expecting status 0, and turns the raw reply and the serial
    // bytes into the strings the set-up window shows.
    MeterInformation information() {
        ReplyBuffer reply;
        QByteArray serial;
        EXPECT_EQ(MeterInformationExchange(meter, reply, serial), 0);
        return FormatMeterInformation(reply, serial);
    }
    // Polls on the main command packet with the link's poll sequence and returns the reply by
    // value, so later polls do not change what the caller holds.
    ReplyBuffer liveReading() {
        EXPECT_TRUE(
            PollMeter(meter, link.MainCommandPacket, link.MainReplyBuffer, link.PollSequence));
        return link.MainReplyBuffer;
    }
    // Sends the record key, which toggles recording: one press starts a set and the next press
    // closes it.
    void pressRec() { ASSERT_TRUE(SendKey(meter, link.MainCommandPacket, MeterCommand::KeyRec)); }

    // The clock is declared before the meter, so it already exists when the meter is built from
    // it; moving this clock moves the meter's time.
    ManualClock clock{toDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 45, 27)))};
    SimulatedMeter meter{clock};
    LinkState link;
};

TEST_F(SimulatedMeterSetupTest, InformationAgreesWithTheLoggerMemory) {
    const MeterInformation info = information();
    EXPECT_EQ(info.dataSets, QString::number(meter.logger().setCount()));
    EXPECT_EQ(info.memoryAvailable,
              QString::number(AvailableSamples(meter.logger().lastAddress())));
    EXPECT_EQ(info.interval, "2");
    // Month/day/year, then three spaces and the time, read straight from the fixture clock because
    // nothing has advanced it yet.
    EXPECT_EQ(info.meterTime, "03/05/2024   13:45:27");
    EXPECT_EQ(info.version, "1.05");
    EXPECT_EQ(info.serialNumber, "SIM00057");
    EXPECT_EQ(info.calibration94, "-0.5");
    EXPECT_EQ(info.calibration70, "26.50  (6784)");
}

TEST_F(SimulatedMeterSetupTest, ClockSetMovesTheMeterClock) {
    const DateTime set = toDateTime(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
    ASSERT_EQ(SetClockExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, set), 0);
    clock.advanceMs(2000);
    // Two seconds on the manual clock after setting 14:05:09 give 14:05:11, so the meter clock
    // keeps running on from the time it was set to.
    EXPECT_EQ(information().meterTime, "03/07/2009   14:05:11");
    const ReplyBuffer live = liveReading();
    // The live reply carries the date and time in binary-coded decimal: 2009 gives 0x09 and hour
    // 14 gives 0x14.
    EXPECT_EQ(live[LiveReply::Year], 0x09);
    EXPECT_EQ(live[LiveReply::Month], 0x03);
    EXPECT_EQ(live[LiveReply::Day], 0x07);
    EXPECT_EQ(live[LiveReply::Hour], 0x14);

    // A clock block without the clock command before it changes nothing.
    ReplyBuffer block;
    FillClockBlock(block, toDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0))));
    // The device is opened directly so the clock block reaches the meter on its own. The meter
    // accepts the write, yet it keeps the time it had.
    ASSERT_EQ(meter.open(MeterVendorId, MeterProductId), 0);
    EXPECT_EQ(meter.writeData(block.view()), 0);
    EXPECT_EQ(information().meterTime, "03/07/2009   14:05:11");
}

TEST_F(SimulatedMeterSetupTest, NewIntervalIsTakenAtTheNextRecording) {
    ASSERT_EQ(
        SetRecordingIntervalExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, 10), 0);
    EXPECT_EQ(information().interval, "10");
    const int sets = meter.logger().setCount();
    pressRec();
    clock.advanceMs(60'000);
    liveReading();
    // The second press closes the set after one minute of recording at the 10 s interval.
    pressRec();
    ASSERT_EQ(meter.logger().setCount(), sets + 1);
    // The new set: one sample at the press and one every 10 s for a minute, 10 s apart.
    constexpr qint64 samples = 7;
    const auto& memory = meter.logger().memory();
    // Each sample takes two bytes, so the set begins RecordOverhead + 14 bytes before the byte
    // after lastAddress. Its header holds the start marker, the interval byte and a 24-bit
    // big-endian sample count at their offsets.
    const qint64 start = meter.logger().lastAddress() + 1 - image::RecordOverhead - 2 * samples;
    ASSERT_GE(start, image::FirstRecordPos);
    EXPECT_EQ(memory[std::size_t(start)], image::StartMarker0);
    EXPECT_EQ(memory[std::size_t(start + image::IntervalOffset)], 10);
    EXPECT_EQ(readBigEndian24(memory, int(start) + image::CountOffset), samples);
}

TEST_F(SimulatedMeterSetupTest, MemoryBytesAreWrittenAndReadBack) {
    quint8 value = 0;
    ASSERT_EQ(
        ReadMemoryByteExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, 0x12, value),
        0);
    EXPECT_EQ(value, 0xFB); // the 94 dB calibration
    ASSERT_EQ(
        WriteMemoryByteExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, 0x12, 0x03),
        0);
    // Byte 0x12 holds the 94 dB calibration in signed tenths: 0xFB reads as -5, shown as -0.5, and
    // 0x03 shows as 0.3.
    EXPECT_EQ(information().calibration94, "0.3");
    ASSERT_EQ(
        WriteMemoryByteExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, 0x200, 0x42),
        0);
    ASSERT_EQ(
        ReadMemoryByteExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, 0x200, value),
        0);
    EXPECT_EQ(value, 0x42);
    // Beyond the small memory nothing is kept.
    ASSERT_EQ(
        WriteMemoryByteExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, 70000, 0x42),
        0);
    ASSERT_EQ(
        ReadMemoryByteExchange(meter, link.SetupCommandPacket, link.SetupReplyBuffer, 70000, value),
        0);
    // The write at 70000 still reported status 0, but the read gives 0xFF, so the byte was never
    // stored.
    EXPECT_EQ(value, 0xFF);
}

TEST_F(SimulatedMeterSetupTest, EraseEmptiesTheLoggerEvenWhileRecording) {
    ASSERT_GT(meter.logger().setCount(), 0);
    pressRec();
    ASSERT_TRUE(meter.state().recording);
    // The erase goes over the main reply buffer. It stops the recording started above as well as
    // dropping every set.
    EXPECT_EQ(EraseMemoryExchange(meter, link.MainReplyBuffer), 0);
    EXPECT_EQ(meter.logger().setCount(), 0);
    EXPECT_FALSE(meter.state().recording);
    EXPECT_EQ(information().dataSets, "0");
    EXPECT_EQ(information().memoryAvailable, QString::number((0x1F500 - 255) / 2));
    EXPECT_EQ(information().interval, "2"); // the setting survives the erase
}

TEST_F(SimulatedMeterSetupTest, BadEchoFaultRefusesTheEraseAndTheWrites) {
    SimulatorOptions options;
    options.badEcho = true;
    // A second meter on the same clock carries the fault, and the fixture's meter stays plain.
    SimulatedMeter faulty(clock, options);
    const int sets = faulty.logger().setCount();
    // Each refused command returns the reply code of its own status entry, and the unchanged set
    // count shows the erase did nothing.
    EXPECT_EQ(EraseMemoryExchange(faulty, link.MainReplyBuffer), StatusCode::Erase.reply);
    EXPECT_EQ(faulty.logger().setCount(), sets);
    EXPECT_EQ(
        SetRecordingIntervalExchange(faulty, link.SetupCommandPacket, link.SetupReplyBuffer, 10),
        StatusCode::RecordingInterval.reply);
    EXPECT_EQ(
        WriteMemoryByteExchange(faulty, link.SetupCommandPacket, link.SetupReplyBuffer, 0x12, 0),
        StatusCode::MemoryByte.reply);
    quint8 value = 0;
    EXPECT_EQ(
        ReadMemoryByteExchange(faulty, link.SetupCommandPacket, link.SetupReplyBuffer, 0x12, value),
        0);
    // Reads are not refused, and the byte still reads 0xFB, so the refused write above left it
    // unchanged.
    EXPECT_EQ(value, 0xFB);

    // bad-echo is a flag: on its own it parses, and given a value it is refused.
    EXPECT_TRUE(parseSimulatorOptions("bad-echo").value_or(SimulatorOptions{}).badEcho);
    EXPECT_FALSE(parseSimulatorOptions("bad-echo=1").has_value());
}

} // namespace
} // namespace kor57
