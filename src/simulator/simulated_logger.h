#pragma once

#include "link/command_packet.h"
#include "link/memory_image_layout.h"
#include "platform/clock.h"

#include <QtGlobal>
#include <vector>

namespace kor57 {

// The simulated meter's data logger memory: 131,072 bytes laid out as the meter keeps them.
// The header holds 4 at position 0 and 5 at position 31, the number of data sets and the last
// address in use; the recording interval setting sits at 0x0E..0x0F; the records follow from
// position 256, each closed record ending where the next begins.
//
// A record is opened with its start time, interval and mode, takes its samples one by one and
// is closed; only closing it counts it in the header, so a download while recording sees the
// closed records only. The memory is full when the record being written cannot take another
// sample, or, between records, when a record of one sample no longer fits (or the meter already
// holds as many sets as the program can take).
class SimulatedLogger {
public:
    static constexpr quint8 DefaultInterval = 2;

    SimulatedLogger();

    const std::vector<quint8>& memory() const { return bytes_; }
    int setCount() const;
    qint64 lastAddress() const;

    // The recording interval setting, the byte at 0x0F.
    quint8 intervalSetting() const { return bytes_[image::IntervalPos]; }
    void setIntervalSetting(quint8 seconds) { bytes_[image::IntervalPos] = seconds; }
    // The interval the meter records at for a setting: 1..60 s as set; 0 and anything above
    // 60 s, which the meter cannot record at, give 2 s.
    static int samplingInterval(quint8 setting);

    bool recording() const { return recordStart_ >= 0; }
    // Samples in the record being written.
    qint64 recordSamples() const { return recordSamples_; }
    bool full() const;

    // Opens a record at the end of the memory: start date-time (the meter's clock), interval
    // in seconds and mode byte. False, and nothing written, when the memory is full.
    bool startRecord(DateTime start, int intervalSeconds, quint8 mode);
    // Appends one sample (tenths of a dB, 12 bits) to the open record. False, and nothing
    // written, when the memory has no room for it.
    bool appendSample(int tenths);
    // Closes the open record: its sample count and end marker are written, and the header
    // counts it.
    void closeRecord();

    // The index-th 32-byte block of the memory; past the memory's end, zeros.
    ReplyBuffer block(qint64 index) const;

private:
    bool fits(qint64 recordStart, qint64 samples) const;

    std::vector<quint8> bytes_;
    qint64 recordStart_ = -1; // first byte of the open record, -1 when none is open
    qint64 recordSamples_ = 0;
};

// The mode byte of a record made in the given meter settings.
quint8 RecordMode(bool fast, bool aWeighting, quint8 rangeCode);

// What a new meter holds, so that a first download shows something real: a few data sets of
// different modes, intervals and lengths (one of a few thousand samples), recorded in the
// sound of a room from the seed and dated in the days and hours before now. With fillUp, one
// more long set, older than the others, takes what room is left, so that the memory is full.
void RecordDemoSets(SimulatedLogger& logger, DateTime now, quint32 seed, bool demoSets,
                    bool fillUp);

} // namespace kor57
