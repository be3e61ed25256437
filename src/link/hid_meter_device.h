#pragma once

#include "link/meter_device.h"
#include "platform/clock.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

struct hid_device_;

namespace kor57 {

// The udev rule that lets a normal user open the meter on Linux, as the sources hold it.
inline constexpr char MeterUdevRule[] = "packaging/60-kor57-meter.rules";

// One meter attached on USB, as the system lists it.
struct AttachedMeter {
    QString serialNumber; // its USB serial number string; empty when it has none
    QByteArray path;      // the system's device path (on Linux /dev/hidrawN)
    // Only when the list was made with probeAccess: whether this user may open it.
    std::optional<bool> accessible;
};

// The meters attached now: every HID device with the meter's vendor and product id, in the
// order the system lists them, interfaces of one meter (the same serial number) counted once.
// With probeAccess each meter is opened and closed once, to learn whether this user may open
// it. A failure with the reason when the USB library cannot start.
Result<std::vector<AttachedMeter>> listAttachedMeters(bool probeAccess);

// The words for a meter in messages: its serial number and its device path.
QString attachedMeterName(const AttachedMeter& meter);

// What the user reads when a meter is attached but this user may not open it: it names the
// udev rule and how to install it.
QString meterPermissionText(const AttachedMeter& meter);

// The meter on USB, through hidapi. Commands and data blocks go out as output reports and
// replies are collected from input reports (see hid_report_framing.h). hidapi has no write
// time-out, so only the read time-out is used.
//
// Which meter open takes: the one with the serial number asked for (and no other); without
// one, the only meter attached. When several are attached and none was asked for, it stays
// with the meter it opened last if that one is among them, so that a meter plugged in beside
// it takes nothing over; otherwise it opens none and says why (openProblem), rather than
// pick one at random and mix the data of two meters.
class HidMeterDevice final : public MeterDevice {
public:
    // The clock measures the read time-out. serialNumber chooses the meter; empty for the
    // only one attached.
    explicit HidMeterDevice(Clock& clock, QString serialNumber = {});
    ~HidMeterDevice() override;
    HidMeterDevice(const HidMeterDevice&) = delete;
    HidMeterDevice& operator=(const HidMeterDevice&) = delete;

    int close() override;
    int flushInput() override;
    int getSerialNumber(int index, std::span<char> buffer) override;
    int open(quint16 vendorId, quint16 productId) override;
    int read(std::span<quint8> buffer) override;
    int setTimeouts(int readMs, int writeMs) override;
    int writeCommand(std::span<const quint8> command) override;
    int writeData(std::span<const quint8> block) override;
    QString openProblem() const override { return problem_; }

private:
    int writeReports(std::span<const quint8> bytes);
    const AttachedMeter* chooseMeter(const std::vector<AttachedMeter>& meters);

    Clock& clock_;
    QString serialNumber_;
    hid_device_* device_ = nullptr;
    bool initialised_ = false;
    int readTimeoutMs_ = 1000;
    std::optional<AttachedMeter> lastOpened_;
    QString problem_;
};

} // namespace kor57
