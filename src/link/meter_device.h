#pragma once

#include <QString>
#include <QtGlobal>
#include <span>

namespace kor57 {

constexpr quint16 MeterVendorId = 0x04D9;
constexpr quint16 MeterProductId = 0xE000;

constexpr int CommandLength = 7;
constexpr int BlockLength = 32;

// The eight entries through which the program reaches the meter. Every result is 0 for
// success and anything else for failure; the program only tells 0 from non-zero.
//
// One exchange calls, in this order: close, open, setTimeouts, writeCommand, flushInput, read,
// and close or not. At most one device is open; close is harmless when none is.
class MeterDevice {
public:
    virtual ~MeterDevice() = default;

    virtual int close() = 0;
    // Drops input that arrived before the command just written.
    virtual int flushInput() = 0;
    // Fills the buffer with the meter's serial number as NUL-terminated text (at most
    // buffer.size() bytes, the last one always NUL). Called while the device is open.
    virtual int getSerialNumber(int index, std::span<char> buffer) = 0;
    virtual int open(quint16 vendorId, quint16 productId) = 0;
    // Reads one block of buffer.size() bytes (always 32) within the read time-out.
    virtual int read(std::span<quint8> buffer) = 0;
    virtual int setTimeouts(int readMs, int writeMs) = 0;
    // Writes one 7-byte command.
    virtual int writeCommand(std::span<const quint8> command) = 0;
    // Writes one 32-byte data block (the meter clock block).
    virtual int writeData(std::span<const quint8> block) = 0;

    // Why the last open failed, in words for the user, when the device knows more than that no
    // meter answered: a meter this user may not open, several meters to choose from. Empty
    // when the last open succeeded and when no meter is plugged in. Not one of the eight
    // entries: only the messages the user sees read it.
    virtual QString openProblem() const { return {}; }
};

} // namespace kor57
