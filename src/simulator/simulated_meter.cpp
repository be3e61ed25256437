/*
 * Plays the meter at the level of device calls. writeCommand hands a well-formed packet to
 * handleCommand, which brings the room sound up to the clock's tick and leaves any answer in
 * pendingReply_; the next read hands that answer over. An answer still unread when the next
 * command arrives moves to staleReply_, where a later read with nothing newer still finds it,
 * until it is read or flushInput, close or Abandon drops it. The sound feeds the displayed level,
 * MAX/MIN holding and the logger's samples, and key presses change recording, range, weighting and
 * response. Options can fail chosen calls, every n-th or random reads or one download block, and
 * can spoil the framing or the clock bytes.
 */
#include "simulator/simulated_meter.h"

#include "platform/date_time.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kor57 {

namespace {
// The sound is stepped in 25 ms increments, 40 per second of clock time.
constexpr qint64 SoundStepMs = 25;
// After a long pause (a suspended program) only the last minute of sound is played through.
constexpr qint64 MaxCatchUpMs = 60'000;

void putLevel(ReplyBuffer& reply, int offset, int tenths) {
    // Negative levels are written as 0, and the value is capped at 16 bits before the big-endian
    // write.
    writeBigEndian16(reply.bytes, offset, std::clamp(tenths, 0, 0xFFFF));
}
} // namespace

// The fault draws come from a separate generator with a seed derived from the same one, so drawing
// faults never shifts the sound.
SimulatedMeter::SimulatedMeter(Clock& clock, SimulatorOptions options)
    : clock_(clock), options_(std::move(options)), sound_(options_.seed),
      faultRandom_(options_.seed ^ 0x9E3779B9u), levels_(sound_) {
    // The interval setting goes to both the logger and the memory so that both report it. The demo
    // sets are dated by the meter's own clock.
    logger_.setIntervalSetting(options_.recordingInterval);
    eeprom_.write(image::IntervalPos, options_.recordingInterval);
    RecordDemoSets(logger_, meterNow(), options_.seed, options_.demoSets, options_.memoryFull);
}

DateTime SimulatedMeter::meterNow() const {
    return clock_.now() + state_.meterClockOffsetDays;
}

// The first call only sets the sound's time origin and restarts the averages from the present
// sound.
void SimulatedMeter::advanceTo(qint64 tickMs) {
    if (!started_) {
        started_ = true;
        soundTickMs_ = tickMs;
        levels_ = WeightedLevels(sound_);
        return;
    }
    // After a gap longer than a minute, time jumps to one minute before the tick. Samples due in
    // the skipped span are taken at the unchanged level.
    if (tickMs - soundTickMs_ > MaxCatchUpMs) {
        // The pause is not played through: samples due in it hold the level as it was.
        soundTickMs_ = tickMs - MaxCatchUpMs;
        takeDueSamples(soundTickMs_);
    }
    const double dt = SoundStepMs / 1000.0;
    // Only whole 25 ms steps are taken, and a remainder waits for the next call. For example, from
    // 960 ms to a tick at 1,000 ms, one step reaches 985 ms and 15 ms carry over.
    while (soundTickMs_ + SoundStepMs <= tickMs) {
        sound_.step(dt);
        levels_.follow(sound_, dt);
        soundTickMs_ += SoundStepMs;
        // At every step, MAX and MIN follow the displayed level as clamped to the range.
        if (state_.maxMinOn) {
            const int level = currentTenths();
            state_.heldMaxTenths = std::max(state_.heldMaxTenths, level);
            state_.heldMinTenths = std::min(state_.heldMinTenths, level);
        }
        // Samples are taken after each step, so a sample falling due uses the level reached by
        // then.
        takeDueSamples(soundTickMs_);
    }
}

void SimulatedMeter::takeDueSamples(qint64 tickMs) {
    // After the catch-up jump, several samples can fall due at once. A refused sample means the
    // memory is full, so the record is closed and recording ends.
    while (state_.recording && nextSampleTickMs_ <= tickMs) {
        if (!logger_.appendSample(currentTenths())) {
            stopRecording(); // the memory is full
            return;
        }
        nextSampleTickMs_ += sampleIntervalMs_;
    }
}

void SimulatedMeter::startRecording() {
    // A setting of 0 or above 60 records at 2 s.
    const int interval = SimulatedLogger::samplingInterval(logger_.intervalSetting());
    if (!logger_.startRecord(meterNow(), interval,
                             RecordMode(state_.fast, state_.aWeighting, state_.range))) {
        return; // the memory is full
    }
    state_.recording = true;
    sampleIntervalMs_ = interval * 1000LL;
    // Starting the schedule at the present sound time makes the first sample the level at the key
    // press. The next one follows an interval later, e.g. 2,000 ms for a 2 s setting.
    nextSampleTickMs_ = soundTickMs_; // the first sample is the level at the press
    takeDueSamples(soundTickMs_);
}

void SimulatedMeter::stopRecording() {
    logger_.closeRecord();
    state_.recording = false;
}

double SimulatedMeter::selectedEnergy() const {
    return levels_.energy(state_.aWeighting, state_.fast);
}

int SimulatedMeter::currentTenths() const {
    // What the meter shows: the measured level held within the range's limits.
    return std::clamp(levelTenths(selectedEnergy()), MeterRange::lowTenths(state_.range),
                      MeterRange::highTenths(state_.range));
}

// Unlike currentTenths, this first brings the sound up to the clock and does not clamp to the
// range.
int SimulatedMeter::measuredTenths() {
    advanceTo(clock_.tickMs());
    return levelTenths(selectedEnergy());
}

int SimulatedMeter::close() {
    // Any waiting answers and a pending clock block are forgotten too, so a reopened device starts
    // with nothing to read.
    open_ = false;
    awaitingClockBlock_ = false;
    pendingReply_.reset();
    staleReply_.reset();
    return 0;
}

int SimulatedMeter::flushInput() {
    if (!open_) {
        return 1;
    }
    // Only the stale answer is dropped; the answer to the last command stays readable.
    staleReply_.reset();
    return 0;
}

int SimulatedMeter::getSerialNumber(int /*index*/, std::span<char> buffer) {
    // With a non-empty buffer, the string is terminated before anything can fail, so a failure
    // still leaves an empty string. A serial that does not fit is cut: a 10-character serial in 8
    // bytes gives 7 characters and the terminator.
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

SimulatedMeter::StepFault SimulatedMeter::takeStep() {
    // Each call to open, read, setTimeouts, writeCommand or writeData is one step. From the unplug
    // step on, every step fails and closes the device. fail and badReply each hit a single step.
    const qint64 step = ++steps_;
    const StepFaults& faults = options_.stepFaults;
    if (faults.unplug > 0 && step >= faults.unplug) {
        close(); // the device went with the meter
        return StepFault::Fails;
    }
    if (step == faults.fail) {
        return StepFault::Fails;
    }
    if (step == faults.badReply) {
        return StepFault::BadReply;
    }
    return StepFault::None;
}

int SimulatedMeter::open(quint16 vendorId, quint16 productId) {
    // The step is taken whether or not the ids match, so step numbers count every attempt.
    close();
    const StepFault fault = takeStep();
    if (fault == StepFault::Fails || options_.unplugged || vendorId != MeterVendorId ||
        productId != MeterProductId) {
        return 1;
    }
    open_ = true;
    return 0;
}

bool SimulatedMeter::readFails() {
    ++readCount_;
    // failEvery fails every n-th counted read: 3 fails reads 3, 6 and 9. Otherwise a draw in [0,
    // 1) below failProbability fails the read. No draw is made while the probability is 0.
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
    // The step is counted even while the device is closed.
    const StepFault fault = takeStep();
    if (!open_) {
        return 1;
    }
    // The answer to the latest command is preferred; a stale one is served only when nothing newer
    // waits.
    std::optional<ReplyBuffer>& source = pendingReply_ ? pendingReply_ : staleReply_;
    // readFails is consulted only when an answer waits, so reads that find nothing do not count
    // towards failEvery. A failed read loses its answer and spends the read time-out on the clock.
    if (!source || readFails() || fault == StepFault::Fails) {
        source.reset();
        clock_.sleepMs(readTimeoutMs_); // nothing arrives before the time-out
        return 1;
    }
    ReplyBuffer reply = *source;
    source.reset();
    if (fault == StepFault::BadReply) {
        // A bad reply has its first two bytes and its last byte inverted.
        for (const int position : {0, 1, BlockLength - 1}) {
            reply.bytes[static_cast<std::size_t>(position)] ^= 0xFF;
        }
    }
    const std::size_t count = std::min(buffer.size(), reply.bytes.size());
    std::copy_n(reply.bytes.begin(), count, buffer.begin());
    return 0;
}

int SimulatedMeter::setTimeouts(int readMs, int /*writeMs*/) {
    // Only the read time-out is kept, and a negative one is refused.
    if (takeStep() == StepFault::Fails || !open_ || readMs < 0) {
        return 1;
    }
    readTimeoutMs_ = readMs;
    return 0;
}

int SimulatedMeter::writeCommand(std::span<const quint8> command) {
    if (takeStep() == StepFault::Fails || !open_ ||
        command.size() != static_cast<std::size_t>(CommandLength)) {
        return 1;
    }
    CommandPacket packet;
    std::copy(command.begin(), command.end(), packet.bytes.begin());
    // A command with the failing code is refused before it is looked at. No state changes, and the
    // waiting answer stays where it was.
    if (packet[CommandByte::Code] == options_.failWriteCode) {
        return 1; // the fault: this command never reaches the meter
    }
    if (packet[CommandByte::Start] != CommandStart || packet[CommandByte::End] != CommandEnd) {
        return 0; // written, but the meter ignores a malformed command
    }
    // Because the unread answer is moved aside, a command that makes no answer leaves a later read
    // the older one. Such commands include an unknown code, DownloadEnd and an ignored
    // DownloadNext.
    if (pendingReply_) {
        staleReply_ = pendingReply_; // an answer nobody read stays waiting
        pendingReply_.reset();
    }
    handleCommand(packet);
    return 0;
}

int SimulatedMeter::writeData(std::span<const quint8> block) {
    if (takeStep() == StepFault::Fails || !open_ ||
        block.size() != static_cast<std::size_t>(BlockLength)) {
        return 1;
    }
    takeClockBlock(block);
    return 0;
}

void SimulatedMeter::handleCommand(const CommandPacket& packet) {
    // Bringing the sound up to now first means replies and key presses see the present level.
    advanceTo(clock_.tickMs());
    switch (packet[CommandByte::Code]) {
    case MeterCommand::Probe:
        pendingReply_ = probeReply(packet);
        break;
    case MeterCommand::LiveReading:
        pendingReply_ = liveReply(packet);
        break;
    case MeterCommand::Abandon:
        pendingReply_.reset(); // whatever was under way is dropped
        staleReply_.reset();
        nextBlock_ = -1;
        break;
    case MeterCommand::DownloadStart:
    case MeterCommand::DownloadNext:
    case MeterCommand::DownloadEnd:
        downloadBlock(packet[CommandByte::Code]);
        break;
    case MeterCommand::KeyRec:
    case MeterCommand::KeyLevel:
    case MeterCommand::KeyMaxMin:
    case MeterCommand::KeyMaxMinOff:
    case MeterCommand::KeyWeighting:
    case MeterCommand::KeyResponse:
        pressKey(packet[CommandByte::Code]);
        break;
    case MeterCommand::ClockSet:
    case MeterCommand::MemoryWrite:
    case MeterCommand::MemoryRead:
    case MeterCommand::Information:
    case MeterCommand::Erase:
        handleSetupCommand(packet);
        break;
    default:
        break; // an unknown command is not answered: the read that follows times out
    }
}

void SimulatedMeter::downloadBlock(quint8 code) {
    switch (code) {
    case MeterCommand::DownloadStart: {
        ReplyBuffer first = logger_.block(0);
        // badFirstBlock blanks the header's two tags in the copy that is sent, not in the memory.
        if (options_.badFirstBlock) {
            first.bytes[image::HeaderTagPos] = 0x00;
            first.bytes[image::HeaderEndTagPos] = 0x00;
        }
        pendingReply_ = first;
        // Block 0 went out with the start, so DownloadNext continues at block 1.
        nextBlock_ = 1;
        blocksAsked_ = 0;
        break;
    }
    case MeterCommand::DownloadNext:
        if (nextBlock_ < 0) {
            break; // no transfer under way: nothing to answer
        }
        ++blocksAsked_;
        // At the failAtBlock-th DownloadNext no answer is made, yet the block number still
        // advances. With failAtBlock 3, block 3 is never sent and the next request gets block 4.
        if (blocksAsked_ != options_.failAtBlock) {
            pendingReply_ = logger_.block(nextBlock_);
        }
        ++nextBlock_;
        break;
    default:
        // DownloadEnd ends the transfer without an answer. DownloadNext is then ignored until the
        // next DownloadStart.
        nextBlock_ = -1;
        break;
    }
}

void SimulatedMeter::pressKey(quint8 code) {
    // The mode of a data set is fixed while it is recorded.
    const bool modeLocked = state_.recording;
    switch (code) {
    case MeterCommand::KeyRec:
        if (state_.recording) {
            stopRecording();
        } else {
            startRecording();
        }
        break;
    case MeterCommand::KeyLevel:
        if (modeLocked) {
            break;
        }
        // The range cycles Low, Middle, High, Wide and back to Low; an unknown range also goes to
        // Low.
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
        // The first press starts holding from the present displayed level and shows MAX. Later
        // presses cycle MAX, MIN, both and back to MAX. Unlike range, weighting and response,
        // MAX/MIN can be changed while recording.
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
        state_.aWeighting = modeLocked ? state_.aWeighting : !state_.aWeighting;
        break;
    case MeterCommand::KeyResponse:
        state_.fast = modeLocked ? state_.fast : !state_.fast;
        break;
    default:
        break;
    }
}

void SimulatedMeter::frame(ReplyBuffer& reply) const {
    reply.bytes[LiveReply::Start] = LiveReply::FrameStart;
    reply.bytes[LiveReply::End] = LiveReply::FrameEnd;
    // The corruption overwrites the framing just written.
    if (options_.corruptFraming) {
        reply.bytes[LiveReply::Start] = 0x00;
        reply.bytes[LiveReply::End] = 0xFF;
    }
}

ReplyBuffer SimulatedMeter::probeReply(const CommandPacket& packet) const {
    ReplyBuffer reply;
    // The reply starts as a copy of the command, and the model code is written over it. A code
    // shorter than ModelCodeLength leaves the rest of the copied bytes in place.
    std::copy(packet.bytes.begin(), packet.bytes.end(), reply.bytes.begin());
    const QByteArray& model = options_.modelCode;
    for (int i = 0; i < ProbeReply::ModelCodeLength && i < model.size(); ++i) {
        reply.bytes[static_cast<std::size_t>(ProbeReply::ModelCode + i)] =
            static_cast<quint8>(model[i]);
    }
    frame(reply);
    return reply;
}

ReplyBuffer SimulatedMeter::liveReply(const CommandPacket& packet) {
    ReplyBuffer reply;
    // The Under and Over flags use the unclamped level, while the level fields show it clamped.
    // Below the range's low limit, the display shows the limit and Under is set.
    const int measured = levelTenths(selectedEnergy());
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
    if (measured < MeterRange::lowTenths(state_.range)) {
        status |= LiveStatus::Under;
    }
    if (measured > MeterRange::highTenths(state_.range)) {
        status |= LiveStatus::Over;
    }
    reply.bytes[LiveReply::Status] = status;
    // The memory flag comes from the logger itself. While recording, it is set exactly when the
    // next sample would no longer fit.
    reply.bytes[LiveReply::Memory] = logger_.full() ? LiveStatus::MemoryFull : 0x00;
    reply.bytes[LiveReply::Range] = state_.range;
    reply.bytes[LiveReply::MaxMinCode] = state_.maxMinDisplay;
    putLevel(reply, LiveReply::Level, currentTenths());
    // With MAX/MIN off, both held fields repeat the present level.
    putLevel(reply, LiveReply::MaxLevel, state_.maxMinOn ? state_.heldMaxTenths : currentTenths());
    putLevel(reply, LiveReply::MinLevel, state_.maxMinOn ? state_.heldMinTenths : currentTenths());

    const QDateTime meterTime = fromDateTime(meterNow());
    reply.bytes[LiveReply::Second] = toBcd(meterTime.time().second());
    reply.bytes[LiveReply::Minute] = toBcd(meterTime.time().minute());
    reply.bytes[LiveReply::Hour] = toBcd(meterTime.time().hour());
    // Qt numbers the days Monday 1 to Sunday 7, so % 7 makes Sunday 0.
    reply.bytes[LiveReply::Weekday] = toBcd(meterTime.date().dayOfWeek() % 7);
    reply.bytes[LiveReply::Month] = toBcd(meterTime.date().month());
    reply.bytes[LiveReply::Day] = toBcd(meterTime.date().day());
    reply.bytes[LiveReply::Year] = toBcd(meterTime.date().year() % 100);
    reply.bytes[LiveReply::Sequence] = packet[CommandByte::Data]; // the poll's number, echoed
    // The clock fault goes in before the framing, so corruptFraming still applies on top of it.
    applyClockFault(reply);
    frame(reply);
    return reply;
}

void SimulatedMeter::applyClockFault(ReplyBuffer& reply) {
    // Every live reply is counted, and every badClockEvery-th one is spoiled: with 4, replies 4, 8
    // and 12.
    ++liveReplyCount_;
    if (options_.badClockEvery > 0 && liveReplyCount_ % options_.badClockEvery == 0) {
        reply.bytes[LiveReply::Minute] = 0x1A; // no BCD number
    }
}

std::unique_ptr<SimulatedMeter> createSimulatedMeter(const QString& options, Clock& clock,
                                                     QString* error) {
    const Result<SimulatorOptions> parsed = parseSimulatorOptions(options);
    // On a parse failure the message goes to error only when a pointer is given, and no meter is
    // made.
    if (!parsed) {
        if (error != nullptr) {
            *error = parsed.error().message;
        }
        return nullptr;
    }
    return std::make_unique<SimulatedMeter>(clock, *parsed);
}

} // namespace kor57
