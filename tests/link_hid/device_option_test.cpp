// --device hid:SERIAL in both programs: the meter with that serial number, and no other.

#include "app/command_line.h"
#include "cli/cli_test_streams.h"
#include "cli/leq_commands.h"
#include "cli/logger_commands.h"
#include "cli/monitor_command.h"
#include "cli/setup_commands.h"
#include "link_hid/fake_hidapi.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57::test {
namespace {

// Both the program's parser and the monitor's parser must accept or refuse the same arguments and
// yield the same serial. A bare "hid" gives an empty serial, but "hid:" with nothing after it is
// refused. Only the first colon splits, so "SN 7:x" keeps its space and colon. --simulate together
// with --device is refused.
TEST(DeviceOption, ReadsTheSerialNumberOfTheMeterToUse) {
    struct Case {
        QStringList arguments;
        bool ok;
        QString serial;
    };
    const Case cases[] = {
        {{"--device", "hid:KOR0002"}, true, "KOR0002"},
        {{"--device=hid:SN 7:x"}, true, "SN 7:x"},
        {{"--device", "hid"}, true, ""},
        {{"--device", "hid:"}, false, ""},
        {{"--simulate", "--device", "hid:KOR0002"}, false, ""},
    };
    for (const Case& c : cases) {
        // The joined arguments are attached to each failure message, so it shows which case
        // failed.
        const std::string args = c.arguments.join(' ').toStdString();
        const CommandLineParse program = parseCommandLine(c.arguments);
        EXPECT_EQ(program.ok(), c.ok) << args;
        QString error;
        const auto monitor = cli::ParseMonitorOptions(c.arguments, &error);
        EXPECT_EQ(monitor.has_value(), c.ok) << args;
        if (c.ok) {
            EXPECT_EQ(program.commandLine.deviceRequest().choice, DeviceChoice::Hid) << args;
            EXPECT_EQ(program.commandLine.deviceRequest().hidSerial, c.serial) << args;
            EXPECT_EQ(monitor->device.hidSerial, c.serial) << args;
        }
    }
    // The help text must document the option in this form.
    EXPECT_TRUE(commandLineHelp().contains("--device hid:SERIAL"));
}

// The whole commands, run as kor57-cli runs them, on the second of two meters attached.
TEST(DeviceOption, EveryMeterCommandUsesTheChosenMeterOnly) {
    // The temporary directory gives download a file path to write to, and leq-measure a path it
    // cannot use as a log.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using Command = int (*)(const QStringList&, std::FILE*, std::FILE*);
    struct Case {
        const char* what;
        Command command;
        QStringList arguments;
    };
    const Case cases[] = {
        {"download", cli::RunDownload, {dir.filePath("m.REC"), "--device", "hid:KOR0002"}},
        {"info", cli::RunInfo, {"--device=hid:KOR0002"}},
        {"set-clock", cli::RunSetClock, {"--device", "hid:KOR0002"}},
        {"set-interval", cli::RunSetInterval, {"00:05", "--device", "hid:KOR0002"}},
        {"erase", cli::RunErase, {"--yes", "--device", "hid:KOR0002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh clock and bus for each case, so the report counts and misuse list start empty.
        ManualClock clock;
        FakeHidBus bus(clock);
        FakeHidMeter& first = bus.plugIn("KOR0001");
        // The chosen meter is plugged in second, so a command that just took the first meter found
        // would write to the wrong one.
        FakeHidMeter& chosen = bus.plugIn("KOR0002");
        Streams streams;
        EXPECT_EQ(c.command(c.arguments, streams.out, streams.err), 0)
            << readAll(streams.err).toStdString();
        // reportsWritten counts only output reports that reached the meter, so the unchosen meter
        // may be enumerated but never written to.
        EXPECT_GT(chosen.reportsWritten(), 0);
        EXPECT_EQ(first.reportsWritten(), 0);
        // An empty misuse list also means every enumeration was freed and every report had the
        // right size and report number.
        EXPECT_EQ(bus.misuse(), QStringList());
    }
    // leq-measure reads the option too: a log that cannot be written is refused after the
    // arguments were understood (1), a device it does not know before (2).
    Streams streams;
    EXPECT_EQ(
        cli::RunLeqMeasure({"--duration", "1", "--device", "hid:KOR0002", "--log", dir.path()},
                           streams.out, streams.err),
        1);
    // "hid:" with an empty serial is refused with 2, matching the parse table above.
    EXPECT_EQ(cli::RunLeqMeasure({"--duration", "1", "--device", "hid:", "--log", dir.path()},
                                 streams.out, streams.err),
              2);
}

} // namespace
} // namespace kor57::test
