// The USB backend itself on the fake USB bus: which meter it opens, what it says when it
// cannot, and how it treats answers that come late.

#include "cli/cli_test_streams.h"
#include "cli/meter_devices.h"
#include "link/command_exchange.h"
#include "link/hid_meter_device.h"
#include "link_hid/fake_hidapi.h"
#include "session/meter_session.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kor57::test {
namespace {

// Each test gets its own ManualClock and FakeHidBus; a FakeHidBus made later inside a test, such
// as fresh or empty below, takes over the hid_* functions from this one until it ends.
class HidMeterDeviceTest : public ::testing::Test {
protected:
    // Opens the device and returns the serial number of the meter it opened ("" when none).
    QString openedSerial(HidMeterDevice& device) {
        // A nonzero result means no meter was opened, and the empty string then stands for that,
        // so no serial is read from a device that is not open.
        if (device.open(MeterVendorId, MeterProductId) != 0) {
            return QString();
        }
        // Zero-filled, so the text is NUL-terminated for fromLatin1 even when getSerialNumber
        // writes a shorter serial.
        std::array<char, SerialNumberBufferLength> serial{};
        device.getSerialNumber(0, serial);
        // Closing here lets each call open the device anew, which is why every call counts as one
        // more open on the fake meter.
        device.close();
        return QString::fromLatin1(serial.data());
    }

    ManualClock clock;
    FakeHidBus bus{clock};
};

TEST_F(HidMeterDeviceTest, RunsOnTheFakeBusWithoutTheUsbLibrary) {
    // The hid_* functions of this program take the library's place: it is not even loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The maps file can only be read where the system provides it; when it cannot be opened, only
    // the open through the fake bus is checked.
    if (maps.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(maps.readAll().contains("libhidapi"));
    }
    FakeHidMeter& meter = bus.plugIn("KOR0001");
    HidMeterDevice device(clock);
    EXPECT_EQ(openedSerial(device), "KOR0001");
    EXPECT_EQ(meter.opens(), 1);
}

TEST_F(HidMeterDeviceTest, ALateAnswerIsFlushedAndNotTakenForTheNextOne) {
    FakeHidMeter& meter = bus.plugIn("KOR0001");
    HidMeterDevice device(clock);
    ASSERT_EQ(device.open(MeterVendorId, MeterProductId), 0);
    // With these time-outs, a read that gets no answer waits LeqTimeoutMs on the manual clock,
    // which the tickMs check below counts on.
    ASSERT_EQ(device.setTimeouts(LeqTimeoutMs, LeqTimeoutMs), 0);
    // The probe's answer comes 150 ms late: its read times out...
    meter.delayReplies(1, 150);
    CommandPacket probe{{CommandStart, MeterCommand::Probe, 0, 0, 0, 0, CommandEnd}};
    ReplyBuffer reply;
    ASSERT_EQ(device.writeCommand(probe.bytes), 0);
    device.flushInput();
    EXPECT_NE(device.read(reply.bytes), 0);
    // The clock moved by exactly the time-out: the read waited for it in full and no longer.
    EXPECT_EQ(clock.tickMs(), LeqTimeoutMs);
    // ...and arrives while the device stays open, before the next command.
    clock.advanceMs(100);
    CommandPacket live{{CommandStart, MeterCommand::LiveReading, 0, 0, 0, 7, CommandEnd}};
    ASSERT_EQ(device.writeCommand(live.bytes), 0);
    // By now the probe's late answer has arrived; flushing it here keeps it from being read as the
    // live reading's answer.
    device.flushInput();
    ASSERT_EQ(device.read(reply.bytes), 0);
    EXPECT_TRUE(IsLiveReplyFramed(reply));
    // No model code: the reply read belongs to the live-reading command, not to the earlier probe.
    EXPECT_FALSE(HasMeterModelCode(reply)); // not the probe's answer
    device.close();
    EXPECT_EQ(bus.misuse(), QStringList());
}

TEST_F(HidMeterDeviceTest, StaysWithItsMeterWhenASecondIsPluggedInBesideIt) {
    FakeHidMeter& first = bus.plugIn("KOR0001");
    HidMeterDevice device(clock);
    EXPECT_EQ(openedSerial(device), "KOR0001");
    // The second meter is plugged in only after the device has opened the first, so the device
    // already has a meter to stay with.
    FakeHidMeter& second = bus.plugIn("KOR0002");
    EXPECT_EQ(openedSerial(device), "KOR0001");
    EXPECT_EQ(second.opens(), 0);
    // Two attached meters are not a problem once the device is with one of them.
    EXPECT_TRUE(device.openProblem().isEmpty());

    // A meter plugged in in place of the first one is the meter: it is the only one.
    bus.unplug(first);
    // With the first meter gone, KOR0002 is the only meter attached, so the device takes it.
    EXPECT_EQ(openedSerial(device), "KOR0002");
    // With both attached again, the device stays with the one it has.
    bus.plugBackIn(first);
    // Both are attached again, yet the device keeps KOR0002 instead of reporting two meters.
    EXPECT_EQ(openedSerial(device), "KOR0002");
    // The two opens came before the unplug; the replugged first meter is never opened.
    EXPECT_EQ(first.opens(), 2);
}

TEST_F(HidMeterDeviceTest, TellsWhyItOpensNoMeter) {
    struct Case {
        const char* what;
        QStringList attached;
        QString chosen;
        bool refused;
        QString problem; // "" when there is nothing to say beyond no meter
    };
    const Case cases[] = {
        {"nothing plugged in", {}, "", false, ""},
        {"the chosen meter, not plugged in", {}, "KOR0009", false, ""},
        {"another meter than the chosen one",
         {"KOR0001"},
         "KOR0009",
         false,
         "no meter with the serial number KOR0009 is attached; the meters attached have the "
         "serial numbers KOR0001."},
        {"two meters and none chosen",
         {"KOR0001", "KOR0002"},
         "",
         false,
         "2 meters are attached (serial numbers KOR0001, KOR0002), and KOR57 talks to one at a "
         "time: choose one with --device hid:SERIAL, or unplug the others."},
        {"two meters without serial numbers",
         {"", ""},
         "",
         false,
         "2 meters are attached (serial numbers none (/dev/hidraw0), none (/dev/hidraw1)), and "
         "KOR57 talks to one at a time: choose one with --device hid:SERIAL, or unplug the "
         "others."},
        {"no permission",
         {"KOR0001"},
         "",
         true,
         "the meter KOR0001 (/dev/hidraw0) is attached, but this user may not open it "
         "(permission denied). Install the udev rule packaging/60-kor57-meter.rules (sudo cp "
         "packaging/60-kor57-meter.rules /etc/udev/rules.d/ && sudo udevadm control --reload), "
         "then unplug the meter and plug it in again."},
    };
    // A new bus per case numbers device paths from /dev/hidraw0 again, as the expected texts
    // assume, and leaves no meter from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHidBus fresh(clock);
        for (const QString& serial : c.attached) {
            // The refusal applies to every meter in the case; an empty serial gives a meter listed
            // as none with its path.
            fresh.plugIn(serial).refusePermission(c.refused);
        }
        HidMeterDevice device(clock, c.chosen);
        EXPECT_NE(device.open(MeterVendorId, MeterProductId), 0);
        EXPECT_EQ(device.openProblem(), c.problem);
        EXPECT_EQ(fresh.openHandles(), 0);
        EXPECT_EQ(fresh.misuse(), QStringList());
    }
}

TEST_F(HidMeterDeviceTest, AProblemLastsUntilTheMeterOpens) {
    FakeHidMeter& meter = bus.plugIn("KOR0001");
    meter.refusePermission(true);
    HidMeterDevice device(clock);
    EXPECT_NE(device.open(MeterVendorId, MeterProductId), 0);
    device.close();
    EXPECT_TRUE(device.openProblem().contains(MeterUdevRule));
    meter.refusePermission(false); // the rule installed and the meter plugged in again
    EXPECT_EQ(device.open(MeterVendorId, MeterProductId), 0);
    EXPECT_EQ(device.openProblem(), "");
    device.close();

    bus.failInit();
    HidMeterDevice broken(clock);
    EXPECT_NE(broken.open(MeterVendorId, MeterProductId), 0);
    EXPECT_TRUE(broken.openProblem().startsWith("the USB HID library could not start"));
}

TEST_F(HidMeterDeviceTest, TheSessionTellsAMeterProblemOnceEachTimeItAppears) {
    FakeHidMeter& meter = bus.plugIn("KOR0001");
    meter.refusePermission(true);
    HidMeterDevice device(clock);
    MeterSession session(device, clock);
    QStringList told;
    QObject::connect(&session, &MeterSession::meterProblem,
                     [&](const QString& text) { told << text; });
    session.MainTimerTimer();
    session.MainTimerTimer();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(MeterUdevRule));

    meter.refusePermission(false);
    // Opening now succeeds and the session connects, which clears the told problem so it can be
    // told again.
    session.MainTimerTimer(); // connects
    meter.refusePermission(true);
    bus.unplug(meter);
    bus.plugBackIn(meter);
    // Eight ticks give the polls on the vanished path time to fail and end the connection, and the
    // probing after it time to meet the refusal again.
    for (int tick = 0; tick < 8; ++tick) {
        session.MainTimerTimer();
    }
    // Exactly two: the refusal is told once when it appears again, not on every tick.
    EXPECT_EQ(told.size(), 2);
}

TEST_F(HidMeterDeviceTest, DevicesListsTheAttachedMetersWithTheirSerialNumbers) {
    bus.plugIn("KOR0001");
    FakeHidMeter& locked = bus.plugIn("KOR0002");
    locked.refusePermission(true);
    bus.unplug(locked);
    // Nodes go 0 for KOR0001, 1 for KOR0002, then 2 after the replug, which is the path listed
    // below.
    bus.plugBackIn(locked); // found again, under a new path
    {
        Streams streams;
        // A meter that may not be opened still lets the listing exit with 0; its problem goes to
        // err.
        EXPECT_EQ(cli::RunDevices({}, streams.out, streams.err), 0);
        EXPECT_EQ(readAll(streams.out), "KOR0001\t/dev/hidraw0\tready\n"
                                        "KOR0002\t/dev/hidraw2\tno permission\n");
        const QString err = readAll(streams.err);
        EXPECT_TRUE(err.startsWith("kor57-cli devices: the meter KOR0002 (/dev/hidraw2)"));
        EXPECT_TRUE(err.contains(MeterUdevRule));
    }
    EXPECT_EQ(bus.openHandles(), 0);
    EXPECT_EQ(bus.misuse(), QStringList());

    FakeHidBus empty(clock);
    Streams streams;
    // On the empty bus the plain listing also exits with 0 and says why on err; the --all form
    // ends with 2.
    EXPECT_EQ(cli::RunDevices({}, streams.out, streams.err), 0);
    EXPECT_EQ(readAll(streams.out), "");
    EXPECT_EQ(readAll(streams.err),
              "kor57-cli devices: no meter is attached (USB vendor 04d9, product e000)\n");
    EXPECT_EQ(cli::RunDevices({"--all"}, streams.out, streams.err), 2);
}

} // namespace
} // namespace kor57::test
