#include "app/command_line.h"
#include "app/device_factory.h"

#include <gtest/gtest.h>

namespace kor57 {
namespace {

TEST(CommandLine, ReadsTheOptions) {
    struct Case {
        QStringList arguments;
        DeviceChoice device;
        QString simulatorOptions;
        QString dataDir;
        bool help;
        bool version;
    };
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
    };
    for (const Case& c : cases) {
        const CommandLineParse parsed = parseCommandLine(c.arguments);
        const std::string args = c.arguments.join(' ').toStdString();
        ASSERT_TRUE(parsed.ok()) << args << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.commandLine.device, c.device) << args;
        EXPECT_EQ(parsed.commandLine.simulatorOptions, c.simulatorOptions) << args;
        EXPECT_EQ(parsed.commandLine.dataDir, c.dataDir) << args;
        EXPECT_EQ(parsed.commandLine.showHelp, c.help) << args;
        EXPECT_EQ(parsed.commandLine.showVersion, c.version) << args;
    }
}

TEST(CommandLine, RefusesWhatItDoesNotUnderstand) {
    const QStringList refused[] = {
        {"--frobnicate"},
        {"simulate"},
        {"--device"},
        {"--device", "usb"},
        {"--data-dir"},
        {"--data-dir="},
        {"--simulate", "--device", "hid"},
    };
    for (const QStringList& arguments : refused) {
        const CommandLineParse parsed = parseCommandLine(arguments);
        EXPECT_FALSE(parsed.ok()) << arguments.join(' ').toStdString();
    }
    EXPECT_EQ(parseCommandLine({"--bogus"}).error, "unknown option '--bogus'");
}

TEST(CommandLine, HelpListsEveryOption) {
    const QString help = commandLineHelp();
    for (const char* option :
         {"--device hid", "--simulate[=OPTIONS]", "--data-dir DIR", "--help", "--version"}) {
        EXPECT_TRUE(help.contains(option)) << option;
    }
}

TEST(DeviceFactory, WithoutAMeterEveryEntryFails) {
    ManualClock clock;
    const std::unique_ptr<MeterDevice> device = openMeterDevice(CommandLine{}, clock, nullptr);
    ASSERT_TRUE(device);
    quint8 block[BlockLength] = {};
    char serial[16] = {'x'};
    EXPECT_NE(device->open(MeterVendorId, MeterProductId), 0);
    EXPECT_NE(device->setTimeouts(100, 100), 0);
    EXPECT_NE(device->writeCommand(std::span<const quint8>(block, CommandLength)), 0);
    EXPECT_NE(device->read(block), 0);
    EXPECT_NE(device->getSerialNumber(0, serial), 0);
    EXPECT_EQ(serial[0], '\0');
}

} // namespace
} // namespace kor57
