// The program's meter operations over the real USB backend, the meter on a fake USB bus: each
// operation with each thing that goes wrong on USB.

#include "cli/cli_test_streams.h"
#include "cli/leq_commands.h"
#include "cli/logger_commands.h"
#include "cli/monitor_command.h"
#include "cli/setup_commands.h"
#include "link_hid/fake_hidapi.h"
#include "session/device_factory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57::test {
namespace {

enum class Flow { Live, Download, Information, SetClock, Leq };
enum class Fault {
    None,
    PermissionRefused,
    Unplugged,
    UnpluggedAndReplugged,
    LateReply,   // the first answer comes after the read's time-out
    SilentMeter, // no answer ever comes
    TwoMeters,   // a second meter is attached and none is chosen
    TwoMetersOneChosen,
};

struct FlowCase {
    const char* name;
    Flow flow;
    Fault fault;
    int exit;
    const char* errContains; // "" for nothing in particular
};

void PrintTo(const FlowCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr char Serial[] = "KOR0001";
constexpr char OtherSerial[] = "KOR0002";

// The output report at which the meter is pulled out: one in the middle of the operation.
int unplugPoint(Flow flow) {
    return flow == Flow::Information ? 1 : 3;
}

class HidFlows : public ::testing::TestWithParam<FlowCase> {
protected:
    ManualClock clock;
    FakeHidBus bus{clock};
    QTemporaryDir dir;
};

TEST_P(HidFlows, EndAsTheUserIsTold) {
    const FlowCase& c = GetParam();
    ASSERT_TRUE(dir.isValid());
    // With two meters the other one is listed first, so that taking the first one listed
    // would take the wrong one.
    const bool two = c.fault == Fault::TwoMeters || c.fault == Fault::TwoMetersOneChosen;
    FakeHidMeter* other = two ? &bus.plugIn(OtherSerial) : nullptr;
    FakeHidMeter& meter = bus.plugIn(Serial);
    DeviceRequest request; // the meter on USB
    switch (c.fault) {
    case Fault::None:
        break;
    case Fault::PermissionRefused:
        meter.refusePermission(true);
        break;
    case Fault::Unplugged:
        meter.unplugAtReport(unplugPoint(c.flow));
        break;
    case Fault::UnpluggedAndReplugged:
        // Back after five seconds: long enough for five failed polls to end the connection.
        meter.unplugAtReport(unplugPoint(c.flow), 5000);
        break;
    case Fault::LateReply:
        meter.delayReplies(1, 1500);
        break;
    case Fault::SilentMeter:
        meter.dropReplies(1'000'000);
        break;
    case Fault::TwoMeters:
        break;
    case Fault::TwoMetersOneChosen:
        request.hidSerial = Serial;
        break;
    }
    QString error;
    const auto device = openMeterDevice(request, clock, &error);
    ASSERT_NE(device, nullptr) << error.toStdString();

    Streams streams;
    int exit = -1;
    const QString file = dir.filePath("memory.REC");
    switch (c.flow) {
    case Flow::Live:
        exit = cli::MonitorDevice(*device, clock, 4, streams.out, streams.err);
        break;
    case Flow::Download:
        exit = cli::DownloadToFile(*device, clock, file, false, streams.out, streams.err);
        break;
    case Flow::Information:
        exit = cli::PrintMeterInformation(*device, streams.out, streams.err);
        break;
    case Flow::SetClock:
        exit = cli::SetMeterClock(*device, clock, streams.out, streams.err);
        break;
    case Flow::Leq:
        exit = cli::MeasureLeq(*device, clock, 3, QString(), streams.out, streams.err);
        break;
    }
    const QString out = readAll(streams.out);
    const QString err = readAll(streams.err);
    SCOPED_TRACE("out:\n" + out.toStdString() + "err:\n" + err.toStdString());

    EXPECT_EQ(exit, c.exit);
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.errContains)));
    EXPECT_EQ(bus.misuse(), QStringList());
    EXPECT_EQ(bus.openHandles(), 0); // every path out of the operation closes the meter
    if (other != nullptr) {
        // Never two meters in one operation: the one not chosen hears nothing.
        EXPECT_EQ(other->reportsWritten(), 0);
    }
    if (c.fault == Fault::TwoMeters) {
        EXPECT_EQ(meter.reportsWritten(), 0); // none was chosen: none is used
    }
    if (exit != 0) {
        return;
    }
    EXPECT_GT(meter.reportsRead() + meter.blocksWritten(), 0);
    switch (c.flow) {
    case Flow::Live:
        EXPECT_EQ(out.count('\n'), 4);
        break;
    case Flow::Download: {
        EXPECT_TRUE(out.startsWith("result\t0\n"));
        // The meter's memory up to its last record, byte for byte.
        const QByteArray written = readFile(file);
        const std::vector<quint8>& memory = meter.meter().logger().memory();
        ASSERT_GT(written.size(), 256);
        ASSERT_LE(written.size(), static_cast<qsizetype>(memory.size()));
        EXPECT_TRUE(std::equal(written.begin(), written.end(), memory.begin(),
                               [](char a, quint8 b) { return static_cast<quint8>(a) == b; }));
        break;
    }
    case Flow::Information:
        // The serial number comes from the USB string of the meter opened.
        EXPECT_TRUE(out.contains(QStringLiteral("\t%1\n").arg(Serial)));
        break;
    case Flow::SetClock:
        EXPECT_EQ(meter.blocksWritten(), 1); // the clock block, in four reports
        break;
    case Flow::Leq:
        EXPECT_EQ(out.count('\n'), 4); // three seconds and the LEQ
        break;
    }
}

constexpr char Rule[] = "packaging/60-kor57-meter.rules";
constexpr char TwoSerials[] = "2 meters are attached (serial numbers KOR0002, KOR0001)";

INSTANTIATE_TEST_SUITE_P(
    FlowsAndFaults, HidFlows,
    ::testing::Values(
        FlowCase{"Live", Flow::Live, Fault::None, 0, "On Connection"},
        FlowCase{"Download", Flow::Download, Fault::None, 0, ""},
        FlowCase{"Information", Flow::Information, Fault::None, 0, ""},
        FlowCase{"SetClock", Flow::SetClock, Fault::None, 0, ""},
        FlowCase{"Leq", Flow::Leq, Fault::None, 0, ""},

        FlowCase{"LivePermission", Flow::Live, Fault::PermissionRefused, 1, Rule},
        FlowCase{"DownloadPermission", Flow::Download, Fault::PermissionRefused, 1, Rule},
        FlowCase{"InformationPermission", Flow::Information, Fault::PermissionRefused, 1, Rule},
        FlowCase{"SetClockPermission", Flow::SetClock, Fault::PermissionRefused, 1, Rule},
        FlowCase{"LeqPermission", Flow::Leq, Fault::PermissionRefused, 1, Rule},

        FlowCase{"LiveUnplugged", Flow::Live, Fault::Unplugged, 1, "no reading for 10 s"},
        FlowCase{"DownloadUnplugged", Flow::Download, Fault::Unplugged, 1, ""},
        FlowCase{"InformationUnplugged", Flow::Information, Fault::Unplugged, 1, ""},
        FlowCase{"SetClockUnplugged", Flow::SetClock, Fault::Unplugged, 1, ""},
        FlowCase{"LeqUnplugged", Flow::Leq, Fault::Unplugged, 1, "LEQ fail"},

        // Plugged in again, the meter is found under its new device path: the live reading
        // reconnects. An operation under way when it went has failed, and says so; the LEQ
        // run keeps its device open, which went with the meter.
        FlowCase{"LiveReplugged", Flow::Live, Fault::UnpluggedAndReplugged, 0,
                 "On Connection\nNo Connection\nOn Connection\n"},
        FlowCase{"DownloadReplugged", Flow::Download, Fault::UnpluggedAndReplugged, 1, ""},
        FlowCase{"LeqReplugged", Flow::Leq, Fault::UnpluggedAndReplugged, 1, "LEQ fail"},

        // A late answer costs the read it was meant for and nothing more.
        FlowCase{"LiveLateReply", Flow::Live, Fault::LateReply, 0, "On Connection"},
        FlowCase{"DownloadLateReply", Flow::Download, Fault::LateReply, 1, ""},
        FlowCase{"InformationLateReply", Flow::Information, Fault::LateReply, 1, ""},
        FlowCase{"LeqLateReply", Flow::Leq, Fault::LateReply, 0, ""},

        FlowCase{"LiveSilent", Flow::Live, Fault::SilentMeter, 1, "no meter answered"},
        FlowCase{"DownloadSilent", Flow::Download, Fault::SilentMeter, 1, ""},
        FlowCase{"InformationSilent", Flow::Information, Fault::SilentMeter, 1, ""},
        FlowCase{"LeqSilent", Flow::Leq, Fault::SilentMeter, 1, "LEQ fail"},

        FlowCase{"LiveTwoMeters", Flow::Live, Fault::TwoMeters, 1, TwoSerials},
        FlowCase{"DownloadTwoMeters", Flow::Download, Fault::TwoMeters, 1, TwoSerials},
        FlowCase{"InformationTwoMeters", Flow::Information, Fault::TwoMeters, 1, TwoSerials},
        FlowCase{"SetClockTwoMeters", Flow::SetClock, Fault::TwoMeters, 1, "--device hid:SERIAL"},
        FlowCase{"LeqTwoMeters", Flow::Leq, Fault::TwoMeters, 1, TwoSerials},

        FlowCase{"LiveChosen", Flow::Live, Fault::TwoMetersOneChosen, 0, ""},
        FlowCase{"DownloadChosen", Flow::Download, Fault::TwoMetersOneChosen, 0, ""},
        FlowCase{"InformationChosen", Flow::Information, Fault::TwoMetersOneChosen, 0, ""},
        FlowCase{"SetClockChosen", Flow::SetClock, Fault::TwoMetersOneChosen, 0, ""},
        FlowCase{"LeqChosen", Flow::Leq, Fault::TwoMetersOneChosen, 0, ""}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

} // namespace
} // namespace kor57::test
