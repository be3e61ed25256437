/*
 * Runs each command exchange with the meter over a MeterDevice: open, set time-outs, write a
 * command packet, optionally flush and read a reply, and judge that reply. RunExchange and its
 * helpers take an ExchangeSteps record saying which of those steps happen and how the reply is
 * checked, and an ExchangeCodes record giving the status for each failing step in the order open,
 * time-outs, write, read, reply. Some exchanges leave the device open for later calls: the
 * download runs first block, then next blocks, then end on one open device, and LEQ readings
 * expect OpenForLeq first. Every exchange is logged through ExchangeTrace when link debug logging
 * is on.
 */
#include "link/command_exchange.h"

#include "link/memory_image_layout.h"
#include "platform/date_time.h"
#include "platform/logging.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>

namespace kor57 {

namespace {

// Close, open the meter and set both time-outs: 0, codes.open or codes.timeouts.
int beginExchange(MeterDevice& device, int timeoutMs, const ExchangeCodes& codes) {
    // Closing first means every exchange starts from a freshly opened device, whatever the
    // previous one left open.
    device.close();
    if (device.open(MeterVendorId, MeterProductId) != 0) {
        return codes.open;
    }
    if (device.setTimeouts(timeoutMs, timeoutMs) != 0) {
        return codes.timeouts;
    }
    return 0;
}

// EchoCodeBytes and EchoCommand compare the first CodeEchoLength or CommandEchoLength bytes of the
// reply with those of the packet; DownloadHeader looks only at the two header tags.
bool replyAccepted(const ReplyBuffer& reply, const CommandPacket& packet, ReplyCheck check) {
    switch (check) {
    case ReplyCheck::None:
        return true;
    case ReplyCheck::EchoCodeBytes:
        return std::equal(packet.bytes.begin(), packet.bytes.begin() + CodeEchoLength,
                          reply.bytes.begin());
    case ReplyCheck::EchoCommand:
        return std::equal(packet.bytes.begin(), packet.bytes.begin() + CommandEchoLength,
                          reply.bytes.begin());
    case ReplyCheck::DownloadHeader:
        return reply[image::HeaderTagPos] == image::HeaderTag &&
               reply[image::HeaderEndTagPos] == image::HeaderEndTag;
    }
    // Reached only for a check value outside the enum, which is rejected.
    return false;
}

// Write, flush, read and judge on the open device: 0 or the failing step's code.
int commandOnOpenDevice(MeterDevice& device, const CommandPacket& packet, ReplyBuffer& reply,
                        const ExchangeSteps& steps, const ExchangeCodes& codes) {
    // With writeJudged false the write status is ignored and the steps go on as if it succeeded.
    const int written = device.writeCommand(packet.view());
    if (steps.writeJudged && written != 0) {
        return codes.write;
    }
    if (steps.flush) {
        device.flushInput();
    }
    // An exchange without a read succeeds once the write is done; the reply buffer is left
    // untouched.
    if (!steps.read) {
        return 0;
    }
    if (device.read(reply.view()) != 0) {
        return codes.read;
    }
    return replyAccepted(reply, packet, steps.check) ? 0 : codes.reply;
}

// Generic codes for the exchanges that report only success or failure.
constexpr ExchangeCodes PassFail{1, 1, 1, 1, 1};

// The int overload prints the number, the bool one ok or failed; done picks one by the type of
// status it is given.
QString statusText(int status) {
    return QString::number(status);
}

QString statusText(bool ok) {
    return ok ? QStringLiteral("ok") : QStringLiteral("failed");
}

// Space-separated hex, for example bytes 0x01 0xAB give "01 ab".
QByteArray hexBytes(std::span<const quint8> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
        .toHex(' ');
}

// One exchange in the diagnostic log, written when it ends: the command sent, the status, the
// reply buffer where the exchange reads one, and the time it took.
class ExchangeTrace {
public:
    explicit ExchangeTrace(const char* name) : name_(name) {
        // The timer runs only when logging is on at the start, so nothing is timed in the usual
        // case.
        if (lcLink().isDebugEnabled()) {
            timer_.start();
        }
    }

    // Passes the status through, so that it can stand in a return statement.
    template <typename Status>
    Status done(Status status, const CommandPacket& sent,
                const ReplyBuffer* reply = nullptr) const {
        // An invalid timer means logging was off when the exchange began, so no line is written
        // with a time that was never measured.
        if (lcLink().isDebugEnabled() && timer_.isValid()) {
            QString line = QStringLiteral("%1: command %2, status %3")
                               .arg(QLatin1String(name_), QLatin1String(hexBytes(sent.view())),
                                    statusText(status));
            if (reply != nullptr) {
                line +=
                    QStringLiteral(", reply buffer %1").arg(QLatin1String(hexBytes(reply->view())));
            }
            qCDebug(lcLink).noquote() << line << QStringLiteral("(%1 ms)").arg(timer_.elapsed());
        }
        // The status goes back unchanged whether or not a line was logged.
        return status;
    }

private:
    const char* name_;
    QElapsedTimer timer_;
};

} // namespace

int RunExchange(MeterDevice& device, const CommandPacket& packet, ReplyBuffer& reply,
                const ExchangeSteps& steps, const ExchangeCodes& codes) {
    // A failed open or time-out setting returns here, before the closing step, so closeAtEnd does
    // not apply on those paths.
    if (const int status = beginExchange(device, steps.timeoutMs, codes); status != 0) {
        return status;
    }
    const int status = commandOnOpenDevice(device, packet, reply, steps, codes);
    if (steps.closeAtEnd) {
        device.close();
    }
    return status;
}

// Compares ModelCodeLength bytes starting at the ModelCode offset with MeterModelCode.
bool HasMeterModelCode(const ReplyBuffer& reply) {
    return std::equal(reply.bytes.begin() + ProbeReply::ModelCode,
                      reply.bytes.begin() + ProbeReply::ModelCode + ProbeReply::ModelCodeLength,
                      ProbeReply::MeterModelCode);
}

bool IsLiveReplyFramed(const ReplyBuffer& reply) {
    return reply[LiveReply::Start] == LiveReply::FrameStart &&
           reply[LiveReply::End] == LiveReply::FrameEnd;
}

bool ProbeMeter(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply) {
    const ExchangeTrace trace("probe");
    packet.setCommand(MeterCommand::Probe);
    // The write is not judged and the reply not checked, so only opening, time-outs or the read
    // can make the probe false; each of them gives 1 under PassFail.
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = false,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::None,
                              .closeAtEnd = true};
    return trace.done(RunExchange(device, packet, reply, steps, PassFail) == 0, packet, &reply);
}

bool PollMeter(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
               quint8& pollSequence) {
    const ExchangeTrace trace("live poll");
    if (beginExchange(device, ExchangeTimeoutMs, PassFail) != 0) {
        return trace.done(false, packet);
    }
    ++pollSequence; // unsigned 8-bit: 255 wraps to 0
    packet.setCommand(MeterCommand::LiveReading);
    packet.setAddress(0);
    packet.setDataByte(pollSequence);
    device.writeCommand(packet.view());
    device.flushInput();
    // Zeroing first means a read that fills nothing leaves zeros, not a previous reply's bytes, at
    // the sequence position.
    reply.bytes.fill(0x00);
    const bool replied = device.read(reply.view()) == 0;
    // The poll is copied before packet is turned into Abandon, so the trace logs the command that
    // was answered.
    const CommandPacket sent = packet;
    if (reply[LiveReply::Sequence] != pollSequence) {
        // The reply answers another request: tell the meter to drop what it was doing.
        packet.setCommand(MeterCommand::Abandon);
        device.writeCommand(packet.view());
        qCDebug(lcLink) << "live poll: the reply answers another request; abandon sent";
    }
    device.close();
    // The result is whether the read succeeded, even when the sequence did not match and abandon
    // was sent.
    return trace.done(replied, sent, &reply);
}

bool SendKey(MeterDevice& device, CommandPacket& packet, quint8 keyCode) {
    const ExchangeTrace trace("key");
    packet.setCommand(keyCode);
    ReplyBuffer unused;
    // With no judged write and no read the exchange itself always returns 0, so only opening or
    // setting the time-outs can make the key fail.
    const ExchangeSteps steps{.timeoutMs = KeyTimeoutMs,
                              .writeJudged = false,
                              .flush = false,
                              .read = false,
                              .check = ReplyCheck::None,
                              .closeAtEnd = true};
    return trace.done(RunExchange(device, packet, unused, steps, PassFail) == 0, packet);
}

int DownloadFirstBlock(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply) {
    const ExchangeTrace trace("download start");
    packet.setCommand(MeterCommand::DownloadStart);
    // The device stays open on success and on failure, since DownloadNextBlock writes to it
    // without opening it again.
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::DownloadHeader,
                              .closeAtEnd = false};
    return trace.done(RunExchange(device, packet, reply, steps, StatusCode::Download), packet,
                      &reply);
}

int DownloadNextBlock(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply) {
    const ExchangeTrace trace("download next block");
    packet.setCommand(MeterCommand::DownloadNext);
    if (device.writeCommand(packet.view()) != 0) {
        device.close();
        return trace.done(StatusCode::DownloadNextWriteFailed, packet);
    }
    // No flush: the meter streams the memory and a flush could drop part of the next block.
    if (device.read(reply.view()) != 0) {
        device.close();
        return trace.done(StatusCode::DownloadNextReadFailed, packet);
    }
    return trace.done(0, packet, &reply);
}

// The device is not closed here; the download leaves it as it was.
int DownloadEnd(MeterDevice& device, CommandPacket& packet) {
    const ExchangeTrace trace("download end");
    packet.setCommand(MeterCommand::DownloadEnd);
    return trace.done(
        device.writeCommand(packet.view()) != 0 ? StatusCode::DownloadEndWriteFailed : 0, packet);
}

void AbandonExchange(MeterDevice& device, CommandPacket& packet) {
    const ExchangeTrace trace("abandon");
    // Works on whatever device is open: nothing is opened or closed, and the write status is only
    // logged.
    device.flushInput();
    packet.setCommand(MeterCommand::Abandon);
    trace.done(device.writeCommand(packet.view()), packet);
}

int EraseMemoryExchange(MeterDevice& device, ReplyBuffer& reply) {
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::EchoCommand,
                              .closeAtEnd = false};
    const ExchangeTrace trace("erase");
    return trace.done(RunExchange(device, EraseWord, reply, steps, StatusCode::Erase), EraseWord,
                      &reply);
}

void FillClockBlock(ReplyBuffer& clockBlock, DateTime localNow) {
    const QDateTime when = fromDateTime(localNow);
    const QDate date = when.date();
    const QTime time = when.time();
    clockBlock.bytes[ClockBlockByte::Second] = toBcd(time.second());
    clockBlock.bytes[ClockBlockByte::Minute] = toBcd(time.minute());
    clockBlock.bytes[ClockBlockByte::Hour] = toBcd(time.hour());
    clockBlock.bytes[ClockBlockByte::Day] = toBcd(date.day());
    clockBlock.bytes[ClockBlockByte::Month] = toBcd(date.month());
    // The last two digits of the year; the added 100 keeps a negative remainder in range, for
    // example -5 gives -5, then 95, then 95.
    clockBlock.bytes[ClockBlockByte::Year] = toBcd(((date.year() % 100) + 100) % 100);
    clockBlock.bytes[ClockBlockByte::Terminator] = 0x00;
}

int SetClockExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& clockBlock,
                     DateTime localNow) {
    const ExchangeTrace trace("set clock");
    const ExchangeCodes& codes = StatusCode::ClockSet;
    if (const int status = beginExchange(device, ExchangeTimeoutMs, codes); status != 0) {
        return trace.done(status, packet);
    }
    packet.setCommand(MeterCommand::ClockSet);
    // The address field carries ClockSetParameter, with its next byte zeroed.
    packet.bytes[CommandByte::Address] = ClockSetParameter;
    packet.bytes[CommandByte::Address + 1] = 0x00;
    if (device.writeCommand(packet.view()) != 0) {
        return trace.done(codes.write, packet);
    }
    device.flushInput();
    FillClockBlock(clockBlock, localNow);
    // The clock block goes out as data after the command; a failure here has its own status, apart
    // from the command write's.
    if (device.writeData(clockBlock.view()) != 0) {
        return trace.done(StatusCode::ClockBlockWriteFailed, packet);
    }
    return trace.done(0, packet);
}

int SetRecordingIntervalExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                                 int seconds) {
    const ExchangeTrace trace("set recording interval");
    const ExchangeCodes& codes = StatusCode::RecordingInterval;
    // Every exit, including input rejected before the device is opened, closes the device and logs
    // the packet and reply.
    const auto finish = [&device, &trace, &packet, &reply](int status) {
        device.close();
        return trace.done(status, packet, &reply);
    };
    // The range is checked before the device is opened, so an out-of-range value never reaches the
    // meter.
    if (seconds < 0 || seconds > MaxRecordingIntervalSeconds) {
        return finish(StatusCode::IntervalInvalidInput);
    }
    if (const int status = beginExchange(device, ExchangeTimeoutMs, codes); status != 0) {
        return finish(status);
    }
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::EchoCodeBytes,
                              .closeAtEnd = false};
    packet.setCommand(MeterCommand::MemoryWrite);
    // The high interval byte is zeroed first; the seconds then go to IntervalPos in a second
    // write.
    packet.setAddress(image::IntervalHighPos);
    packet.setDataByte(0x00);
    if (const int status = commandOnOpenDevice(device, packet, reply, steps, codes); status != 0) {
        return finish(status);
    }
    packet.setAddress(image::IntervalPos);
    packet.setDataByte(static_cast<quint8>(seconds));
    // The second write reports its own write and read failures, so the caller can tell which of
    // the two writes failed; open, time-out and reply codes stay the same.
    const ExchangeCodes second{codes.open, codes.timeouts, StatusCode::IntervalSecondWriteFailed,
                               StatusCode::IntervalSecondReadFailed, codes.reply};
    return finish(commandOnOpenDevice(device, packet, reply, steps, second));
}

int MeterInformationExchange(MeterDevice& device, ReplyBuffer& reply, QByteArray& serialNumber) {
    const ExchangeTrace trace("information");
    // Cleared first, so every failure returns an empty serial number.
    serialNumber.clear();
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::None,
                              .closeAtEnd = false};
    const int status = RunExchange(device, InfoWord, reply, steps, StatusCode::Information);
    if (status != 0) {
        return trace.done(status, InfoWord, &reply);
    }
    // The buffer is zeroed, so if the device writes nothing the serial number comes out empty.
    std::array<char, SerialNumberBufferLength> buffer{};
    device.getSerialNumber(0, buffer);
    buffer.back() = '\0'; // a device that fills all 64 bytes still gives terminated text
    serialNumber = QByteArray(buffer.data(), static_cast<qsizetype>(std::strlen(buffer.data())));
    qCDebug(lcLink) << "information: serial number" << serialNumber;
    return trace.done(0, InfoWord, &reply);
}

int WriteMemoryByteExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                            quint32 address, quint8 value) {
    const ExchangeTrace trace("write memory byte");
    packet.setCommand(MeterCommand::MemoryWrite);
    packet.setAddress(address);
    packet.setDataByte(value);
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::EchoCommand,
                              .closeAtEnd = true};
    const int status = RunExchange(device, packet, reply, steps, StatusCode::MemoryByte);
    // These two codes mean RunExchange returned before its closing step, so the device is closed
    // here instead.
    if (status == StatusCode::MemoryByte.open || status == StatusCode::MemoryByte.timeouts) {
        device.close();
    }
    return trace.done(status, packet, &reply);
}

int ReadMemoryByteExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                           quint32 address, quint8& value) {
    const ExchangeTrace trace("read memory byte");
    packet.setCommand(MeterCommand::MemoryRead);
    packet.setAddress(address);
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::EchoCodeBytes,
                              .closeAtEnd = true};
    const int status = RunExchange(device, packet, reply, steps, StatusCode::MemoryByte);
    if (status == StatusCode::MemoryByte.open || status == StatusCode::MemoryByte.timeouts) {
        device.close();
    }
    // On any failure the caller's value is left as it was.
    if (status == 0) {
        value = reply[MemoryReadValue];
    }
    return trace.done(status, packet, &reply);
}

// Nothing is returned: a failed open or time-out shows only in the log, and each later
// LeqReadingExchange reports its own read status.
void OpenForLeq(MeterDevice& device) {
    device.close();
    const int opened = device.open(MeterVendorId, MeterProductId);
    const int timeouts = device.setTimeouts(LeqTimeoutMs, LeqTimeoutMs);
    qCDebug(lcLink) << "LEQ measurement: open" << opened << "time-outs" << timeouts;
}

// Uses the device OpenForLeq left open and leaves it open for the next reading; the result is the
// read's status, passed through as it is.
int LeqReadingExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply) {
    const ExchangeTrace trace("LEQ reading");
    packet.setCommand(MeterCommand::LiveReading);
    device.writeCommand(packet.view());
    device.flushInput();
    return trace.done(device.read(reply.view()), packet, &reply);
}

} // namespace kor57
