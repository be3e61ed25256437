/*
 * Converts between the meter's byte blocks and fixed-length HID reports: outgoing bytes are cut
 * into zero-padded reports with report id 0, and incoming reports are appended to a block until it
 * is full. USB serial strings are narrowed to Latin-1.
 */
#include "link/hid_report_framing.h"

#include <algorithm>

namespace kor57 {

std::vector<std::vector<quint8>> frameOutputReports(std::span<const quint8> bytes) {
    std::vector<std::vector<quint8>> reports;
    const std::size_t length = HidReportLength;
    // Example: 32 bytes give offsets 0, 8, 16 and 24, so four 9-byte reports; 7 bytes give one
    // report whose last byte stays 0.
    for (std::size_t offset = 0; offset < bytes.size(); offset += length) {
        std::vector<quint8> report(length + 1, 0x00); // report id 0, then zero padding
        const std::size_t count = std::min(length, bytes.size() - offset);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, report.begin() + 1);
        reports.push_back(std::move(report));
    }
    return reports;
}

bool ReplyAssembler::add(std::span<const quint8> report) {
    // The count is limited by the room left, so bytes past the block are dropped and a full block
    // takes nothing more.
    const std::size_t count = std::min(report.size(), block_.size() - received_);
    std::copy_n(report.begin(), count, block_.begin() + static_cast<std::ptrdiff_t>(received_));
    received_ += count;
    return complete();
}

void serialNumberToLatin1(const wchar_t* text, std::span<char> buffer) {
    if (buffer.empty()) {
        return;
    }
    std::size_t out = 0;
    if (text != nullptr) {
        // out + 1 < size keeps the last byte for the NUL; a one-byte buffer gets only the NUL.
        for (; out + 1 < buffer.size() && text[out] != L'\0'; ++out) {
            const auto code = static_cast<unsigned long>(text[out]);
            buffer[out] = code <= 0xFF ? static_cast<char>(static_cast<unsigned char>(code)) : '?';
        }
    }
    buffer[out] = '\0';
}

} // namespace kor57
