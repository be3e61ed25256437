#include "app/device_factory.h"

namespace kor57 {

namespace {

// A device with no meter behind it: every entry fails, so the program stays disconnected and
// keeps probing.
class AbsentMeterDevice final : public MeterDevice {
public:
    int close() override { return 1; }
    int flushInput() override { return 1; }
    int getSerialNumber(int, std::span<char> buffer) override {
        if (!buffer.empty()) {
            buffer[0] = '\0';
        }
        return 1;
    }
    int open(quint16, quint16) override { return 1; }
    int read(std::span<quint8>) override { return 1; }
    int setTimeouts(int, int) override { return 1; }
    int writeCommand(std::span<const quint8>) override { return 1; }
    int writeData(std::span<const quint8>) override { return 1; }
};

} // namespace

std::unique_ptr<MeterDevice> openMeterDevice(const CommandLine&, Clock&, QString*) {
    return std::make_unique<AbsentMeterDevice>();
}

} // namespace kor57
