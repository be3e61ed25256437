/*
 * Checks how bytes are cut into HID reports and put back together. Each outgoing report is 9
 * bytes: a report number of 0, then 8 payload bytes padded with zeros. ReplyAssembler gathers
 * incoming reports of any length into a fixed block. serialNumberToLatin1 turns a wide serial
 * number into a terminated Latin-1 string.
 */
#include "link/hid_report_framing.h"

#include <gtest/gtest.h>
#include <string>

namespace kor57 {
namespace {

using Bytes = std::vector<quint8>;

// The 7-byte command becomes 9 bytes: report number 0, the 7 bytes, then one zero to fill the
// 8-byte payload.
TEST(FrameOutputReportsTest, CommandIsOneZeroPaddedReportWithReportIdZero) {
    const Bytes command{0x02, 0x41, 0x00, 0x00, 0x00, 0x2A, 0x03};
    const auto reports = frameOutputReports(command);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Bytes{0x00, 0x02, 0x41, 0x00, 0x00, 0x00, 0x2A, 0x03, 0x00}));
}

TEST(FrameOutputReportsTest, DataBlockIsSplitIntoWholeReports) {
    Bytes block(32);
    // Bytes numbered 1 to 32 make the check easy: report r must hold r*8+1 at its first payload
    // position and r*8+8 at its last.
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<quint8>(i + 1);
    }
    const auto reports = frameOutputReports(block);
    ASSERT_EQ(reports.size(), 4u);
    for (std::size_t r = 0; r < reports.size(); ++r) {
        ASSERT_EQ(reports[r].size(), 9u);
        EXPECT_EQ(reports[r][0], 0x00);
        EXPECT_EQ(reports[r][1], r * 8 + 1);
        EXPECT_EQ(reports[r][8], r * 8 + 8);
    }
    // Empty input gives no reports at all, not one padded report.
    EXPECT_TRUE(frameOutputReports({}).empty());
}

TEST(ReplyAssemblerTest, CollectsReportsUntilTheBlockIsFull) {
    struct Case {
        const char* name;
        std::vector<std::size_t> reportLengths;
        bool complete;
        std::size_t received;
    };
    // Uneven lengths 5+0+13+14 add up to exactly 32. One 64-byte report fills the block and its
    // extra 32 bytes are dropped. A fifth report after completion leaves the count at 32.
    const std::vector<Case> cases = {
        {"four full reports", {8, 8, 8, 8}, true, 32},      {"three reports", {8, 8, 8}, false, 24},
        {"uneven reports", {5, 0, 13, 14}, true, 32},       {"one oversize report", {64}, true, 32},
        {"more after complete", {8, 8, 8, 8, 8}, true, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAssembler assembler(32);
        // Bytes are numbered without a break across all reports, so block[i]==i proves they were
        // stored in order with no gaps or repeats.
        quint8 next = 0;
        for (std::size_t length : c.reportLengths) {
            Bytes report(length);
            for (auto& b : report) {
                b = next++;
            }
            assembler.add(report);
        }
        EXPECT_EQ(assembler.complete(), c.complete);
        EXPECT_EQ(assembler.received(), c.received);
        for (std::size_t i = 0; i < assembler.received(); ++i) {
            ASSERT_EQ(assembler.block()[i], i);
        }
    }
}

TEST(SerialNumberToLatin1Test, ConvertsAndAlwaysTerminates) {
    struct Case {
        const wchar_t* text;
        std::size_t bufferSize;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {L"SN0042", 64, "SN0042"},
        {L"caf\u00E9", 64, "caf\xE9"},
        {L"\u20AC12", 64, "?12"},
        {L"ABCDEFG", 4, "ABC"},
        {L"", 64, ""},
        {nullptr, 64, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The buffer is filled with 'x' first, so a missing terminator would show up as trailing x
        // characters in the compared string.
        std::vector<char> buffer(c.bufferSize, 'x');
        serialNumberToLatin1(c.text, buffer);
        EXPECT_EQ(std::string(buffer.data()), c.expected);
    }
}

} // namespace
} // namespace kor57
