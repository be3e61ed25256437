/*
 * Checks parseCommandLine, commandLineHelp and openMeterDevice. A table of accepted argument lists
 * gives the device, simulator options, data directory and flags each list must yield. Further
 * lists must be refused, the replay and traffic-record files must reach deviceRequest, and the
 * help text must name every option. Each failure message carries the arguments that caused it, so
 * a failing row names itself.
 */
#include "app/command_line.h"
#include "session/device_factory.h"

#include <gtest/gtest.h>

namespace kor57 {
namespace {

TEST(CommandLine, ReadsTheOptions) {
    // setupMenu and verbose default to false, so most rows give only the first six fields.
    struct Case {
        QStringList arguments;
        DeviceChoice device;
        QString simulatorOptions;
        QString dataDir;
        bool help;
        bool version;
        bool setupMenu = false;
        bool verbose = false;
    };
    // The empty list gives the defaults: the HID device, no simulator options, no data directory,
    // and neither help nor version. Options are tried both as "--opt value" and as "--opt=value".
    const Case cases[] = {
        {{}, DeviceChoice::Hid, "", "", false, false},
        {{"--device", "hid"}, DeviceChoice::Hid, "", "", false, false},
        {{"--device=hid"}, DeviceChoice::Hid, "", "", false, false},
        {{"--simulate"}, DeviceChoice::Simulated, "", "", false, false},
        {{"--simulate=unplugged,seed=7"},
         DeviceChoice::Simulated,
         "unplugged,seed=7",
         "",
         false,
         false},
        {{"--data-dir", "/tmp/k"}, DeviceChoice::Hid, "", "/tmp/k", false, false},
        {{"--simulate", "--data-dir=/tmp/k"}, DeviceChoice::Simulated, "", "/tmp/k", false, false},
        {{"--help"}, DeviceChoice::Hid, "", "", true, false},
        {{"-h"}, DeviceChoice::Hid, "", "", true, false},
        {{"--version"}, DeviceChoice::Hid, "", "", false, true},
        {{"--simulate", "--setup-menu"}, DeviceChoice::Simulated, "", "", false, false, true},
        {{"--verbose", "--simulate"}, DeviceChoice::Simulated, "", "", false, false, false, true},
    };
    for (const Case& c : cases) {
        // Each row is parsed on its own; nothing carries over from one row to the next.
        const CommandLineParse parsed = parseCommandLine(c.arguments);
        const std::string args = c.arguments.join(' ').toStdString();
        // ASSERT ends the whole test at the first row that fails to parse, printing its arguments
        // and the parser's error.
        ASSERT_TRUE(parsed.ok()) << args << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.commandLine.device, c.device) << args;
        EXPECT_EQ(parsed.commandLine.simulatorOptions, c.simulatorOptions) << args;
        EXPECT_EQ(parsed.commandLine.dataDir, c.dataDir) << args;
        EXPECT_EQ(parsed.commandLine.showHelp, c.help) << args;
        EXPECT_EQ(parsed.commandLine.showVersion, c.version) << args;
        EXPECT_EQ(parsed.commandLine.setupMenu, c.setupMenu) << args;
        EXPECT_EQ(parsed.commandLine.verbose, c.verbose) << args;
    }
}

TEST(CommandLine, RefusesWhatItDoesNotUnderstand) {
    // An unknown option, a word without dashes, a missing or unknown value, an empty data
    // directory, --simulate together with --device, and a value given to a flag must all be
    // refused.
    const QStringList refused[] = {
        {"--frobnicate"},
        {"simulate"},
        {"--device"},
        {"--device", "usb"},
        {"--data-dir"},
        {"--data-dir="},
        {"--simulate", "--device", "hid"},
        {"--setup-menu=yes"},
        {"--verbose=yes"},
    };
    for (const QStringList& arguments : refused) {
        const CommandLineParse parsed = parseCommandLine(arguments);
        EXPECT_FALSE(parsed.ok()) << arguments.join(' ').toStdString();
    }
    // An unknown option is refused with this exact text.
    EXPECT_EQ(parseCommandLine({"--bogus"}).error, "unknown option '--bogus'");
    // An empty file name after replay: is refused, as are --record-traffic without a file or with
    // an empty one, and a replay device together with --simulate.
    EXPECT_FALSE(parseCommandLine({"--device", "replay:"}).ok());
    EXPECT_FALSE(parseCommandLine({"--record-traffic"}).ok());
    EXPECT_FALSE(parseCommandLine({"--record-traffic="}).ok());
    EXPECT_FALSE(parseCommandLine({"--simulate", "--device=replay:x.log"}).ok());
}

TEST(CommandLine, ReplayAndRecordTraffic) {
    // The replay file is one argument, so it keeps its space; deviceRequest carries both the
    // replay file and the record file.
    const CommandLineParse replay =
        parseCommandLine({"--device", "replay:/tmp/a b.log", "--record-traffic=/tmp/again.log"});
    ASSERT_TRUE(replay.ok()) << replay.error.toStdString();
    const DeviceRequest request = replay.commandLine.deviceRequest();
    EXPECT_EQ(request.choice, DeviceChoice::Replay);
    EXPECT_EQ(request.replayFile, "/tmp/a b.log");
    EXPECT_EQ(request.recordTrafficFile, "/tmp/again.log");
    // --record-traffic also takes its file as the next argument and goes with the simulated meter.
    const CommandLineParse recorded = parseCommandLine({"--simulate", "--record-traffic", "t.log"});
    ASSERT_TRUE(recorded.ok());
    EXPECT_EQ(recorded.commandLine.deviceRequest().choice, DeviceChoice::Simulated);
    EXPECT_EQ(recorded.commandLine.deviceRequest().recordTrafficFile, "t.log");
}

TEST(CommandLine, HelpListsEveryOption) {
    const QString help = commandLineHelp();
    // Each option must appear in the help in exactly this form, with its argument placeholder.
    for (const char* option :
         {"--device hid", "--simulate[=OPTIONS]", "--device replay:FILE", "--record-traffic FILE",
          "--data-dir DIR", "--setup-menu", "--verbose", "--help", "--version"}) {
        EXPECT_TRUE(help.contains(option)) << option;
    }
}

TEST(DeviceFactory, ChoosesTheSimulatedMeterAndReportsBadOptions) {
    ManualClock clock;
    CommandLine simulated;
    simulated.device = DeviceChoice::Simulated;
    // A null error pointer is passed, since these two option strings are expected to open.
    auto meter = openMeterDevice(simulated.device, simulated.simulatorOptions, clock, nullptr);
    ASSERT_TRUE(meter);
    // open returns 0 on success. With "unplugged" the meter is still made, but its open returns
    // non-zero.
    EXPECT_EQ(meter->open(MeterVendorId, MeterProductId), 0);

    simulated.simulatorOptions = "unplugged";
    meter = openMeterDevice(simulated.device, simulated.simulatorOptions, clock, nullptr);
    ASSERT_TRUE(meter);
    EXPECT_NE(meter->open(MeterVendorId, MeterProductId), 0);

    // A bad fail-every value makes openMeterDevice return null and name the option in the error.
    simulated.simulatorOptions = "fail-every=zero";
    QString error;
    EXPECT_FALSE(openMeterDevice(simulated.device, simulated.simulatorOptions, clock, &error));
    EXPECT_TRUE(error.contains("fail-every")) << error.toStdString();
}

} // namespace
} // namespace kor57
