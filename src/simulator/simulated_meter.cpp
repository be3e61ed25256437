#include "simulator/simulated_meter.h"

#include "platform/date_time.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kor57 {

namespace {
constexpr qint64 SoundStepMs = 25;
// After a long pause (a suspended program) only the last minute of sound is played through.
constexpr qint64 MaxCatchUpMs = 60'000;
constexpr double FastTimeConstantS = 0.125;
constexpr double SlowTimeConstantS = 1.0;

quint8 toBcd(int value) {
    value = std::clamp(value, 0, 99);
    return static_cast<quint8>(((value / 10) << 4) | (value % 10));
}

void putLevel(ReplyBuffer& reply, int offset, int tenths) {
    const auto value = static_cast<quint16>(std::clamp(tenths, 0, 0xFFFF));
    reply.bytes[static_cast<std::size_t>(offset)] = static_cast<quint8>(value >> 8);
    reply.bytes[static_cast<std::size_t>(offset + 1)] = static_cast<quint8>(value);
}

int tenthsOf(double energy) {
    if (energy <= 0.0) {
        return 0;
    }
    return static_cast<int>(std::lround(100.0 * std::log10(energy)));
}
} // namespace

SimulatedMeter::SimulatedMeter(Clock& clock, SimulatorOptions options)
    : clock_(clock), options_(std::move(options)), sound_(options_.seed),
      faultRandom_(options_.seed ^ 0x9E3779B9u) {
    if (options_.memoryFull) {
        logger_.usedSamples = SimulatedLogger::CapacitySamples;
    }
}

int SimulatedMeter::rangeLowTenths(quint8 range) {
    switch (range) {
    case MeterRange::Middle:
        return 500;
    case MeterRange::High:
        return 700;
    default:
        return 300;
    }
}

int SimulatedMeter::rangeHighTenths(quint8 range) {
    switch (range) {
    case MeterRange::Low:
        return 900;
    case MeterRange::Middle:
        return 1100;
    default:
        return 1300;
    }
}

void SimulatedMeter::advanceTo(qint64 tickMs) {
    if (!started_) {
        started_ = true;
        lastTickMs_ = tickMs;
        energyAFast_ = energyASlow_ = sound_.energyA();
        energyCFast_ = energyCSlow_ = sound_.energyC();
        return;
    }
    qint64 elapsed = tickMs - lastTickMs_;
    lastTickMs_ = tickMs;
    if (elapsed <= 0) {
        return;
    }

    // The logger takes one sample per interval while recording, until its memory is full.
    if (state_.recording) {
        logger_.recordedMs += elapsed;
        const qint64 intervalMs = std::max(1, logger_.intervalSeconds) * 1000LL;
        const qint64 samples = logger_.recordedMs / intervalMs;
        logger_.recordedMs %= intervalMs;
        logger_.usedSamples =
            std::min(SimulatedLogger::CapacitySamples, logger_.usedSamples + samples);
        if (logger_.full()) {
            state_.recording = false;
        }
    }

    elapsed = std::min(elapsed, MaxCatchUpMs) + residualMs_;
    const qint64 steps = elapsed / SoundStepMs;
    residualMs_ = elapsed % SoundStepMs;
    const double dt = SoundStepMs / 1000.0;
    const double fast = 1.0 - std::exp(-dt / FastTimeConstantS);
    const double slow = 1.0 - std::exp(-dt / SlowTimeConstantS);
    for (qint64 i = 0; i < steps; ++i) {
        sound_.step(dt);
        energyAFast_ += (sound_.energyA() - energyAFast_) * fast;
        energyASlow_ += (sound_.energyA() - energyASlow_) * slow;
        energyCFast_ += (sound_.energyC() - energyCFast_) * fast;
        energyCSlow_ += (sound_.energyC() - energyCSlow_) * slow;
        if (state_.maxMinOn) {
            const int level = currentTenths();
            state_.heldMaxTenths = std::max(state_.heldMaxTenths, level);
            state_.heldMinTenths = std::min(state_.heldMinTenths, level);
        }
    }
}

double SimulatedMeter::selectedEnergy() const {
    return state_.aWeighting ? (state_.fast ? energyAFast_ : energyASlow_)
                             : (state_.fast ? energyCFast_ : energyCSlow_);
}

int SimulatedMeter::currentTenths() const {
    // What the meter shows: the measured level held within the range's limits.
    return std::clamp(tenthsOf(selectedEnergy()), rangeLowTenths(state_.range),
                      rangeHighTenths(state_.range));
}

int SimulatedMeter::measuredTenths() {
    advanceTo(clock_.tickMs());
    return tenthsOf(selectedEnergy());
}

int SimulatedMeter::close() {
    open_ = false;
    pendingReply_.reset();
    staleReply_.reset();
    return 0;
}

int SimulatedMeter::flushInput() {
    if (!open_) {
        return 1;
    }
    staleReply_.reset();
    return 0;
}

int SimulatedMeter::getSerialNumber(int /*index*/, std::span<char> buffer) {
    if (buffer.empty()) {
        return 1;
    }
    buffer[0] = '\0';
    if (!open_) {
        return 1;
    }
    const auto count =
        std::min(static_cast<std::size_t>(options_.serialNumber.size()), buffer.size() - 1);
    std::memcpy(buffer.data(), options_.serialNumber.constData(), count);
    buffer[count] = '\0';
    return 0;
}

int SimulatedMeter::open(quint16 vendorId, quint16 productId) {
    close();
    if (options_.unplugged || vendorId != MeterVendorId || productId != MeterProductId) {
        return 1;
    }
    open_ = true;
    return 0;
}

bool SimulatedMeter::readFails() {
    ++readCount_;
    if (options_.failEvery > 0 && readCount_ % options_.failEvery == 0) {
        return true;
    }
    if (options_.failProbability > 0.0) {
        const double draw = static_cast<double>(faultRandom_()) / 4294967296.0;
        return draw < options_.failProbability;
    }
    return false;
}

int SimulatedMeter::read(std::span<quint8> buffer) {
    if (!open_) {
        return 1;
    }
    std::optional<ReplyBuffer>& source = pendingReply_ ? pendingReply_ : staleReply_;
    if (!source || readFails()) {
        source.reset();
        clock_.sleepMs(readTimeoutMs_); // nothing arrives before the time-out
        return 1;
    }
    const std::size_t count = std::min(buffer.size(), source->bytes.size());
    std::copy_n(source->bytes.begin(), count, buffer.begin());
    source.reset();
    return 0;
}

int SimulatedMeter::setTimeouts(int readMs, int /*writeMs*/) {
    if (!open_ || readMs < 0) {
        return 1;
    }
    readTimeoutMs_ = readMs;
    return 0;
}

int SimulatedMeter::writeCommand(std::span<const quint8> command) {
    if (!open_ || command.size() != static_cast<std::size_t>(CommandLength)) {
        return 1;
    }
    CommandPacket packet;
    std::copy(command.begin(), command.end(), packet.bytes.begin());
    if (packet[0] != CommandStart || packet[6] != CommandEnd) {
        return 0; // written, but the meter ignores a malformed command
    }
    if (pendingReply_) {
        staleReply_ = pendingReply_; // an answer nobody read stays waiting
        pendingReply_.reset();
    }
    handleCommand(packet);
    return 0;
}

int SimulatedMeter::writeData(std::span<const quint8> block) {
    if (!open_ || block.size() != static_cast<std::size_t>(BlockLength)) {
        return 1;
    }
    // The clock block after "t" will be taken here once the meter's set-up commands exist.
    return 0;
}

void SimulatedMeter::handleCommand(const CommandPacket& packet) {
    advanceTo(clock_.tickMs());
    switch (packet[1]) {
    case MeterCommand::Probe:
        pendingReply_ = probeReply(packet);
        break;
    case MeterCommand::LiveReading:
        pendingReply_ = liveReply(packet);
        break;
    case MeterCommand::Abandon:
        pendingReply_.reset(); // whatever was under way is dropped
        staleReply_.reset();
        break;
    case MeterCommand::KeyRec:
    case MeterCommand::KeyLevel:
    case MeterCommand::KeyMaxMin:
    case MeterCommand::KeyMaxMinOff:
    case MeterCommand::KeyWeighting:
    case MeterCommand::KeyResponse:
        pressKey(packet[1]);
        break;
    default:
        // Memory transfer, clock, memory bytes, information and erase are not answered yet:
        // the read that follows times out.
        break;
    }
}

void SimulatedMeter::pressKey(quint8 code) {
    switch (code) {
    case MeterCommand::KeyRec:
        state_.recording = !state_.recording && !logger_.full();
        logger_.recordedMs = 0;
        break;
    case MeterCommand::KeyLevel:
        switch (state_.range) {
        case MeterRange::Low:
            state_.range = MeterRange::Middle;
            break;
        case MeterRange::Middle:
            state_.range = MeterRange::High;
            break;
        case MeterRange::High:
            state_.range = MeterRange::Wide;
            break;
        default:
            state_.range = MeterRange::Low;
            break;
        }
        break;
    case MeterCommand::KeyMaxMin:
        if (!state_.maxMinOn) {
            state_.maxMinOn = true;
            state_.maxMinDisplay = MaxMinDisplay::Max;
            state_.heldMaxTenths = state_.heldMinTenths = currentTenths();
        } else if (state_.maxMinDisplay == MaxMinDisplay::Max) {
            state_.maxMinDisplay = MaxMinDisplay::Min;
        } else if (state_.maxMinDisplay == MaxMinDisplay::Min) {
            state_.maxMinDisplay = MaxMinDisplay::Both;
        } else {
            state_.maxMinDisplay = MaxMinDisplay::Max;
        }
        break;
    case MeterCommand::KeyMaxMinOff:
        state_.maxMinOn = false;
        state_.maxMinDisplay = MaxMinDisplay::Off;
        break;
    case MeterCommand::KeyWeighting:
        state_.aWeighting = !state_.aWeighting;
        break;
    case MeterCommand::KeyResponse:
        state_.fast = !state_.fast;
        break;
    default:
        break;
    }
}

void SimulatedMeter::frame(ReplyBuffer& reply) const {
    reply.bytes[0] = 0x02;
    reply.bytes[31] = 0x03;
    if (options_.corruptFraming) {
        reply.bytes[0] = 0x00;
        reply.bytes[31] = 0xFF;
    }
}

ReplyBuffer SimulatedMeter::probeReply(const CommandPacket& packet) const {
    ReplyBuffer reply;
    std::copy(packet.bytes.begin(), packet.bytes.end(), reply.bytes.begin());
    const QByteArray& model = options_.modelCode;
    for (int i = 0; i < 3 && i < model.size(); ++i) {
        reply.bytes[static_cast<std::size_t>(23 + i)] = static_cast<quint8>(model[i]);
    }
    frame(reply);
    return reply;
}

ReplyBuffer SimulatedMeter::liveReply(const CommandPacket& packet) {
    ReplyBuffer reply;
    const int measured = tenthsOf(selectedEnergy());
    quint8 status = 0;
    if (state_.recording) {
        status |= LiveStatus::Recording;
    }
    if (state_.maxMinOn) {
        status |= LiveStatus::MaxMinOn;
    }
    if (state_.aWeighting) {
        status |= LiveStatus::AWeighting;
    }
    if (state_.fast) {
        status |= LiveStatus::Fast;
    }
    if (measured < rangeLowTenths(state_.range)) {
        status |= LiveStatus::Under;
    }
    if (measured > rangeHighTenths(state_.range)) {
        status |= LiveStatus::Over;
    }
    reply.bytes[1] = status;
    reply.bytes[2] = logger_.full() ? LiveStatus::MemoryFull : 0x00;
    reply.bytes[3] = state_.range;
    reply.bytes[4] = state_.maxMinDisplay;
    putLevel(reply, 5, currentTenths());
    putLevel(reply, 11, state_.maxMinOn ? state_.heldMaxTenths : currentTenths());
    putLevel(reply, 13, state_.maxMinOn ? state_.heldMinTenths : currentTenths());

    const QDateTime meterTime = fromDateTime(clock_.now() + state_.meterClockOffsetDays);
    reply.bytes[15] = toBcd(meterTime.time().second());
    reply.bytes[16] = toBcd(meterTime.time().minute());
    reply.bytes[17] = toBcd(meterTime.time().hour());
    reply.bytes[18] = toBcd(meterTime.date().dayOfWeek() % 7);
    reply.bytes[19] = toBcd(meterTime.date().month());
    reply.bytes[20] = toBcd(meterTime.date().day());
    reply.bytes[21] = toBcd(meterTime.date().year() % 100);
    reply.bytes[30] = packet[5]; // the poll's sequence number, echoed
    frame(reply);
    return reply;
}

std::unique_ptr<SimulatedMeter> createSimulatedMeter(const QString& options, Clock& clock,
                                                     QString* error) {
    const auto parsed = parseSimulatorOptions(options, error);
    if (!parsed) {
        return nullptr;
    }
    return std::make_unique<SimulatedMeter>(clock, *parsed);
}

} // namespace kor57
