// The simulated meter's answers to the logger set-up commands: clock, memory bytes, information
// and erase.
#include "simulator/simulated_meter.h"

#include "platform/date_time.h"

#include <QDateTime>
#include <algorithm>

namespace kor57 {

namespace {

// The reply that echoes the command it answers (bytes 0..6); the rest of the block is zeros.
ReplyBuffer echoOf(const CommandPacket& packet) {
    ReplyBuffer reply;
    std::copy(packet.bytes.begin(), packet.bytes.end(), reply.bytes.begin());
    return reply;
}

// What the meter answers to a command it did not take: its code byte is not echoed.
constexpr quint8 NotTakenCode = '?';

} // namespace

void SimulatedMeter::handleSetupCommand(const CommandPacket& packet) {
    const quint32 address =
        static_cast<quint32>(readBigEndian24(packet.bytes, CommandByte::Address));
    switch (packet[CommandByte::Code]) {
    case MeterCommand::ClockSet:
        // "t" "c" 0x00: the clock block follows as a data block; nothing is answered.
        awaitingClockBlock_ = packet[CommandByte::Address] == ClockSetParameter &&
                              packet[CommandByte::Address + 1] == 0x00;
        break;
    case MeterCommand::MemoryWrite: {
        ReplyBuffer reply = echoOf(packet);
        if (options_.badEcho) {
            reply.bytes[CommandByte::Code] = NotTakenCode;
        } else {
            eeprom_.write(address, packet[CommandByte::Data]);
            if (address == static_cast<quint32>(image::IntervalPos)) {
                // The logger keeps its interval setting in its memory header; the next
                // recording takes it.
                logger_.setIntervalSetting(packet[CommandByte::Data]);
            }
        }
        pendingReply_ = reply;
        break;
    }
    case MeterCommand::MemoryRead: {
        ReplyBuffer reply = echoOf(packet);
        reply.bytes[MemoryReadValue] = eeprom_.read(address);
        pendingReply_ = reply;
        break;
    }
    case MeterCommand::Information:
        pendingReply_ = informationReply();
        break;
    case MeterCommand::Erase: {
        if (packet != EraseWord) {
            break; // not the whole word "erase": the meter does nothing
        }
        ReplyBuffer reply = echoOf(packet);
        if (options_.badEcho) {
            reply.bytes[CommandByte::Code] = NotTakenCode;
        } else {
            eraseLogger();
        }
        pendingReply_ = reply;
        break;
    }
    default:
        break;
    }
}

void SimulatedMeter::takeClockBlock(std::span<const quint8> block) {
    if (!awaitingClockBlock_ || block.size() < static_cast<std::size_t>(BlockLength)) {
        return;
    }
    awaitingClockBlock_ = false;
    const auto second = fromBcd(block[ClockBlockByte::Second]);
    const auto minute = fromBcd(block[ClockBlockByte::Minute]);
    const auto hour = fromBcd(block[ClockBlockByte::Hour]);
    const auto day = fromBcd(block[ClockBlockByte::Day]);
    const auto month = fromBcd(block[ClockBlockByte::Month]);
    const auto year = fromBcd(block[ClockBlockByte::Year]);
    if (!second || !minute || !hour || !day || !month || !year) {
        return; // a block that is not BCD leaves the clock as it was
    }
    const QDate date(2000 + *year, *month, *day);
    const QTime time(*hour, *minute, *second);
    if (!date.isValid() || !time.isValid()) {
        return;
    }
    // The meter's clock runs on from the time set, on the computer's clock.
    state_.meterClockOffsetDays = toDateTime(QDateTime(date, time)) - clock_.now();
}

void SimulatedMeter::eraseLogger() {
    const quint8 interval = logger_.intervalSetting();
    state_.recording = false; // a recording in progress is lost with the rest
    logger_ = SimulatedLogger();
    logger_.setIntervalSetting(interval);
}

ReplyBuffer SimulatedMeter::informationReply() const {
    namespace R = InformationReply;
    ReplyBuffer reply = echoOf(InfoWord);
    writeBigEndian16(reply.bytes, R::SetCount, logger_.setCount());
    writeBigEndian24(reply.bytes, R::LastAddress, logger_.lastAddress());
    reply.bytes[R::Interval] = logger_.intervalSetting();
    reply.bytes[R::Calibration94] = eeprom_.read(SimulatedEeprom::Calibration94Address);
    reply.bytes[R::Calibration70] = eeprom_.read(SimulatedEeprom::Calibration70Address);
    reply.bytes[R::Calibration70 + 1] = eeprom_.read(SimulatedEeprom::Calibration70Address + 1);
    const QDateTime now = fromDateTime(meterNow());
    reply.bytes[R::ClockYear] = toBcd(now.date().year() % 100);
    reply.bytes[R::ClockYear + 1] = toBcd(now.date().month());
    reply.bytes[R::ClockYear + 2] = toBcd(now.date().day());
    reply.bytes[R::ClockYear + 3] = toBcd(now.time().hour());
    reply.bytes[R::ClockYear + 4] = toBcd(now.time().minute());
    reply.bytes[R::ClockYear + 5] = toBcd(now.time().second());
    reply.bytes[R::FirmwareVersion] = FirmwareVersion;
    return reply;
}

} // namespace kor57
