#pragma once

// A stand-in for the hidapi library. This test program defines the hid_* functions itself (in
// fake_hidapi.cpp), so the real USB backend, HidMeterDevice, runs against simulated meters
// seen as HID reports, and libhidapi is not linked at all.
//
// Each meter on the fake bus is a SimulatedMeter behind the meter's USB interface: 8-byte
// output reports (with the report number 0 before them) carry a 7-byte command, or the four
// parts of a 32-byte data block after the clock command; the 32-byte answer comes back as
// four 8-byte input reports, a little after the command (as a real meter's answer arrives a
// poll interval of the USB bus later). Every open handle gets its own copy of the input
// reports that arrive while it is open, as hidraw gives them.

#include "platform/clock.h"
#include "simulator/simulated_meter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

struct hid_device_;

namespace kor57::test {

// How long a meter takes to answer a command, in milliseconds.
constexpr int FakeReplyLatencyMs = 2;

class FakeHidBus;

// One meter attached to the fake bus.
class FakeHidMeter {
public:
    SimulatedMeter& meter() { return *meter_; }
    const QString& serialNumber() const { return serial_; }
    // "/dev/hidrawN": each plug-in gives the meter a new N, as the system does.
    QByteArray path() const;
    bool plugged() const { return plugged_; }

    // Faults. Opening it fails as for a user the udev rule does not let in.
    void refusePermission(bool refuse) { permissionRefused_ = refuse; }
    // The meter is pulled out when the k-th next output report is written (k from 1): that
    // write and everything after it fail, and enumeration no longer lists it. After
    // replugMs of the clock (when not negative) it is plugged in again, under a new path.
    void unplugAtReport(int k, int replugMs = -1) {
        unplugAtReport_ = k;
        replugAfterMs_ = replugMs;
    }
    // The answers to the next count commands arrive delayMs after the command.
    void delayReplies(int count, int delayMs) {
        delayedReplies_ = count;
        replyDelayMs_ = delayMs;
    }
    // The answers to the next count commands never come.
    void dropReplies(int count) { droppedReplies_ = count; }

    // The traffic it saw.
    int reportsWritten() const { return reportsWritten_; }
    int reportsRead() const { return reportsRead_; }
    int blocksWritten() const { return blocksWritten_; }
    int opens() const { return opens_; }

private:
    friend class FakeHidBus;
    friend struct FakeHidAccess;
    struct InputReport {
        std::array<quint8, 8> bytes{};
        qint64 arrivalMs = 0;
    };

    FakeHidMeter(FakeHidBus& bus, std::unique_ptr<SimulatedMeter> meter, QString serial, int node);
    void takeOutputReport(const unsigned char* payload);
    void collectReply();

    FakeHidBus& bus_;
    std::unique_ptr<SimulatedMeter> meter_;
    QString serial_;
    int node_;
    bool plugged_ = true;
    bool permissionRefused_ = false;
    int unplugAtReport_ = 0;
    int replugAfterMs_ = -1;
    qint64 unpluggedAtMs_ = 0;
    int delayedReplies_ = 0;
    int replyDelayMs_ = 0;
    int droppedReplies_ = 0;
    std::vector<InputReport> inFlight_; // answers on their way, by arrival
    bool awaitingBlock_ = false;        // the clock command came: its data block follows
    std::vector<quint8> block_;
    int reportsWritten_ = 0;
    int reportsRead_ = 0;
    int blocksWritten_ = 0;
    int opens_ = 0;
};

// The fake USB bus. The hid_* functions work on the one made last, until it ends.
class FakeHidBus {
public:
    explicit FakeHidBus(ManualClock& clock);
    ~FakeHidBus();
    FakeHidBus(const FakeHidBus&) = delete;
    FakeHidBus& operator=(const FakeHidBus&) = delete;

    // Plugs in a new meter: a simulated meter with these options and serial number.
    FakeHidMeter& plugIn(const QString& serialNumber, const QString& simulatorOptions = {});
    void unplug(FakeHidMeter& meter);
    void plugBackIn(FakeHidMeter& meter);
    // hid_init fails from now on.
    void failInit() { initFails_ = true; }

    // Every way the library was used wrongly: a report without its report number or of
    // another length than the meter's, a call on a handle that is not open, a blocking read,
    // an enumeration not freed. Empty when it was used well.
    QStringList misuse() const;
    int openHandles() const { return static_cast<int>(handles_.size()); }

    ManualClock& clock() { return clock_; }

private:
    friend class FakeHidMeter;
    friend struct FakeHidAccess;
    void deliver();

    ManualClock& clock_;
    FakeHidBus* previous_;
    std::vector<std::unique_ptr<FakeHidMeter>> meters_;
    std::vector<std::unique_ptr<hid_device_>> handles_;
    int nextNode_ = 0;
    bool initFails_ = false;
    int enumerationsOpen_ = 0;
    QStringList misuse_;
    std::wstring error_ = L"Success";
};

} // namespace kor57::test
