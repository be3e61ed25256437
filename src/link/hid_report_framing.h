#pragma once

#include <QtGlobal>
#include <span>
#include <vector>

namespace kor57 {

// The meter's HID reports carry 8 bytes each (no numbered reports). A 7-byte command fits one
// output report; a 32-byte data block goes out as four; a 32-byte reply arrives in four input
// reports. If a meter uses another report length, this constant is the one to change.
constexpr int HidReportLength = 8;

// Frames bytes for hid_write: one output report per HidReportLength bytes, each report being
// the report id 0 followed by the bytes, zero-padded to the report length (so every report is
// HidReportLength + 1 bytes long). An empty input gives no report.
std::vector<std::vector<quint8>> frameOutputReports(std::span<const quint8> bytes);

// Collects one reply block from the input reports as they arrive. Bytes beyond the block are
// ignored; a report that arrives after the block is complete changes nothing.
class ReplyAssembler {
public:
    explicit ReplyAssembler(std::size_t blockLength) : block_(blockLength, 0) {}

    // Adds one input report's bytes; returns true once the block is complete.
    bool add(std::span<const quint8> report);
    bool complete() const { return received_ == block_.size(); }
    std::size_t received() const { return received_; }
    // The block collected so far (all of it once complete).
    std::span<const quint8> block() const { return block_; }

private:
    std::vector<quint8> block_;
    std::size_t received_ = 0;
};

// Converts a USB serial number string to NUL-terminated Latin-1 text in the buffer: characters
// outside Latin-1 become '?', the text stops at the first NUL or when the buffer is full (the
// last byte always being NUL). An empty buffer is left alone.
void serialNumberToLatin1(const wchar_t* text, std::span<char> buffer);

} // namespace kor57
