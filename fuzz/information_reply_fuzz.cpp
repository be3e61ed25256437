// libFuzzer target: any bytes as the meter's answer to the information command, read as the
// Data Logger Setup window and "kor57-cli info" read it. The first byte chooses which device
// entries fail, the next 32 are the reply and the rest is what the meter gives as its serial
// number (terminated or not). The exchange must end with 0 or one of its codes, and the texts
// must keep their shape whatever the bytes say.
#include "cli/setup_commands.h"
#include "link/command_exchange.h"
#include "logger/logger_setup.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A meter that answers with the fuzzer's bytes.
class FuzzMeter final : public kor57::MeterDevice {
public:
    FuzzMeter(quint8 failures, std::span<const quint8> reply, std::span<const quint8> serial)
        : failures_(failures), reply_(reply), serial_(serial) {}

    int close() override { return 0; }
    int flushInput() override { return fails(1); }
    int getSerialNumber(int /*index*/, std::span<char> buffer) override {
        // The bytes as they come, without a terminating NUL when the meter sends none.
        const std::size_t n = std::min(buffer.size(), serial_.size());
        std::memcpy(buffer.data(), serial_.data(), n);
        return fails(2);
    }
    int open(quint16 /*vendorId*/, quint16 /*productId*/) override { return fails(3); }
    int read(std::span<quint8> buffer) override {
        std::fill(buffer.begin(), buffer.end(), quint8(0));
        std::memcpy(buffer.data(), reply_.data(), std::min(buffer.size(), reply_.size()));
        return fails(4);
    }
    int setTimeouts(int /*readMs*/, int /*writeMs*/) override { return fails(5); }
    int writeCommand(std::span<const quint8> /*command*/) override { return fails(6); }
    int writeData(std::span<const quint8> /*block*/) override { return fails(7); }

private:
    int fails(int bit) const { return (failures_ >> bit) & 1; }

    quint8 failures_;
    std::span<const quint8> reply_;
    std::span<const quint8> serial_;
};

bool isInformationStatus(int status) {
    return status == kor57::StatusCode::Success || (status >= 903 && status <= 906);
}

bool isWholeNumber(const QString& text) {
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const quint8 failures = data[0];
    const std::span<const quint8> rest(data + 1, size - 1);
    const std::span<const quint8> reply = rest.first(std::min<std::size_t>(rest.size(), 32));
    const std::span<const quint8> serial = rest.subspan(reply.size());

    FuzzMeter meter(failures, reply, serial);
    kor57::ReplyBuffer buffer;
    QByteArray serialNumber;
    const int status = kor57::MeterInformationExchange(meter, buffer, serialNumber);
    if (!isInformationStatus(status) || kor57::InformationMessage(status).isEmpty()) {
        __builtin_trap();
    }
    if (status == kor57::StatusCode::Success) {
        const kor57::MeterInformation info = kor57::FormatMeterInformation(buffer, serialNumber);
        // MM/DD/20YY   hh:mm:ss, every field two characters whatever the clock bytes hold.
        if (info.meterTime.size() != 21 || serialNumber.size() >= 64 ||
            serialNumber.contains('\0') || !isWholeNumber(info.interval) ||
            !isWholeNumber(info.dataSets) || !isWholeNumber(info.memoryAvailable) ||
            info.version.isEmpty() || info.calibration94.isEmpty() ||
            !info.calibration70.endsWith(u')')) {
            __builtin_trap();
        }
    } else if (!serialNumber.isEmpty()) {
        __builtin_trap();
    }

    // The command-line tool prints the same texts; it must agree with the exchange.
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    if (sink != nullptr) {
        FuzzMeter again(failures, reply, serial);
        const int exit = kor57::cli::PrintMeterInformation(again, sink, sink);
        if (exit != (status == kor57::StatusCode::Success ? 0 : 1)) {
            __builtin_trap();
        }
    }
    return 0;
}
