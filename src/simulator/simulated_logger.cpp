/*
 * Builds the logger memory image byte by byte and fills it with generated records. A record passes
 * through startRecord, appendSample and closeRecord in that order, with recordStart_ marking the
 * open one. The header's set count and last address change only in closeRecord. recordSet drives
 * that sequence from a RoomSound. RecordDemoSets calls it for the fill set first and the demo sets
 * after, so the records lie in memory oldest first.
 */
#include "simulator/simulated_logger.h"

#include "platform/date_time.h"
#include "simulator/room_sound.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace kor57 {

namespace {

// std::span::subspan requires pos + length to stay within the vector.
std::span<quint8> at(std::vector<quint8>& bytes, qint64 pos, std::size_t length) {
    return std::span<quint8>(bytes).subspan(static_cast<std::size_t>(pos), length);
}

// One demo set: when it started (before now), how it was recorded and for how long.
struct DemoSet {
    qint64 secondsBeforeNow;
    int interval;
    int samples;
    bool fast;
    bool aWeighting;
    quint8 range;
};

// An afternoon's survey two days ago, a two-hour watch yesterday, a short check this morning
// in C weighting and a few minutes just now.
constexpr DemoSet DemoSets[] = {
    {2 * 86400 + 5 * 3600 + 20 * 60, 1, 600, true, true, MeterRange::Low},
    {86400 + 2 * 3600 + 45 * 60, 2, 3600, false, true, MeterRange::Wide},
    {6 * 3600 + 10 * 60, 10, 180, true, false, MeterRange::Middle},
    {50 * 60, 5, 240, false, true, MeterRange::Low},
};
// The long set that fills the memory, and the steps in which its sound is made.
constexpr int FillInterval = 2;
constexpr double DemoSoundStepS = 0.25;
constexpr double FillSoundStepS = 1.0;

// Each sample takes two bytes on top of a fixed overhead, so 600 samples take RecordOverhead +
// 1,200 bytes.
qint64 recordBytes(qint64 samples) {
    return image::RecordOverhead + 2 * samples;
}

// A date-time on a whole second: the meter's records hold no fractions.
DateTime wholeSecondsBefore(DateTime now, qint64 seconds) {
    // setTime rebuilds the time from hour, minute and second only, which drops the milliseconds.
    QDateTime when = fromDateTime(now).addSecs(-seconds);
    when.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    return toDateTime(when);
}

void recordSet(SimulatedLogger& logger, DateTime start, int interval, qint64 samples, bool fast,
               bool aWeighting, quint8 range, quint32 seed, double stepS) {
    // A refused start leaves the logger untouched: either the memory is full or a record is
    // already open.
    if (!logger.startRecord(start, interval, RecordMode(fast, aWeighting, range))) {
        return;
    }
    RoomSound sound(seed);
    WeightedLevels levels(sound);
    // This is the number of sound steps per sample, never less than one. A 2 s interval at 0.25 s
    // steps gives 8; at 1.0 s steps it gives 2.
    const int stepsPerSample = std::max(1, static_cast<int>(std::lround(interval / stepS)));
    for (qint64 i = 0; i < samples; ++i) {
        // The level is read before the steps, so the first sample is the level the sound starts
        // at. It is held within the range's limits, as the meter's display is.
        const int tenths = std::clamp(levelTenths(levels.energy(aWeighting, fast)),
                                      MeterRange::lowTenths(range), MeterRange::highTenths(range));
        // If the memory runs out part-way through a set, the samples written so far are still
        // closed below and counted as a set.
        if (!logger.appendSample(tenths)) {
            break;
        }
        for (int s = 0; s < stepsPerSample; ++s) {
            sound.step(stepS);
            levels.follow(sound, stepS);
        }
    }
    logger.closeRecord();
}

} // namespace

// The memory starts as all zeros, so the set count starts at 0. The last address is set to the
// header's last byte, so the first record opens at HeaderSize.
SimulatedLogger::SimulatedLogger() : bytes_(image::MemorySize, 0x00) {
    bytes_[image::HeaderTagPos] = image::HeaderTag;
    bytes_[image::HeaderEndTagPos] = image::HeaderEndTag;
    writeBigEndian24(bytes_, image::LastAddressPos, image::HeaderSize - 1);
    bytes_[image::IntervalPos] = DefaultInterval;
}

int SimulatedLogger::setCount() const {
    return readBigEndian16(bytes_, image::SetCountPos);
}

qint64 SimulatedLogger::lastAddress() const {
    return readBigEndian24(bytes_, image::LastAddressPos);
}

int SimulatedLogger::samplingInterval(quint8 setting) {
    return setting >= 1 && setting <= MaxRecordingIntervalSeconds ? setting
                                                                  : image::FallbackInterval;
}

bool SimulatedLogger::fits(qint64 recordStart, qint64 samples) const {
    // A record's last byte, start + overhead + 2·samples − 1, must not pass LoggerEnd.
    return recordStart + recordBytes(samples) - 1 <= image::LoggerEnd;
}

bool SimulatedLogger::full() const {
    // While a record is open, the question is whether one more sample fits. Between records, it is
    // whether the set limit is reached or a one-sample record no longer fits after the last
    // address.
    if (recording()) {
        return !fits(recordStart_, recordSamples_ + 1);
    }
    return setCount() >= image::MaxDataSets || !fits(lastAddress() + 1, 1);
}

bool SimulatedLogger::startRecord(DateTime start, int intervalSeconds, quint8 mode) {
    if (recording() || full()) {
        return false;
    }
    // Records are contiguous: the new one starts on the byte after the last closed one.
    recordStart_ = lastAddress() + 1;
    recordSamples_ = 0;
    const std::span<quint8> header = at(bytes_, recordStart_, image::SamplesOffset);
    // The header is zeroed first, so its sample count reads 0 until closeRecord writes it.
    std::fill(header.begin(), header.end(), quint8{0x00});
    header[0] = image::StartMarker0;
    header[1] = image::StartMarker1;
    const QDateTime when = fromDateTime(start);
    // Date and time go in as BCD with a two-digit year. For example, 14:05:09 gives hour 0x14,
    // minute 0x05 and second 0x09.
    header[image::YearOffset] = toBcd(when.date().year() % 100);
    header[image::MonthOffset] = toBcd(when.date().month());
    header[image::DayOffset] = toBcd(when.date().day());
    header[image::HourOffset] = toBcd(when.time().hour());
    header[image::MinuteOffset] = toBcd(when.time().minute());
    header[image::SecondOffset] = toBcd(when.time().second());
    header[image::IntervalOffset] = static_cast<quint8>(intervalSeconds);
    header[image::ModeOffset] = mode;
    return true;
}

bool SimulatedLogger::appendSample(int tenths) {
    if (!recording() || !fits(recordStart_, recordSamples_ + 1)) {
        return false;
    }
    // Samples hold 12 bits, so levels are clamped: −5 gives 0 and 5000 gives 4095.
    const int value = std::clamp(tenths, 0, 0x0FFF);
    const std::span<quint8> sample =
        at(bytes_, recordStart_ + image::SamplesOffset + 2 * recordSamples_, 2);
    sample[0] = image::sampleFirstByte(value);
    sample[1] = image::sampleSecondByte(value);
    ++recordSamples_;
    return true;
}

void SimulatedLogger::closeRecord() {
    if (!recording()) {
        return;
    }
    // The sample count is written 24-bit big-endian into the record's header, and the two end
    // markers become the record's last two bytes. Only then do the set count and last address
    // move, so the next startRecord begins right after this record. A record with no samples is
    // still closed and counted.
    writeBigEndian24(at(bytes_, recordStart_, image::SamplesOffset), image::CountOffset,
                     recordSamples_);
    const qint64 end = recordStart_ + recordBytes(recordSamples_) - 1;
    bytes_[static_cast<std::size_t>(end - 1)] = image::EndMarker0;
    bytes_[static_cast<std::size_t>(end)] = image::EndMarker1;
    writeBigEndian16(bytes_, image::SetCountPos, setCount() + 1);
    writeBigEndian24(bytes_, image::LastAddressPos, end);
    recordStart_ = -1;
    recordSamples_ = 0;
}

ReplyBuffer SimulatedLogger::block(qint64 index) const {
    ReplyBuffer reply;
    // Block index i covers bytes BlockSize·i up to BlockSize·(i+1) − 1. With 32-byte blocks of
    // 131,072 bytes, index 4095 is the last full block. A negative index, or a block that would
    // pass the end, leaves the reply as constructed.
    const qint64 first = index * image::BlockSize;
    if (index >= 0 && first + image::BlockSize <= static_cast<qint64>(bytes_.size())) {
        std::copy_n(bytes_.begin() + first, image::BlockSize, reply.bytes.begin());
    }
    return reply;
}

quint8 RecordMode(bool fast, bool aWeighting, quint8 rangeCode) {
    quint8 mode = 0;
    if (fast) {
        mode |= image::ModeFast;
    }
    if (aWeighting) {
        mode |= image::ModeWeightingA;
    }
    // A range code that matches none of the cases is recorded as the low range.
    switch (rangeCode) {
    case MeterRange::Middle:
        return mode | image::ModeRangeMiddle;
    case MeterRange::High:
        return mode | image::ModeRangeHigh;
    case MeterRange::Wide:
        return mode | image::ModeRangeWide;
    default:
        return mode | image::ModeRangeLow;
    }
}

void RecordDemoSets(SimulatedLogger& logger, DateTime now, quint32 seed, bool demoSets,
                    bool fillUp) {
    // demoBytes is what the demo sets will need, which is held back from the fill set's room.
    // firstStartSeconds becomes the oldest demo start, and never less than three days.
    qint64 demoBytes = 0;
    qint64 firstStartSeconds = 3 * 86400; // before now
    if (demoSets) {
        for (const DemoSet& set : DemoSets) {
            demoBytes += recordBytes(set.samples);
            firstStartSeconds = std::max(firstStartSeconds, set.secondsBeforeNow);
        }
    }
    if (fillUp) {
        // The oldest set, ending an hour before the first demo set begins.
        const qint64 room = image::LoggerEnd - logger.lastAddress() - demoBytes;
        // samples is the room left after the record overhead, halved and never negative. The set
        // starts samples × FillInterval seconds before its end, and that end lies an hour before
        // firstStartSeconds ago.
        const qint64 samples = std::max<qint64>(0, (room - image::RecordOverhead) / 2);
        const qint64 before = firstStartSeconds + 3600 + samples * FillInterval;
        // The fill set's sound uses a seed of its own, derived from the given one.
        recordSet(logger, wholeSecondsBefore(now, before), FillInterval, samples, true, true,
                  MeterRange::Wide, seed ^ 0x5EEDF111u, FillSoundStepS);
    }
    if (demoSets) {
        quint32 setSeed = seed;
        for (const DemoSet& set : DemoSets) {
            // Each demo set's seed is the previous one put through a linear congruential step that
            // wraps modulo 2^32. One seed thus yields four repeatable set seeds.
            setSeed = setSeed * 1664525u + 1013904223u;
            recordSet(logger, wholeSecondsBefore(now, set.secondsBeforeNow), set.interval,
                      set.samples, set.fast, set.aWeighting, set.range, setSeed, DemoSoundStepS);
        }
    }
}

} // namespace kor57
