#pragma once

// The layout of the meter's data logger memory, as the meter keeps it and as it arrives in a
// download: the image header, the data set records and their samples. The parse of a memory
// image and the simulated meter's logger memory are both written against this one header, so
// that the two cannot drift apart. All multi-byte integers are big-endian.

#include "link/meter_protocol.h"

#include <QtGlobal>

namespace kor57::image {

// The whole logger memory: 128 KiB, fetched in 32-byte blocks.
constexpr int MemorySize = 0x20000;
constexpr int BlockSize = 32;

// --- image header (positions 0 .. 255) ------------------------------------------------------
constexpr int HeaderSize = 256;
constexpr int HeaderTagPos = 0; // 4 in an image received from the meter
constexpr quint8 HeaderTag = 4;
constexpr int SetCountPos = 9;      // N, the number of data sets, 16 bits
constexpr int LastAddressPos = 11;  // the last byte in use, 24 bits
constexpr int HeaderEndTagPos = 31; // 5 in an image received from the meter
constexpr quint8 HeaderEndTag = 5;
constexpr int MaxDataSets = 4000; // more sets than this is not an image the program takes
// The meter keeps its records at positions 256 .. LoggerEnd; the memory above is its own.
// (0x1F500 - LastAddress) / 2 is what the meter reports as free sample places.
constexpr int LoggerEnd = 0x1F4FF;
// The meter's recording interval setting lives in the memory too (bytes 0x0E and 0x0F).
constexpr int IntervalHighPos = 0x0E;
constexpr int IntervalPos = 0x0F;

// --- data set record, relative to its first byte -------------------------------------------
constexpr int FirstRecordPos = 256;
constexpr quint8 StartMarker0 = 0xA5; // offset 0
constexpr quint8 StartMarker1 = 0x5A; // offset 1
constexpr int YearOffset = 3;         // BCD, year within the century (2000 + value)
constexpr int MonthOffset = 4;        // BCD
constexpr int DayOffset = 5;          // BCD
constexpr int HourOffset = 6;         // BCD
constexpr int MinuteOffset = 7;       // BCD
constexpr int SecondOffset = 8;       // BCD
constexpr int IntervalOffset = 10;    // seconds, plain binary
constexpr int CountOffset = 11;       // n, the number of samples, 24 bits
constexpr int ModeOffset = 14;        // response, weighting and range bits
constexpr int SamplesOffset = 16;     // n samples of 2 bytes
constexpr quint8 EndMarker0 = 0x5A;   // offset 16 + 2n
constexpr quint8 EndMarker1 = 0xA5;   // offset 17 + 2n
constexpr int RecordOverhead = 18;    // a record is 18 + 2n bytes long
constexpr int MaxRecordInterval = 60; // a larger interval byte is read as 2 s
constexpr int FallbackInterval = 2;

// Mode byte bits (the same layout as the set's flags in the data set store).
constexpr quint8 ModeFast = 0x01;        // time response: 1 FAST, 0 SLOW
constexpr quint8 ModeWeightingA = 0x02;  // frequency weighting: 1 A, 0 C
constexpr quint8 ModeRangeMask = 0x0C;   // 0x00 30-90, 0x04 50-110, 0x08 70-130, 0x0C 30-130
constexpr quint8 ModeRangeLow = 0x00;    // 30-90 dB
constexpr quint8 ModeRangeMiddle = 0x04; // 50-110 dB
constexpr quint8 ModeRangeHigh = 0x08;   // 70-130 dB
constexpr quint8 ModeRangeWide = 0x0C;   // 30-130 dB

// --- samples ----------------------------------------------------------------------------------
// A sample is a 12-bit level in tenths of a dB: the low four bits of the first byte are bits
// 8..11, the second byte bits 0..7; the high four bits of the first byte mean nothing.
constexpr int sampleTenths(quint8 first, quint8 second) {
    return (first & 0x0F) * 256 + second;
}
constexpr quint8 sampleFirstByte(int tenths) {
    return static_cast<quint8>((tenths >> 8) & 0x0F);
}
constexpr quint8 sampleSecondByte(int tenths) {
    return static_cast<quint8>(tenths & 0xFF);
}
// Levels outside this range are not measurements (stored as 0.0 dB by the parse).
constexpr int MinValidTenths = 200;
constexpr int MaxValidTenths = 1400;

// --- BCD --------------------------------------------------------------------------------------
// The record's date and time are BCD like every clock byte of the meter (meter_protocol.h).
using kor57::fromBcd;
using kor57::toBcd;

// --- transfer size ----------------------------------------------------------------------------
// The bytes a download fetches for a given last address: LastAddress + 1, the whole memory
// when that is out of range, rounded up to whole blocks.
constexpr int transferSize(qint64 lastAddress) {
    qint64 t = lastAddress + 1;
    if (t > MemorySize || t < HeaderSize) {
        t = MemorySize;
    }
    return static_cast<int>((t + BlockSize - 1) / BlockSize * BlockSize);
}

// --- image files ------------------------------------------------------------------------------
// The temporary image file and the data set collection file hold the image's bytes from
// position 0: the header block, the records up to the last address, and 256 bytes more. No
// header or trailer of their own.
constexpr qint64 ImageFileTail = 256;
// The largest last address the header can state (24 bits).
constexpr qint64 MaxLastAddress = 0xFFFFFF;
// An image file is never written longer than the whole memory and its tail.
constexpr qint64 MaxImageFileSize = MemorySize + ImageFileTail;
// Nor read longer than the largest image a header can describe.
constexpr qint64 MaxReadableImageFileSize = MaxLastAddress + 1 + ImageFileTail;

// The bytes an image file holds for a given last address: LastAddress + 257, at most
// MaxImageFileSize.
constexpr qint64 imageFileSize(qint64 lastAddress) {
    const qint64 size = (lastAddress < 0 ? 0 : lastAddress) + 1 + ImageFileTail;
    return size > MaxImageFileSize ? MaxImageFileSize : size;
}

} // namespace kor57::image
