/*
 * Tests the info, set-interval, set-clock and erase commands. They run against the simulated
 * meter, a scripted device that records calls, and a manual clock set to a fixed time. Each
 * command writes results to one temporary stream and complaints to another, which readAll reads
 * back. Exit codes follow one pattern: 0 on success, 1 on a meter failure with the status and its
 * StatusExplanation text on standard error, 2 for an argument rejected before any call reaches the
 * device.
 */
#include "cli/setup_commands.h"

#include "cli/cli_test_streams.h"
#include "link/link_messages.h"
#include "platform/date_time.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_meter_device.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>
#include <gtest/gtest.h>

namespace kor57::cli {
namespace {

using test::readAll;
using test::Streams;

class SetupCommandsTest : public ::testing::Test {
protected:
    // std::tmpfile files are removed when closed, so the destructor also cleans them up.
    ~SetupCommandsTest() override {
        std::fclose(out);
        std::fclose(err);
    }
    // Empty options give a fault-free meter; named options select a simulated fault.
    std::unique_ptr<SimulatedMeter> simulated(const QString& options = {}) {
        return createSimulatedMeter(options, clock);
    }

    ManualClock clock{toDateTime(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)))};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
};

TEST_F(SetupCommandsTest, InfoPrintsTheWindowsFields) {
    auto meter = simulated();
    EXPECT_EQ(PrintMeterInformation(*meter, out, err), 0);
    const QStringList lines = readAll(out).split('\n', Qt::SkipEmptyParts);
    // Info prints exactly eight "label<TAB>value" lines.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "Meter Time:\t03/07/2009   14:05:09");
    EXPECT_EQ(lines[1], "Recording Interval:\t2");
    // Only the label is pinned, since the free memory depends on the stored sets.
    EXPECT_TRUE(lines[2].startsWith("Memory Available:\t"));
    // The set count is compared with what the simulator's logger holds, not with a fixed number.
    EXPECT_EQ(lines[3], QStringLiteral("Data Sets In Memory:\t%1").arg(meter->logger().setCount()));
    EXPECT_EQ(lines[4], "FirmWare Version:\t1.05");
    EXPECT_EQ(lines[5], "SN:\tSIM00057");
    EXPECT_EQ(lines[6], "94dB cali:\t-0.5");
    // This label has no colon; the exact match keeps that text as it is.
    EXPECT_EQ(lines[7], "70dB cali\t26.50  (6784)");
    EXPECT_TRUE(readAll(err).isEmpty());
    // Info must leave the meter closed after a successful run.
    EXPECT_FALSE(meter->isOpen());
}

TEST_F(SetupCommandsTest, FailuresExitOneWithTheStatusCode) {
    auto unplugged = simulated("unplugged");
    EXPECT_EQ(PrintMeterInformation(*unplugged, out, err), 1);
    auto silent = simulated("fail-every=1");
    // This option lets the open succeed, so the failure is reported as "no response" rather than
    // "fail to open".
    EXPECT_EQ(PrintMeterInformation(*silent, out, err), 1);
    EXPECT_EQ(SetMeterInterval(*unplugged, "00:10", out, err), 1);
    EXPECT_EQ(SetMeterClock(*unplugged, clock, out, err), 1);
    // All four failures write only to standard error, and their messages accumulate in one stream
    // in call order.
    EXPECT_TRUE(readAll(out).isEmpty());
    // Each with what its status means.
    EXPECT_EQ(readAll(err), "kor57-cli info: fail to open device (status 903). " +
                                StatusExplanation(903) +
                                "\nkor57-cli info: no response from device, error code=906. " +
                                StatusExplanation(906) +
                                "\nkor57-cli set-interval: fail to open device (status 703). " +
                                StatusExplanation(703) +
                                "\nkor57-cli set-clock: Meter time updated fail (status 201). " +
                                StatusExplanation(201) + "\n");
    // StatusExplanation must turn the open failure's status into readable text.
    EXPECT_TRUE(StatusExplanation(903).contains("No meter answered"));
}

TEST_F(SetupCommandsTest, SetIntervalValidatesBeforeTouchingTheMeter) {
    // The scripted device records each call made on it, so an empty record proves validation
    // happened first.
    test::ScriptedMeterDevice device;
    // A wrong interval is a wrong argument; 00:00 is outside 00:01..01:00 like 01:01.
    const char* wrong[] = {"00:61", "01:01", "05:00", "1:2:3", "ab", "", "5", "01:30", "00:00"};
    for (const char* text : wrong) {
        // Every wrong text exits 2: bad minutes or seconds, values beyond 01:00, wrong shapes,
        // empty input, and 00:00.
        EXPECT_EQ(SetMeterInterval(device, text, out, err), 2) << text;
    }
    EXPECT_TRUE(device.calls.empty());
    // One full message per rejected text, each quoting the text and saying nothing was sent.
    EXPECT_EQ(
        readAll(err).count(QRegularExpression(
            "kor57-cli set-interval: Invalid Input: \"[^\"]*\" is not an interval from "
            "00:01 to 01:00 \\(MM:SS, for example 00:30\\); nothing was sent to the meter\n")),
        int(std::size(wrong)));

    auto meter = simulated();
    EXPECT_EQ(SetMeterInterval(*meter, "00:30", out, err), 0);
    // "00:30" is stored as an interval setting of 30.
    EXPECT_EQ(meter->logger().intervalSetting(), 30);
    // out holds only this line because the rejected runs wrote only to err.
    EXPECT_EQ(readAll(out), "Recording Interval Setup Successfully, turn off and turn on the "
                            "meter to effective\n");
}

TEST_F(SetupCommandsTest, SetClockGivesTheMeterTheComputerTime) {
    auto meter = simulated();
    // Moving the computer clock one hour on shows that set-clock sends the current time, not the
    // meter's own.
    clock.advanceMs(3'600'000);
    EXPECT_EQ(SetMeterClock(*meter, clock, out, err), 0);
    EXPECT_EQ(readAll(out), "Meter time updated successfully\n");
    // out is rewound so the info lines are written from the start of the stream.
    std::rewind(out);
    EXPECT_EQ(PrintMeterInformation(*meter, out, err), 0);
    EXPECT_TRUE(readAll(out).contains("Meter Time:\t03/07/2009   15:05:09"));
}

TEST_F(SetupCommandsTest, EraseAsksAndIsRefusedWhileRecording) {
    auto meter = simulated();
    const int sets = meter->logger().setCount();
    int asked = 0;
    // The asker refuses: exit 1, asked becomes 1, and the set count is unchanged.
    EXPECT_EQ(EraseMeterMemory(
                  *meter, [&] { return ++asked, false; }, out, err),
              1);
    EXPECT_EQ(meter->logger().setCount(), sets);

    // REC on the meter: nothing is asked and nothing erased.
    ASSERT_EQ(meter->open(MeterVendorId, MeterProductId), 0);
    CommandPacket rec;
    rec.setCommand(MeterCommand::KeyRec);
    ASSERT_EQ(meter->writeCommand(rec.view()), 0);
    // While recording, erase exits 1 without calling the asker, so asked stays 1.
    EXPECT_EQ(EraseMeterMemory(
                  *meter, [&] { return ++asked, true; }, out, err),
              1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(meter->logger().setCount(), sets);
    ASSERT_EQ(meter->open(MeterVendorId, MeterProductId), 0);
    ASSERT_EQ(meter->writeCommand(rec.view()), 0); // REC again: the set is closed

    // With recording stopped, the asker agrees (asked becomes 2) and every set is erased.
    EXPECT_EQ(EraseMeterMemory(
                  *meter, [&] { return ++asked, true; }, out, err),
              0);
    EXPECT_EQ(meter->logger().setCount(), 0);
    EXPECT_EQ(readAll(out),
              "Please power off and power on meter before recording data or loading again.\n");
    // err holds the refusal from the first call, then the recording refusal from the second, in
    // that order.
    EXPECT_EQ(readAll(err), "kor57-cli erase: the memory was not erased\n"
                            "kor57-cli erase: The meter is recording data, please stop "
                            "recording before erasing data.\n");

    // Whether the meter records cannot be read: nothing is asked and nothing erased.
    for (const char* fault : {"unplugged", "fail-step=4", "corrupt-framing"}) {
        SCOPED_TRACE(fault);
        auto unsure = simulated(fault);
        const int kept = unsure->logger().setCount();
        ASSERT_GT(kept, 0);
        Streams streams;
        EXPECT_EQ(EraseMeterMemory(
                      *unsure, [&] { return ++asked, true; }, streams.out, streams.err),
                  1);
        EXPECT_EQ(unsure->logger().setCount(), kept);
        // The asker is never reached in these runs, so asked stays 2.
        EXPECT_EQ(asked, 2); // as before the loop
        EXPECT_TRUE(readAll(streams.err)
                        .startsWith("kor57-cli erase: could not find out whether the meter is "
                                    "recording, so its memory was not erased. No meter answered."))
            << readAll(streams.err).toStdString();
        // The meter must be closed again even though the run failed.
        EXPECT_FALSE(unsure->isOpen());
    }

    auto faulty = simulated("bad-echo");
    EXPECT_EQ(EraseMeterMemory(
                  *faulty, [] { return true; }, out, err),
              1);
    // endsWith is used because err already holds the earlier messages.
    EXPECT_TRUE(readAll(err).endsWith("kor57-cli erase: no response from device, error "
                                      "code=807. " +
                                      StatusExplanation(807) + "\n"));
}

} // namespace
} // namespace kor57::cli
