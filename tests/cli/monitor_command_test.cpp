/*
 * Tests the monitor command against a simulated meter driven by a manual clock. MonitorDevice must
 * print one tab-separated line of seven fields per reading, up to the asked count, and return 0.
 * It must instead return 1 with a message once the meter stays silent for 10 s. A wrapper makes
 * reads fail after a few good ones, so a meter lost mid-run must be reported differently from one
 * never found. MonitorLine is checked field by field from a hand-filled PanelState, and
 * ParseMonitorOptions is checked against bad and good argument lists.
 */
#include "cli/monitor_command.h"

#include "cli/cli_test_streams.h"
#include "simulator/simulated_meter.h"

#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

namespace kor57::cli {
namespace {

using test::readAll;
using test::Streams;

TEST(MonitorCommand, PrintsTheAskedNumberOfReadingsFromTheSimulatedMeter) {
    ManualClock clock(45000.5); // the meter's clock reads 12:00:00
    auto meter = createSimulatedMeter(QString(), clock);
    ASSERT_TRUE(meter);
    Streams streams;
    // Five readings are asked for; 0 means all five were printed.
    EXPECT_EQ(MonitorDevice(*meter, clock, 5, streams.out, streams.err), 0);

    // SkipEmptyParts drops the empty piece after the last newline, so five printed lines give
    // exactly five entries.
    const QStringList lines = readAll(streams.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 7) << line.toStdString();
        // Only the hour and minute are pinned; the seconds field is left free.
        EXPECT_TRUE(fields[0].startsWith("12:00:")) << line.toStdString();
        bool ok = false;
        const double level = fields[1].toDouble(&ok);
        // The level must parse as a number and lie between 20 and 140 dB.
        EXPECT_TRUE(ok && level >= 20.0 && level <= 140.0) << line.toStdString();
        EXPECT_EQ(fields[2], "dBA");
        EXPECT_EQ(fields[3], "FAST");
        // The remaining fields are what a fresh simulated meter shows: no MAX/MIN mode and no
        // recording, each printed as "-".
        EXPECT_EQ(fields[4], "30-90");
        EXPECT_EQ(fields[5], "-");
        EXPECT_EQ(fields[6], "-");
    }
    // Standard error holds only the single connection notice, with no loss notice.
    EXPECT_EQ(readAll(streams.err), "On Connection\n");
}

TEST(MonitorCommand, GivesUpAfterTenSilentSeconds) {
    ManualClock clock;
    auto meter = createSimulatedMeter("unplugged", clock);
    ASSERT_TRUE(meter);
    Streams streams;
    EXPECT_EQ(MonitorDevice(*meter, clock, 5, streams.out, streams.err), 1);
    // The manual clock records how long MonitorDevice waited. Between 10 and 11 seconds means it
    // gave up soon after the 10 s limit, not at the first failed read.
    EXPECT_GE(clock.tickMs(), 10'000);
    EXPECT_LT(clock.tickMs(), 11'000);
    EXPECT_TRUE(readAll(streams.out).isEmpty());
    EXPECT_TRUE(readAll(streams.err).contains("no meter answered for 10 s"));
}

// A meter whose reads all fail after its first few: unplugged while it was being watched.
class MeterLostAfterReads final : public MeterDevice {
public:
    // goodReads is how many reads are passed on to the wrapped meter before every read fails.
    MeterLostAfterReads(MeterDevice& meter, int goodReads) : meter_(meter), left_(goodReads) {}
    int close() override { return meter_.close(); }
    int flushInput() override { return meter_.flushInput(); }
    int getSerialNumber(int index, std::span<char> buffer) override {
        return meter_.getSerialNumber(index, buffer);
    }
    int open(quint16 vendorId, quint16 productId) override {
        return meter_.open(vendorId, productId);
    }
    int read(std::span<quint8> buffer) override {
        // The decrement happens after the test. With goodReads 3, reads one to three see left_ at
        // 3, 2 and 1 and reach the meter; later reads return 1 without touching it.
        return left_-- > 0 ? meter_.read(buffer) : 1; // any non-zero result is a failure
    }
    int setTimeouts(int readMs, int writeMs) override {
        return meter_.setTimeouts(readMs, writeMs);
    }
    int writeCommand(std::span<const quint8> command) override {
        return meter_.writeCommand(command);
    }
    int writeData(std::span<const quint8> block) override { return meter_.writeData(block); }

private:
    MeterDevice& meter_;
    int left_;
};

TEST(MonitorCommand, ReportsALostMeterAndGivesUpTenSecondsAfterItsLastReading) {
    ManualClock clock;
    auto meter = createSimulatedMeter(QString(), clock);
    ASSERT_TRUE(meter);
    MeterLostAfterReads lost(*meter, 3); // the probe, then two readings
    Streams streams;
    EXPECT_EQ(MonitorDevice(lost, clock, 5, streams.out, streams.err), 1);
    // Two printed lines: the two readings that came after the probe.
    EXPECT_EQ(readAll(streams.out).count('\n'), 2);
    const QString err = readAll(streams.err);
    // The connection notice must come first, then the loss notice, in that order.
    EXPECT_TRUE(err.startsWith("On Connection\nNo Connection\n")) << err.toStdString();
    // The meter had answered: the complaint says what happened, not that none was found.
    EXPECT_TRUE(err.contains("the meter gave no reading for 10 s")) << err.toStdString();
    EXPECT_FALSE(err.contains("no meter answered"));
}

TEST(MonitorCommand, LineShowsEveryIndicator) {
    PanelState state;
    state.clockDigits = {0, 9, 5, 9, 0, 7};
    state.levelTenths = 1012;
    state.showdBA = false;
    state.showdBC = true;
    state.showFAST = false;
    state.showSLOW = true;
    state.rangeLow = "70";
    state.rangeHigh = "130";
    state.maxMinMode = true;
    state.maxMinCode = 0x44;
    state.MeterRecording = true;
    // The six clock digits print as hh:mm:ss and 1012 tenths as 101.2. The fields follow in the
    // order clock, level, weighting, response, range, MAX/MIN, REC.
    EXPECT_EQ(MonitorLine(state), "09:59:07\t101.2\tdBC\tSLOW\t70-130\tMAX/MIN\tREC");

    // NoDigitImage in a digit position prints as "-", so a blank first hour digit gives
    // "-1:23:45".
    state.clockDigits = {NoDigitImage, 1, 2, 3, 4, 5};
    state.maxMinCode = 0x22;
    // Five tenths keeps its leading zero: "0.5", not ".5".
    state.levelTenths = 5;
    EXPECT_TRUE(MonitorLine(state).startsWith("-1:23:45\t0.5\t"));
    // With this maxMinCode the sixth field must hold just MIN.
    EXPECT_TRUE(MonitorLine(state).contains("\tMIN\t"));
}

TEST(MonitorCommand, RejectsBadOptions) {
    // Each list must be refused with a non-empty error: a missing count, a zero count, a
    // non-number, two device values, --simulate together with --device, and an unknown option.
    const QList<QStringList> bad = {
        {"--count"},
        {"--count", "0"},
        {"--count", "x"},
        {"--device", "usb"},
        {"--simulate", "--device", "hid"},
        {"--frobnicate"},
    };
    for (const QStringList& arguments : bad) {
        QString error;
        EXPECT_FALSE(ParseMonitorOptions(arguments, &error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // Everything after the first '=' of --simulate becomes the simulator options. A null error
    // pointer is accepted here.
    const auto options = ParseMonitorOptions({"--simulate=seed=3", "--count", "4"}, nullptr);
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->simulate);
    EXPECT_EQ(options->simulatorOptions, "seed=3");
    EXPECT_EQ(options->count, 4);
}

} // namespace
} // namespace kor57::cli
