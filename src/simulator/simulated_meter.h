#pragma once

#include "link/command_packet.h"
#include "link/meter_device.h"
#include "platform/clock.h"
#include "simulator/room_sound.h"
#include "simulator/simulated_eeprom.h"
#include "simulator/simulated_logger.h"
#include "simulator/simulator_options.h"

#include <QString>
#include <memory>
#include <optional>
#include <random>

namespace kor57 {

// The meter's key-driven settings and held levels.
struct SimulatedMeterState {
    bool aWeighting = true;
    bool fast = true;
    quint8 range = MeterRange::Low;
    bool maxMinOn = false;
    quint8 maxMinDisplay = MaxMinDisplay::Off;
    int heldMaxTenths = 0;
    int heldMinTenths = 0;
    bool recording = false;            // a data set is being recorded
    double meterClockOffsetDays = 0.0; // the meter's clock relative to the computer's
};

// The meter itself, in process, reached only through the eight device entries. It keeps its
// own settings and clock, answers the connect probe and the live reading, obeys the keys, and
// makes the sound of a room from a seeded generator. Time comes from the given clock.
//
// REC opens a data set in the logger memory in the meter's current response, weighting and
// range, at the recording interval the memory holds at 0x0F: the first sample at once, then
// one per interval of the clock, until REC closes it or the memory is full. While a set is
// being recorded the weighting, response and range keys are locked, so that every sample of a
// set is measured the way its mode byte says. "P" answers the memory's first 32-byte block,
// each "p" the next one (blocks of zeros past the memory's end, and no answer outside a
// transfer), "q" ends the transfer and "Q" abandons it.
//
// The set-up commands: "t" followed by the clock block sets the meter's clock (the live reply,
// the information and new records follow it); "W" and "r" write and read a byte of the
// non-volatile memory, where "W" to 0x0F also sets the logger's recording interval, taken at the
// next REC (the meter's "power off and on"); "Y" answers the information reply from the logger
// memory, the settings and the clock; "erase" empties the logger memory, ending a recording.
//
// Replies are made when a command is written and delivered by the next read; a read with no
// answer waits for the read time-out (on the clock) and fails.
//
// Every call of open, setTimeouts, writeCommand, writeData and read is a step, counted from the
// meter's start; the step faults (StepFaults) make a chosen step fail, damage the reply a chosen
// read gets, or unplug the meter at a chosen step, so that a test can fail each step of an
// operation in turn.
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
    const SimulatedEeprom& eeprom() const { return eeprom_; }
    // The firmware version the information reply reports, x 100.
    static constexpr quint8 FirmwareVersion = 105;
    bool isOpen() const { return open_; }

    // The steps taken so far: a test notes it before an operation and names the operation's
    // steps by their number from there.
    qint64 steps() const { return steps_; }
    // Sets the step faults anew (step numbers as steps() counts them). StepFaults{} plugs an
    // unplugged meter back in.
    void setStepFaults(const StepFaults& faults) { options_.stepFaults = faults; }

    // The level the meter shows now with its weighting and response, in tenths of a dB,
    // before the range limits.
    int measuredTenths();

private:
    void advanceTo(qint64 tickMs);
    void takeDueSamples(qint64 tickMs);
    void handleCommand(const CommandPacket& packet);
    void pressKey(quint8 code);
    void startRecording();
    void stopRecording();
    void downloadBlock(quint8 code);
    ReplyBuffer probeReply(const CommandPacket& packet) const;
    ReplyBuffer liveReply(const CommandPacket& packet);
    void applyClockFault(ReplyBuffer& reply);
    void frame(ReplyBuffer& reply) const;
    double selectedEnergy() const;
    DateTime meterNow() const;
    int currentTenths() const;
    bool readFails();
    // Counts one step and tells what the step faults make of it.
    enum class StepFault { None, Fails, BadReply };
    StepFault takeStep();
    // The set-up commands (simulated_meter_setup.cpp).
    void handleSetupCommand(const CommandPacket& packet);
    void takeClockBlock(std::span<const quint8> block);
    void eraseLogger();
    ReplyBuffer informationReply() const;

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
    qint64 steps_ = 0;
    qint64 liveReplyCount_ = 0; // live replies made, for the clock fault

    bool started_ = false;
    qint64 soundTickMs_ = 0; // the tick the sound has been played to
    WeightedLevels levels_;

    qint64 nextSampleTickMs_ = 0; // when the set being recorded takes its next sample
    qint64 sampleIntervalMs_ = 0;

    qint64 nextBlock_ = -1;  // the block the next "p" answers; -1 outside a transfer
    qint64 blocksAsked_ = 0; // "p" commands of this transfer

    SimulatedEeprom eeprom_;
    bool awaitingClockBlock_ = false; // "t" came; the clock block is the next data written
};

// Builds the simulated meter from the text after "--simulate=". On a bad option returns null
// and puts the reason in error (when given).
std::unique_ptr<SimulatedMeter> createSimulatedMeter(const QString& options, Clock& clock,
                                                     QString* error = nullptr);

} // namespace kor57
