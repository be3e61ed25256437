#include "link/hid_meter_device.h"

#include "link/hid_report_framing.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <array>

namespace kor57 {

namespace {
// Input reports drained by one flush at most, so that a chattering device cannot hold it.
constexpr int MaxFlushedReports = 256;
// Room for one input report, whatever length the device really uses.
constexpr std::size_t InputReportCapacity = 64;
} // namespace

HidMeterDevice::HidMeterDevice(Clock& clock) : clock_(clock) {}

HidMeterDevice::~HidMeterDevice() {
    close();
    if (initialised_) {
        hid_exit();
    }
}

int HidMeterDevice::close() {
    if (device_ != nullptr) {
        hid_close(device_);
        device_ = nullptr;
    }
    return 0;
}

int HidMeterDevice::flushInput() {
    if (device_ == nullptr) {
        return 1;
    }
    std::array<unsigned char, InputReportCapacity> report{};
    for (int i = 0; i < MaxFlushedReports; ++i) {
        if (hid_read_timeout(device_, report.data(), report.size(), 0) <= 0) {
            break;
        }
    }
    return 0;
}

int HidMeterDevice::getSerialNumber(int /*index*/, std::span<char> buffer) {
    if (buffer.empty()) {
        return 1;
    }
    buffer[0] = '\0';
    if (device_ == nullptr) {
        return 1;
    }
    std::array<wchar_t, 256> text{};
    if (hid_get_serial_number_string(device_, text.data(), text.size()) != 0) {
        return 1;
    }
    text.back() = L'\0';
    serialNumberToLatin1(text.data(), buffer);
    return 0;
}

int HidMeterDevice::open(quint16 vendorId, quint16 productId) {
    close();
    if (!initialised_) {
        if (hid_init() != 0) {
            return 1;
        }
        initialised_ = true;
    }
    device_ = hid_open(vendorId, productId, nullptr);
    return device_ != nullptr ? 0 : 1;
}

int HidMeterDevice::read(std::span<quint8> buffer) {
    if (device_ == nullptr) {
        return 1;
    }
    ReplyAssembler assembler(buffer.size());
    const qint64 deadline = clock_.tickMs() + readTimeoutMs_;
    std::array<unsigned char, InputReportCapacity> report{};
    while (!assembler.complete()) {
        const qint64 left = deadline - clock_.tickMs();
        if (left <= 0) {
            return 1;
        }
        const int got = hid_read_timeout(device_, report.data(), report.size(),
                                         static_cast<int>(std::min<qint64>(left, 1000)));
        if (got < 0) {
            return 1;
        }
        assembler.add(std::span<const quint8>(report.data(), static_cast<std::size_t>(got)));
    }
    std::copy(assembler.block().begin(), assembler.block().end(), buffer.begin());
    return 0;
}

int HidMeterDevice::setTimeouts(int readMs, int /*writeMs*/) {
    if (device_ == nullptr || readMs < 0) {
        return 1;
    }
    readTimeoutMs_ = readMs;
    return 0;
}

int HidMeterDevice::writeReports(std::span<const quint8> bytes) {
    if (device_ == nullptr) {
        return 1;
    }
    for (const auto& report : frameOutputReports(bytes)) {
        if (hid_write(device_, report.data(), report.size()) < 0) {
            return 1;
        }
    }
    return 0;
}

int HidMeterDevice::writeCommand(std::span<const quint8> command) {
    return writeReports(command);
}

int HidMeterDevice::writeData(std::span<const quint8> block) {
    return writeReports(block);
}

} // namespace kor57
