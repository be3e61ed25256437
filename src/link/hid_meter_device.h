#pragma once

#include "link/meter_device.h"
#include "platform/clock.h"

struct hid_device_;

namespace kor57 {

// The meter on USB, through hidapi. Commands and data blocks go out as output reports and
// replies are collected from input reports (see hid_report_framing.h). hidapi has no write
// time-out, so only the read time-out is used.
class HidMeterDevice final : public MeterDevice {
public:
    // The clock measures the read time-out.
    explicit HidMeterDevice(Clock& clock);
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

private:
    int writeReports(std::span<const quint8> bytes);

    Clock& clock_;
    hid_device_* device_ = nullptr;
    bool initialised_ = false;
    int readTimeoutMs_ = 1000;
};

} // namespace kor57
