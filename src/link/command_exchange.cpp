#include "link/command_exchange.h"

#include "link/memory_image_layout.h"
#include "platform/date_time.h"

#include <algorithm>
#include <cstring>

namespace kor57 {

namespace {

// Close, open the meter and set both time-outs: 0, codes.open or codes.timeouts.
int beginExchange(MeterDevice& device, int timeoutMs, const ExchangeCodes& codes) {
    device.close();
    if (device.open(MeterVendorId, MeterProductId) != 0) {
        return codes.open;
    }
    if (device.setTimeouts(timeoutMs, timeoutMs) != 0) {
        return codes.timeouts;
    }
    return 0;
}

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
    return false;
}

// Write, flush, read and judge on the open device: 0 or the failing step's code.
int commandOnOpenDevice(MeterDevice& device, const CommandPacket& packet, ReplyBuffer& reply,
                        const ExchangeSteps& steps, const ExchangeCodes& codes) {
    const int written = device.writeCommand(packet.view());
    if (steps.writeJudged && written != 0) {
        return codes.write;
    }
    if (steps.flush) {
        device.flushInput();
    }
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

} // namespace

int RunExchange(MeterDevice& device, const CommandPacket& packet, ReplyBuffer& reply,
                const ExchangeSteps& steps, const ExchangeCodes& codes) {
    if (const int status = beginExchange(device, steps.timeoutMs, codes); status != 0) {
        return status;
    }
    const int status = commandOnOpenDevice(device, packet, reply, steps, codes);
    if (steps.closeAtEnd) {
        device.close();
    }
    return status;
}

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
    packet.setCommand(MeterCommand::Probe);
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = false,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::None,
                              .closeAtEnd = true};
    return RunExchange(device, packet, reply, steps, PassFail) == 0;
}

bool PollMeter(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
               quint8& pollSequence) {
    if (beginExchange(device, ExchangeTimeoutMs, PassFail) != 0) {
        return false;
    }
    ++pollSequence; // unsigned 8-bit: 255 wraps to 0
    packet.setCommand(MeterCommand::LiveReading);
    packet.setAddress(0);
    packet.setDataByte(pollSequence);
    device.writeCommand(packet.view());
    device.flushInput();
    reply.bytes.fill(0x00);
    const bool replied = device.read(reply.view()) == 0;
    if (reply[LiveReply::Sequence] != pollSequence) {
        // The reply answers another request: tell the meter to drop what it was doing.
        packet.setCommand(MeterCommand::Abandon);
        device.writeCommand(packet.view());
    }
    device.close();
    return replied;
}

bool SendKey(MeterDevice& device, CommandPacket& packet, quint8 keyCode) {
    packet.setCommand(keyCode);
    ReplyBuffer unused;
    const ExchangeSteps steps{.timeoutMs = KeyTimeoutMs,
                              .writeJudged = false,
                              .flush = false,
                              .read = false,
                              .check = ReplyCheck::None,
                              .closeAtEnd = true};
    return RunExchange(device, packet, unused, steps, PassFail) == 0;
}

int DownloadFirstBlock(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply) {
    packet.setCommand(MeterCommand::DownloadStart);
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::DownloadHeader,
                              .closeAtEnd = false};
    return RunExchange(device, packet, reply, steps, StatusCode::Download);
}

int DownloadNextBlock(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply) {
    packet.setCommand(MeterCommand::DownloadNext);
    if (device.writeCommand(packet.view()) != 0) {
        device.close();
        return StatusCode::DownloadNextWriteFailed;
    }
    // No flush: the meter streams the memory and a flush could drop part of the next block.
    if (device.read(reply.view()) != 0) {
        device.close();
        return StatusCode::DownloadNextReadFailed;
    }
    return 0;
}

int DownloadEnd(MeterDevice& device, CommandPacket& packet) {
    packet.setCommand(MeterCommand::DownloadEnd);
    return device.writeCommand(packet.view()) != 0 ? StatusCode::DownloadEndWriteFailed : 0;
}

void AbandonExchange(MeterDevice& device, CommandPacket& packet) {
    device.flushInput();
    packet.setCommand(MeterCommand::Abandon);
    device.writeCommand(packet.view());
}

int EraseMemoryExchange(MeterDevice& device, ReplyBuffer& reply) {
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::EchoCommand,
                              .closeAtEnd = false};
    return RunExchange(device, EraseWord, reply, steps, StatusCode::Erase);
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
    clockBlock.bytes[ClockBlockByte::Year] = toBcd(((date.year() % 100) + 100) % 100);
    clockBlock.bytes[ClockBlockByte::Terminator] = 0x00;
}

int SetClockExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& clockBlock,
                     DateTime localNow) {
    const ExchangeCodes& codes = StatusCode::ClockSet;
    if (const int status = beginExchange(device, ExchangeTimeoutMs, codes); status != 0) {
        return status;
    }
    packet.setCommand(MeterCommand::ClockSet);
    packet.bytes[CommandByte::Address] = ClockSetParameter;
    packet.bytes[CommandByte::Address + 1] = 0x00;
    if (device.writeCommand(packet.view()) != 0) {
        return codes.write;
    }
    device.flushInput();
    FillClockBlock(clockBlock, localNow);
    if (device.writeData(clockBlock.view()) != 0) {
        return StatusCode::ClockBlockWriteFailed;
    }
    return 0;
}

int SetRecordingIntervalExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                                 int seconds) {
    const ExchangeCodes& codes = StatusCode::RecordingInterval;
    const auto finish = [&device](int status) {
        device.close();
        return status;
    };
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
    packet.setAddress(image::IntervalHighPos);
    packet.setDataByte(0x00);
    if (const int status = commandOnOpenDevice(device, packet, reply, steps, codes); status != 0) {
        return finish(status);
    }
    packet.setAddress(image::IntervalPos);
    packet.setDataByte(static_cast<quint8>(seconds));
    const ExchangeCodes second{codes.open, codes.timeouts, StatusCode::IntervalSecondWriteFailed,
                               StatusCode::IntervalSecondReadFailed, codes.reply};
    return finish(commandOnOpenDevice(device, packet, reply, steps, second));
}

int MeterInformationExchange(MeterDevice& device, ReplyBuffer& reply, QByteArray& serialNumber) {
    serialNumber.clear();
    const ExchangeSteps steps{.timeoutMs = ExchangeTimeoutMs,
                              .writeJudged = true,
                              .flush = true,
                              .read = true,
                              .check = ReplyCheck::None,
                              .closeAtEnd = false};
    const int status = RunExchange(device, InfoWord, reply, steps, StatusCode::Information);
    if (status != 0) {
        return status;
    }
    std::array<char, SerialNumberBufferLength> buffer{};
    device.getSerialNumber(0, buffer);
    buffer.back() = '\0'; // a device that fills all 64 bytes still gives terminated text
    serialNumber = QByteArray(buffer.data(), static_cast<qsizetype>(std::strlen(buffer.data())));
    return 0;
}

int WriteMemoryByteExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                            quint32 address, quint8 value) {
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
    if (status == StatusCode::MemoryByte.open || status == StatusCode::MemoryByte.timeouts) {
        device.close();
    }
    return status;
}

int ReadMemoryByteExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                           quint32 address, quint8& value) {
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
    if (status == 0) {
        value = reply[MemoryReadValue];
    }
    return status;
}

void OpenForLeq(MeterDevice& device) {
    device.close();
    device.open(MeterVendorId, MeterProductId);
    device.setTimeouts(LeqTimeoutMs, LeqTimeoutMs);
}

int LeqReadingExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply) {
    packet.setCommand(MeterCommand::LiveReading);
    device.writeCommand(packet.view());
    device.flushInput();
    return device.read(reply.view());
}

} // namespace kor57
