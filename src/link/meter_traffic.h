#pragma once

#include "link/meter_device.h"
#include "platform/clock.h"
#include "platform/result.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kor57 {

// A record of the traffic with a meter, for diagnosis: every call of the eight device entries
// with its bytes, its result and its time, as a compact text log; and a device that plays such
// a log back, so that what a meter did at a user's desk can be reproduced here exactly.
//
// The log is text, one call per line, fields separated by one blank:
//
//   # KOR57 meter traffic 1
//   MS close STATUS
//   MS flush STATUS
//   MS serial INDEX SIZE STATUS TEXT       TEXT: the bytes before the NUL, in hex ("-": none)
//   MS open VID PID STATUS                 VID, PID: four hex digits
//   MS read SIZE STATUS BYTES              BYTES: the buffer after the read, SIZE bytes in hex
//   MS timeouts READMS WRITEMS STATUS
//   MS command BYTES STATUS                BYTES: the 7-byte command in hex
//   MS data BYTES STATUS                   BYTES: the 32-byte block in hex
//
// MS is the milliseconds since the recording began (on the program's clock); STATUS the
// entry's result. Lines starting with '#' and empty lines are comments. Line ends may be LF or
// CR LF.

enum class TrafficEntry { Close, Flush, Serial, Open, Read, Timeouts, Command, Data };

struct TrafficRecord {
    qint64 ms = 0;
    TrafficEntry entry = TrafficEntry::Close;
    int arg1 = 0;     // serial: index; open: vendor id; read: size; timeouts: read time-out
    int arg2 = 0;     // serial: size; open: product id; timeouts: write time-out
    QByteArray input; // command and data: the bytes written
    int status = 0;
    QByteArray output; // serial: the text; read: the buffer
    friend bool operator==(const TrafficRecord&, const TrafficRecord&) = default;
};

// The largest log read back, and the largest buffer a line may carry.
constexpr qint64 MaxTrafficLogBytes = 256LL * 1024 * 1024;
constexpr int MaxTrafficBufferBytes = 4096;

// One record as its line, without the line end.
QByteArray TrafficLine(const TrafficRecord& record);

// Reads a whole log. Any damage (a missing heading, an unknown entry, a wrong number of fields,
// a number out of range, hex of the wrong length) gives a failure whose message holds the line
// number and the reason.
Result<std::vector<TrafficRecord>> ParseTrafficLog(const QByteArray& text);

// Passes every call on to the meter and writes it to the log as it returns. The log is
// flushed after every line, so that it holds every call up to a crash.
class RecordingMeterDevice final : public MeterDevice {
public:
    // Returns null with the reason in *error when the log cannot be created.
    static std::unique_ptr<RecordingMeterDevice> create(std::unique_ptr<MeterDevice> meter,
                                                        const QString& logPath, Clock& clock,
                                                        QString* error = nullptr);

    int close() override;
    int flushInput() override;
    int getSerialNumber(int index, std::span<char> buffer) override;
    int open(quint16 vendorId, quint16 productId) override;
    int read(std::span<quint8> buffer) override;
    int setTimeouts(int readMs, int writeMs) override;
    int writeCommand(std::span<const quint8> command) override;
    int writeData(std::span<const quint8> block) override;
    QString openProblem() const override { return meter_->openProblem(); }

    MeterDevice& meter() { return *meter_; }
    // Empty while every call reached the log; otherwise the message of the first line that could
    // not be written (the calls after it are not logged, and the meter is not disturbed).
    QString logError() const { return logError_; }

private:
    RecordingMeterDevice(std::unique_ptr<MeterDevice> meter, Clock& clock);
    int log(TrafficRecord record);

    std::unique_ptr<MeterDevice> meter_;
    Clock& clock_;
    qint64 startMs_;
    QFile file_;
    QString logError_;
};

// Plays a log back: each call is answered with the result (and the bytes) the log gives for
// it, in the log's order. A call that differs from the log's next one (another entry, other
// bytes written, another size) is a divergence: from then on every call fails (-1), as an
// unplugged meter would, and divergence() says where. After the log's last call every call
// fails too.
class ReplayMeterDevice final : public MeterDevice {
public:
    explicit ReplayMeterDevice(std::vector<TrafficRecord> records);
    // Reads the log file; null with the reason in *error when it cannot be read or is damaged.
    static std::unique_ptr<ReplayMeterDevice> fromFile(const QString& path,
                                                       QString* error = nullptr);

    int close() override;
    int flushInput() override;
    int getSerialNumber(int index, std::span<char> buffer) override;
    int open(quint16 vendorId, quint16 productId) override;
    int read(std::span<quint8> buffer) override;
    int setTimeouts(int readMs, int writeMs) override;
    int writeCommand(std::span<const quint8> command) override;
    int writeData(std::span<const quint8> block) override;

    // The calls answered so far, and whether every call of the log was.
    std::size_t played() const { return next_; }
    bool finished() const { return next_ == records_.size() && divergence_.isEmpty(); }
    // Empty while the calls follow the log.
    const QString& divergence() const { return divergence_; }

private:
    // The log's next record when it matches the call; null (and the divergence noted) otherwise.
    const TrafficRecord* take(const TrafficRecord& call);

    std::vector<TrafficRecord> records_;
    std::size_t next_ = 0;
    QString divergence_;
};

} // namespace kor57
