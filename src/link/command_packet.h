#pragma once

#include "link/meter_device.h"
#include "link/meter_protocol.h"

#include <QtGlobal>
#include <array>
#include <span>

namespace kor57 {

// One 7-byte command: 0x02, the command code, three parameter bytes (a memory address, most
// significant byte first), a sequence or data byte, 0x03.
//
// A packet lives for the whole run and is reused: a command sets the start, code and end bytes
// and only the parameter bytes it uses. Every other byte keeps what the previous command left
// there, which the meter sees (the live poll's sequence number stays in byte 5, for example).
struct CommandPacket {
    std::array<quint8, CommandLength> bytes{CommandStart, 0x00, 0x00, 0x00, 0x00, 0x00, CommandEnd};

    // Sets bytes 0, 1 and 6; bytes 2 to 5 are left as they are.
    void setCommand(quint8 code) {
        bytes[CommandByte::Start] = CommandStart;
        bytes[CommandByte::Code] = code;
        bytes[CommandByte::End] = CommandEnd;
    }
    // Bytes 2 to 4: a 24-bit memory address, most significant byte first.
    void setAddress(quint32 address) { writeBigEndian24(bytes, CommandByte::Address, address); }
    // Byte 5: the poll sequence number or the data byte.
    void setDataByte(quint8 value) { bytes[CommandByte::Data] = value; }

    quint8 operator[](int index) const { return bytes[static_cast<std::size_t>(index)]; }
    std::span<const quint8> view() const { return bytes; }

    friend bool operator==(const CommandPacket&, const CommandPacket&) = default;
};

// One 32-byte block read from the meter. A successful read fills all 32 bytes; only the live
// poll clears the buffer before reading, so a failed read elsewhere leaves the previous reply.
struct ReplyBuffer {
    std::array<quint8, BlockLength> bytes{};

    quint8 operator[](int index) const { return bytes[static_cast<std::size_t>(index)]; }
    std::span<quint8> view() { return bytes; }
    std::span<const quint8> view() const { return bytes; }

    friend bool operator==(const ReplyBuffer&, const ReplyBuffer&) = default;
};

// The erase command and the information command, sent as they stand.
constexpr CommandPacket EraseWord{
    {CommandStart, MeterCommand::Erase, 'r', 'a', 's', 'e', CommandEnd}};
constexpr CommandPacket InfoWord{
    {CommandStart, MeterCommand::Information, 0x00, 0x00, 0x00, 0x00, CommandEnd}};

// The packets and buffers the program keeps for its whole run, and the live poll's counter.
//
// MainCommandPacket and MainReplyBuffer serve the connect probe, the live poll, the keys, the
// memory download, the erase from the main menu and the LEQ measurement; SetupCommandPacket and
// SetupReplyBuffer serve the logger set-up window (clock, recording interval, memory bytes,
// information and its erase).
struct LinkState {
    CommandPacket MainCommandPacket;
    CommandPacket SetupCommandPacket;
    ReplyBuffer MainReplyBuffer;
    ReplyBuffer SetupReplyBuffer;
    // Increased by one (255 wraps to 0) before every live poll; never reset.
    quint8 PollSequence = 0;
};

} // namespace kor57
