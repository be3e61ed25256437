#pragma once

#include "link/command_packet.h"
#include "link/meter_device.h"
#include "platform/clock.h"
#include "simulator/room_sound.h"
#include "simulator/simulator_options.h"

#include <QString>
#include <memory>
#include <optional>
#include <random>

namespace kor57 {

// Range codes of the meter, in the order the LEVEL key steps through them.
namespace MeterRange {
constexpr quint8 Low = 0x11;    // 30-90 dB
constexpr quint8 Middle = 0x22; // 50-110 dB
constexpr quint8 High = 0x44;   // 70-130 dB
constexpr quint8 Wide = 0x88;   // 30-130 dB
} // namespace MeterRange

// MAX/MIN display codes: the held maximum, the held minimum, both blinking over the current level.
namespace MaxMinDisplay {
constexpr quint8 Off = 0x00;
constexpr quint8 Max = 0x11;
constexpr quint8 Min = 0x22;
constexpr quint8 Both = 0x44;
} // namespace MaxMinDisplay

// Bits of the live reply's status byte (byte 1) and memory byte (byte 2).
namespace LiveStatus {
constexpr quint8 Recording = 0x01;
constexpr quint8 MaxMinOn = 0x04;
constexpr quint8 AWeighting = 0x08;
constexpr quint8 Fast = 0x10;
constexpr quint8 Under = 0x40;
constexpr quint8 Over = 0x80;
constexpr quint8 MemoryFull = 0x10; // byte 2
} // namespace LiveStatus

// The meter's key-driven settings and held levels.
struct SimulatedMeterState {
    bool aWeighting = true;
    bool fast = true;
    quint8 range = MeterRange::Low;
    bool maxMinOn = false;
    quint8 maxMinDisplay = MaxMinDisplay::Off;
    int heldMaxTenths = 0;
    int heldMinTenths = 0;
    bool recording = false;
    double meterClockOffsetDays = 0.0; // the meter's clock relative to the computer's
};

// The logger memory, as far as the live reading sees it: samples taken while recording fill
// it; when it is full recording stops and the memory-full bit is set.
// (The download and set-up commands will keep their data sets here.)
struct SimulatedLogger {
    static constexpr qint64 CapacitySamples = 64128; // 2-byte samples in the logger memory
    qint64 usedSamples = 0;
    int intervalSeconds = 1;
    qint64 recordedMs = 0; // time recorded since the last sample
    bool full() const { return usedSamples >= CapacitySamples; }
};

// The meter itself, in process, reached only through the eight device entries. It keeps its
// own settings and clock, answers the connect probe and the live reading, obeys the keys, and
// makes the sound of a room from a seeded generator. Time comes from the given clock.
//
// Replies are made when a command is written and delivered by the next read; a read with no
// answer waits for the read time-out (on the clock) and fails.
class SimulatedMeter final : public MeterDevice {
public:
    explicit SimulatedMeter(Clock& clock, SimulatorOptions options = {});

    int close() override;
    int flushInput() override;
    int getSerialNumber(int index, std::span<char> buffer) override;
    int open(quint16 vendorId, quint16 productId) override;
    int read(std::span<quint8> buffer) override;
    int setTimeouts(int readMs, int writeMs) override;
    int writeCommand(std::span<const quint8> command) override;
    int writeData(std::span<const quint8> block) override;

    const SimulatedMeterState& state() const { return state_; }
    const SimulatedLogger& logger() const { return logger_; }
    const SimulatorOptions& options() const { return options_; }
    bool isOpen() const { return open_; }

    // The level the meter shows now with its weighting and response, in tenths of a dB,
    // before the range limits.
    int measuredTenths();

    // The range's limits in tenths of a dB.
    static int rangeLowTenths(quint8 range);
    static int rangeHighTenths(quint8 range);

private:
    void advanceTo(qint64 tickMs);
    void handleCommand(const CommandPacket& packet);
    void pressKey(quint8 code);
    ReplyBuffer probeReply(const CommandPacket& packet) const;
    ReplyBuffer liveReply(const CommandPacket& packet);
    void frame(ReplyBuffer& reply) const;
    double selectedEnergy() const;
    int currentTenths() const;
    bool readFails();

    Clock& clock_;
    SimulatorOptions options_;
    RoomSound sound_;
    std::mt19937 faultRandom_;
    SimulatedMeterState state_;
    SimulatedLogger logger_;

    bool open_ = false;
    int readTimeoutMs_ = 1000;
    std::optional<ReplyBuffer> pendingReply_; // the answer to the last command written
    std::optional<ReplyBuffer> staleReply_;   // an earlier answer nobody read
    qint64 readCount_ = 0;

    bool started_ = false;
    qint64 lastTickMs_ = 0;
    qint64 residualMs_ = 0;
    // Exponentially averaged energies: A and C weighting, FAST and SLOW response.
    double energyAFast_ = 0.0;
    double energyASlow_ = 0.0;
    double energyCFast_ = 0.0;
    double energyCSlow_ = 0.0;
};

// Builds the simulated meter from the text after "--simulate=". On a bad option returns null
// and puts the reason in error (when given).
std::unique_ptr<SimulatedMeter> createSimulatedMeter(const QString& options, Clock& clock,
                                                     QString* error = nullptr);

} // namespace kor57
