#pragma once

// The meter's protocol in one place: the command codes and the bytes of a command, the
// positions and bits of every reply the program reads, the meter's mode codes and the BCD
// encoding of its clock. The exchanges, the live decoder and the simulated meter are all
// written against these names, so that the meter the program talks to in a demo cannot drift
// from the meter the program decodes.
//
// The layout of the data logger memory (image header, data set records, samples) is in
// link/memory_image_layout.h, which includes this header.

#include "link/meter_device.h"

#include <QtGlobal>
#include <optional>
#include <span>

namespace kor57 {

// --- commands ---------------------------------------------------------------------------------

// Command codes, the second byte of every command sent to the meter.
namespace MeterCommand {
constexpr quint8 Probe = 'K';         // identify the meter (model code in the reply)
constexpr quint8 LiveReading = 'A';   // the live reading
constexpr quint8 Abandon = 'Q';       // abandon the exchange in progress
constexpr quint8 KeyRec = 'R';        // REC key
constexpr quint8 KeyLevel = 'L';      // LEVEL (range) key
constexpr quint8 KeyMaxMin = 'M';     // MAX/MIN key, single press
constexpr quint8 KeyMaxMinOff = 'N';  // MAX/MIN cancel
constexpr quint8 KeyWeighting = 'C';  // A/C frequency weighting key
constexpr quint8 KeyResponse = 'F';   // FAST/SLOW time weighting key
constexpr quint8 DownloadStart = 'P'; // first block of the logger memory
constexpr quint8 DownloadNext = 'p';  // next block of the logger memory
constexpr quint8 DownloadEnd = 'q';   // end of the memory transfer
constexpr quint8 ClockSet = 't';      // set the meter clock; the clock block follows
constexpr quint8 MemoryWrite = 'W';   // write one memory byte
constexpr quint8 MemoryRead = 'r';    // read one memory byte
constexpr quint8 Information = 'Y';   // meter information
constexpr quint8 Erase = 'e';         // erase the logger memory
} // namespace MeterCommand

// Bytes of a 7-byte command.
namespace CommandByte {
constexpr int Start = 0;   // CommandStart
constexpr int Code = 1;    // a MeterCommand code
constexpr int Address = 2; // bytes 2..4: a 24-bit memory address, most significant first
constexpr int Data = 5;    // the poll sequence number, or the byte a memory write stores
constexpr int End = 6;     // CommandEnd
} // namespace CommandByte

constexpr quint8 CommandStart = 0x02;
constexpr quint8 CommandEnd = 0x03;

// The clock command carries 'c' and 0x00 in bytes 2 and 3.
constexpr quint8 ClockSetParameter = 'c';

// Replies that echo their command: the code bytes (0..1) or the whole command (0..6).
constexpr int CodeEchoLength = 2;
constexpr int CommandEchoLength = CommandLength;

// --- connect probe ----------------------------------------------------------------------------

// Bytes 23..25 of the reply to the probe hold the meter's model code.
namespace ProbeReply {
constexpr int ModelCode = 23;
constexpr int ModelCodeLength = 3;
constexpr char MeterModelCode[] = "VKT";
} // namespace ProbeReply

// --- live reading -----------------------------------------------------------------------------

// Bytes of the 32-byte reply to the live reading. Levels are unsigned 16-bit, most significant
// byte first, in tenths of a dB; the clock bytes are BCD.
namespace LiveReply {
constexpr int Start = 0;      // FrameStart
constexpr int Status = 1;     // LiveStatus bits
constexpr int Memory = 2;     // LiveStatus::MemoryFull
constexpr int Range = 3;      // a MeterRange code
constexpr int MaxMinCode = 4; // a MaxMinDisplay code
constexpr int Level = 5;      // 5..6 the current level
constexpr int MaxLevel = 11;  // 11..12 the held maximum
constexpr int MinLevel = 13;  // 13..14 the held minimum
constexpr int Second = 15;
constexpr int Minute = 16;
constexpr int Hour = 17;
constexpr int Weekday = 18; // 0 Sunday .. 6 Saturday; the program does not read it
constexpr int Month = 19;
constexpr int Day = 20;
constexpr int Year = 21;     // year within the century: the year is 2000 plus this
constexpr int Sequence = 30; // the poll's sequence number, echoed
constexpr int End = 31;      // FrameEnd

constexpr quint8 FrameStart = 0x02;
constexpr quint8 FrameEnd = 0x03;
// The meter sends this in place of a clock byte while its clock is being set.
constexpr quint8 ClockUnavailable = 0x5A;
} // namespace LiveReply

// Bits of the live reply's status byte, and the memory-full bit of its memory byte.
namespace LiveStatus {
constexpr quint8 Recording = 0x01;
constexpr quint8 MaxMinOn = 0x04;
constexpr quint8 AWeighting = 0x08; // clear: C weighting
constexpr quint8 Fast = 0x10;       // clear: SLOW
constexpr quint8 Under = 0x40;      // the level is below the range
constexpr quint8 Over = 0x80;       // the level is above the range
constexpr quint8 MemoryFull = 0x10; // memory byte
} // namespace LiveStatus

// Range codes of the meter, in the order the LEVEL key steps through them.
namespace MeterRange {
constexpr quint8 Low = 0x11;    // 30-90 dB
constexpr quint8 Middle = 0x22; // 50-110 dB
constexpr quint8 High = 0x44;   // 70-130 dB
constexpr quint8 Wide = 0x88;   // 30-130 dB

// The range's limits in tenths of a dB (an unknown code counts as the wide range).
constexpr int lowTenths(quint8 range) {
    return range == Middle ? 500 : (range == High ? 700 : 300);
}
constexpr int highTenths(quint8 range) {
    return range == Low ? 900 : (range == Middle ? 1100 : 1300);
}
} // namespace MeterRange

// MAX/MIN display codes: the held maximum, the held minimum, both blinking over the current
// level.
namespace MaxMinDisplay {
constexpr quint8 Off = 0x00;
constexpr quint8 Max = 0x11;
constexpr quint8 Min = 0x22;
constexpr quint8 Both = 0x44;
} // namespace MaxMinDisplay

// --- set-up commands --------------------------------------------------------------------------

// The 32-byte block written after the clock command, each value as two BCD digits. Byte 5 and
// bytes 8..31 are not set.
namespace ClockBlockByte {
constexpr int Second = 0;
constexpr int Minute = 1;
constexpr int Hour = 2;
constexpr int Day = 3;
constexpr int Month = 4;
constexpr int Year = 6;       // year within the century
constexpr int Terminator = 7; // 0x00
} // namespace ClockBlockByte

// The reply to a memory read carries the byte read here.
constexpr int MemoryReadValue = 6;

// The reply to the information command.
namespace InformationReply {
constexpr int SetCount = 9;         // 9..10 data sets in memory, 16 bits
constexpr int LastAddress = 11;     // 11..13 last address in use, 24 bits
constexpr int Interval = 15;        // recording interval in seconds
constexpr int Calibration94 = 18;   // signed, tenths of a dB
constexpr int Calibration70 = 19;   // 19..20, 1/256 dB
constexpr int ClockYear = 25;       // 25..30 year, month, day, hour, minute, second, BCD
constexpr int FirmwareVersion = 31; // version x 100
} // namespace InformationReply

// The recording interval setting lives in the logger memory (see memory_image_layout.h) and
// takes 0 to 60 seconds.
constexpr int MaxRecordingIntervalSeconds = 60;

// --- encodings --------------------------------------------------------------------------------

// BCD: a byte written as two hexadecimal digits and read as a decimal number (0x23 is 23). A
// byte with a digit A..F has no value.
constexpr std::optional<int> fromBcd(quint8 byte) {
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    if (high > 9 || low > 9) {
        return std::nullopt;
    }
    return high * 10 + low;
}
// 0..99 as two BCD digits; values outside are held at 0 and 99.
constexpr quint8 toBcd(int value) {
    value = value < 0 ? 0 : (value > 99 ? 99 : value);
    return static_cast<quint8>((value / 10) << 4 | (value % 10));
}

// Unsigned big-endian integers of 16 and 24 bits at a position of a reply or image.
constexpr int readBigEndian16(std::span<const quint8> bytes, int pos) {
    const auto p = static_cast<std::size_t>(pos);
    return bytes[p] << 8 | bytes[p + 1];
}
constexpr qint64 readBigEndian24(std::span<const quint8> bytes, int pos) {
    const auto p = static_cast<std::size_t>(pos);
    return qint64{bytes[p]} << 16 | bytes[p + 1] << 8 | bytes[p + 2];
}
constexpr void writeBigEndian16(std::span<quint8> bytes, int pos, int value) {
    const auto p = static_cast<std::size_t>(pos);
    bytes[p] = static_cast<quint8>(value >> 8);
    bytes[p + 1] = static_cast<quint8>(value);
}
constexpr void writeBigEndian24(std::span<quint8> bytes, int pos, qint64 value) {
    const auto p = static_cast<std::size_t>(pos);
    bytes[p] = static_cast<quint8>(value >> 16);
    bytes[p + 1] = static_cast<quint8>(value >> 8);
    bytes[p + 2] = static_cast<quint8>(value);
}

} // namespace kor57
