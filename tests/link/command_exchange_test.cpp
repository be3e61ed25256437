/*
 * Checks each meter exchange of the link against a scripted device. That device records every call
 * with its two arguments or written bytes, hands out queued replies, and fails a named call on the
 * attempts given to scriptResults. Each test runs one exchange on a CommandPacket and a
 * ReplyBuffer, then compares the call sequence and the seven command bytes written. A packet keeps
 * whatever bytes the previous command left, so the order of exchanges sharing one LinkState
 * changes what is sent. The status tests map each failing step to its numeric code, and the
 * message tests map those codes to explanatory texts.
 */
#include "link/command_exchange.h"
#include "link/link_messages.h"
#include "platform/date_time.h"
#include "support/scripted_meter_device.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedMeterDevice;
using Bytes = std::vector<quint8>;
using Names = std::vector<std::string>;

// Copies the packet's bytes into a vector so they compare directly with the bytes the device
// recorded.
Bytes bytesOf(const CommandPacket& packet) {
    return {packet.bytes.begin(), packet.bytes.end()};
}

// A 32-byte live reply echoing the given sequence number.
Bytes liveReply(quint8 sequence) {
    // Only bytes 0, 30 and 31 are set; the others stay zero. Byte 30 is where PollMeter looks for
    // its sequence echo.
    Bytes reply(32, 0x00);
    reply[0] = 0x02;
    reply[30] = sequence;
    reply[31] = 0x03;
    return reply;
}

// Only bytes 23 to 25 carry the model code; the rest stay zero, so nothing else in the reply
// affects the probe.
Bytes probeReply(const char* model) {
    Bytes reply(32, 0x00);
    std::copy_n(model, 3, reply.begin() + 23);
    return reply;
}

TEST(ProbeMeterTest, RunsTheWholeExchangeWithTheProbeCommand) {
    ScriptedMeterDevice device;
    device.queueReply(probeReply("VKT"));
    CommandPacket packet;
    ReplyBuffer reply;

    EXPECT_TRUE(ProbeMeter(device, packet, reply));

    // The device is closed before it is opened as well as after the read, so the exchange begins
    // on a closed device whatever an earlier exchange left.
    EXPECT_EQ(device.callNames(), (Names{"close", "open", "setTimeouts", "writeCommand",
                                         "flushInput", "read", "close"}));
    // For each recorded call, first and second hold its two arguments. Here they are the pair
    // passed to open, then the two timeouts of 1000.
    EXPECT_EQ(device.calls[1].first, 0x04D9);
    EXPECT_EQ(device.calls[1].second, 0xE000);
    EXPECT_EQ(device.calls[2].first, 1000);
    EXPECT_EQ(device.calls[2].second, 1000);
    // The command is seven bytes: 0x02 first, the command byte second, a zero sequence byte 5, and
    // 0x03 last.
    EXPECT_EQ(device.calls[3].bytes, (Bytes{0x02, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x03}));
    // The read asks for a full 32-byte reply.
    EXPECT_EQ(device.calls[5].second, 32);
    EXPECT_TRUE(HasMeterModelCode(reply));
}

TEST(ProbeMeterTest, ModelCodeIsJudgedOnlyInBytes23To25) {
    ReplyBuffer reply;
    std::copy_n("VKT", 3, reply.bytes.begin() + 23);
    EXPECT_TRUE(HasMeterModelCode(reply));
    reply.bytes[25] = 'X';
    EXPECT_FALSE(HasMeterModelCode(reply));
    // Copying at 22 puts "KT" at bytes 23 and 24 beside the 'X' at 25, so the code read there no
    // longer matches.
    std::copy_n("VKT", 3, reply.bytes.begin() + 22);
    EXPECT_FALSE(HasMeterModelCode(reply));
}

struct ProbeFailureCase {
    const char* entry;
    bool succeeds;
    Names calls;
};

// Failing at open or setTimeouts ends the exchange at once, with no closing call. A failed write
// is not judged: the read still takes the queued reply, and the probe succeeds.
TEST(ProbeMeterTest, OnlyOpenTimeoutsAndReadDecide) {
    const Names full{"close", "open", "setTimeouts", "writeCommand", "flushInput", "read", "close"};
    const std::vector<ProbeFailureCase> cases = {
        {"open", false, {"close", "open"}},
        {"setTimeouts", false, {"close", "open", "setTimeouts"}},
        {"writeCommand", true, full}, // the write is not judged
        {"read", false, full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ScriptedMeterDevice device;
        device.queueReply(probeReply("VKT"));
        device.scriptResults(c.entry, {1});
        CommandPacket packet;
        ReplyBuffer reply;
        EXPECT_EQ(ProbeMeter(device, packet, reply), c.succeeds);
        EXPECT_EQ(device.callNames(), c.calls);
    }
}

// The sequence goes from 7 to 8 before the poll is sent. The reply echoes 8 at byte 30, so no "Q"
// follows and the device is closed after the read.
TEST(PollMeterTest, SendsTheNextSequenceNumberAndClosesWhenTheEchoMatches) {
    ScriptedMeterDevice device;
    device.queueReply(liveReply(8));
    CommandPacket packet;
    ReplyBuffer reply;
    quint8 sequence = 7;

    EXPECT_TRUE(PollMeter(device, packet, reply, sequence));

    EXPECT_EQ(sequence, 8);
    EXPECT_EQ(device.callNames(), (Names{"close", "open", "setTimeouts", "writeCommand",
                                         "flushInput", "read", "close"}));
    EXPECT_EQ(device.calls[2].first, 1000);
    EXPECT_EQ(device.calls[3].bytes, (Bytes{0x02, 0x41, 0x00, 0x00, 0x00, 0x08, 0x03}));
    EXPECT_TRUE(IsLiveReplyFramed(reply));
    EXPECT_EQ(reply[30], 8);
}

// The quint8 sequence wraps, so 255 plus one sends 0 in byte 5.
TEST(PollMeterTest, SequenceWrapsFrom255To0) {
    ScriptedMeterDevice device;
    device.queueReply(liveReply(0));
    CommandPacket packet;
    ReplyBuffer reply;
    quint8 sequence = 255;

    EXPECT_TRUE(PollMeter(device, packet, reply, sequence));

    EXPECT_EQ(sequence, 0);
    EXPECT_EQ(device.calls[3].bytes[5], 0x00);
    EXPECT_EQ(device.commandsWritten().size(), 1u); // the echo 0 matches: no "Q"
}

// The poll sends 42 but the echo is 41. A "Q" command (0x51) carrying the same 42 follows before
// the close, and the packet is left holding those bytes.
TEST(PollMeterTest, MismatchedEchoSendsQWithTheSameSequenceAndReadsNothingMore) {
    ScriptedMeterDevice device;
    device.queueReply(liveReply(41));
    CommandPacket packet;
    ReplyBuffer reply;
    quint8 sequence = 41; // the poll sends 42

    EXPECT_TRUE(PollMeter(device, packet, reply, sequence)); // the poll's own result stands

    EXPECT_EQ(device.callNames(), (Names{"close", "open", "setTimeouts", "writeCommand",
                                         "flushInput", "read", "writeCommand", "close"}));
    EXPECT_EQ(device.calls[6].bytes, (Bytes{0x02, 0x51, 0x00, 0x00, 0x00, 42, 0x03}));
    EXPECT_EQ(bytesOf(packet), device.calls[6].bytes);
}

// A failed read leaves the buffer zeroed rather than keeping the earlier 0xEE bytes. The zero echo
// does not match the sequence 4, so "Q" is sent.
TEST(PollMeterTest, FailedReadFindsAZeroedBufferAndSendsQ) {
    ScriptedMeterDevice device;
    device.scriptResults("read", {1});
    CommandPacket packet;
    ReplyBuffer reply;
    reply.bytes.fill(0xEE); // what an earlier reply left
    quint8 sequence = 3;

    EXPECT_FALSE(PollMeter(device, packet, reply, sequence));

    EXPECT_EQ(reply, ReplyBuffer{});
    EXPECT_EQ(device.callNames(), (Names{"close", "open", "setTimeouts", "writeCommand",
                                         "flushInput", "read", "writeCommand", "close"}));
    EXPECT_EQ(device.calls[6].bytes[1], 'Q');
}

// 255 wraps to 0, which matches the zeroed echo, so no "Q" is written even though the read failed.
TEST(PollMeterTest, FailedReadWithSequenceZeroMatchesTheZeroedEcho) {
    ScriptedMeterDevice device;
    device.scriptResults("read", {1});
    CommandPacket packet;
    ReplyBuffer reply;
    quint8 sequence = 255;

    EXPECT_FALSE(PollMeter(device, packet, reply, sequence));
    EXPECT_EQ(device.commandsWritten().size(), 1u);
}

// The sequence stays at 9 when the exchange stops before the write, so a retried poll sends the
// same number.
TEST(PollMeterTest, FailureBeforeTheWriteLeavesTheSequenceAlone) {
    for (const char* entry : {"open", "setTimeouts"}) {
        SCOPED_TRACE(entry);
        ScriptedMeterDevice device;
        device.scriptResults(entry, {1});
        CommandPacket packet;
        ReplyBuffer reply;
        quint8 sequence = 9;
        EXPECT_FALSE(PollMeter(device, packet, reply, sequence));
        EXPECT_EQ(sequence, 9);
        EXPECT_TRUE(device.commandsWritten().empty());
        EXPECT_NE(device.callNames().back(), "writeCommand");
    }
}

// A key press uses 500 ms timeouts and neither flushes nor reads after the write.
TEST(SendKeyTest, WritesTheKeyWithoutReadingAndCloses) {
    ScriptedMeterDevice device;
    CommandPacket packet;
    EXPECT_TRUE(SendKey(device, packet, MeterCommand::KeyLevel));
    EXPECT_EQ(device.callNames(), (Names{"close", "open", "setTimeouts", "writeCommand", "close"}));
    EXPECT_EQ(device.calls[2].first, 500);
    EXPECT_EQ(device.calls[2].second, 500);
    EXPECT_EQ(device.calls[3].bytes, (Bytes{0x02, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x03}));
}

// As with the probe, a failed write still counts as sent.
TEST(SendKeyTest, OnlyOpenAndTimeoutsDecide) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"open", false}, {"setTimeouts", false}, {"writeCommand", true}};
    for (const auto& [entry, sent] : cases) {
        SCOPED_TRACE(entry);
        ScriptedMeterDevice device;
        device.scriptResults(entry, {1});
        CommandPacket packet;
        EXPECT_EQ(SendKey(device, packet, MeterCommand::KeyRec), sent);
    }
}

// All three commands share one packet. The poll sets byte 5 to 5, and the key and probe commands
// that follow change only byte 1, so they carry that 5.
TEST(CarriedBytesTest, MainPacketKeepsTheLastSequenceForEveryCommand) {
    ScriptedMeterDevice device;
    LinkState link;
    link.PollSequence = 4;
    device.queueReply(liveReply(5));
    PollMeter(device, link.MainCommandPacket, link.MainReplyBuffer, link.PollSequence);
    SendKey(device, link.MainCommandPacket, MeterCommand::KeyRec);
    device.queueReply(probeReply("VKT"));
    ProbeMeter(device, link.MainCommandPacket, link.MainReplyBuffer);

    const auto written = device.commandsWritten();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1], (Bytes{0x02, 'R', 0x00, 0x00, 0x00, 0x05, 0x03}));
    EXPECT_EQ(written[2], (Bytes{0x02, 'K', 0x00, 0x00, 0x00, 0x05, 0x03}));
}

TEST(CarriedBytesTest, SetupCommandsKeepWhatThePreviousOneLeft) {
    ScriptedMeterDevice device;
    LinkState link;
    CommandPacket& packet = link.SetupCommandPacket;
    ReplyBuffer& reply = link.SetupReplyBuffer;

    device.queueReply({0x02, 'W', 0x01, 0x23, 0x45, 0x77, 0x03});
    // The 24-bit address 0x012345 goes into bytes 2 to 4, most significant first, and the value
    // into byte 5. The queued echo equals the command, so the exchange returns 0.
    EXPECT_EQ(WriteMemoryByteExchange(device, packet, reply, 0x012345, 0x77), 0);
    // The read sets only the address: byte 5 still holds the written value.
    device.queueReply({0x02, 'r', 0x00, 0x00, 0x10, 0x77, 0x5C});
    quint8 value = 0;
    EXPECT_EQ(ReadMemoryByteExchange(device, packet, reply, 0x10, value), 0);
    // The value comes from byte 6 of the reply, which in the queued echo is 0x5C.
    EXPECT_EQ(value, 0x5C);
    // The clock command sets bytes 2 and 3 only: bytes 4 and 5 come from the read.
    EXPECT_EQ(SetClockExchange(device, packet, reply, 45000.5), 0);

    const auto written = device.commandsWritten();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], (Bytes{0x02, 'W', 0x01, 0x23, 0x45, 0x77, 0x03}));
    EXPECT_EQ(written[1], (Bytes{0x02, 'r', 0x00, 0x00, 0x10, 0x77, 0x03}));
    EXPECT_EQ(written[2], (Bytes{0x02, 't', 0x63, 0x00, 0x10, 0x77, 0x03}));
}

// The seconds, minutes, hours, day and month go into bytes 0 to 4 as BCD, so 58 seconds become
// 0x58. Byte 5 keeps the buffer's 0xAB, and the last 24 bytes stay as the earlier reply left them.
// The exchange ends at writeData with no close.
TEST(ClockSetTest, WritesTheClockBlockInBcdKeepingTheBytesItDoesNotSet) {
    ScriptedMeterDevice device;
    CommandPacket packet;
    ReplyBuffer block;
    block.bytes.fill(0xAB); // what the last reply left
    const DateTime when = toDateTime(QDateTime(QDate(2007, 12, 31), QTime(23, 59, 58)));

    EXPECT_EQ(SetClockExchange(device, packet, block, when), 0);

    EXPECT_EQ(device.callNames(),
              (Names{"close", "open", "setTimeouts", "writeCommand", "flushInput", "writeData"}));
    Bytes expected(32, 0xAB);
    const Bytes fields{0x58, 0x59, 0x23, 0x31, 0x12, 0xAB, 0x07, 0x00};
    std::copy(fields.begin(), fields.end(), expected.begin());
    EXPECT_EQ(device.calls[5].bytes, expected);
}

// Neither call opens, flushes or closes, so a download keeps the device open between blocks. The
// next block is requested with "p" and the end with "q".
TEST(DownloadTest, NextBlockReadsWithoutFlushAndKeepsTheDeviceOpen) {
    ScriptedMeterDevice device;
    CommandPacket packet;
    ReplyBuffer reply;
    device.queueReply(Bytes(32, 0x11));
    EXPECT_EQ(DownloadNextBlock(device, packet, reply), 0);
    EXPECT_EQ(DownloadEnd(device, packet), 0);
    EXPECT_EQ(device.callNames(), (Names{"writeCommand", "read", "writeCommand"}));
    EXPECT_EQ(device.calls[0].bytes[1], 'p');
    EXPECT_EQ(device.calls[2].bytes[1], 'q');
    EXPECT_EQ(reply[0], 0x11);
}

// A failed write reports 123 and a failed read 124, and either failure closes the device.
TEST(DownloadTest, FailedNextBlockClosesTheDevice) {
    for (const auto& [entry, code] :
         std::vector<std::pair<const char*, int>>{{"writeCommand", 123}, {"read", 124}}) {
        SCOPED_TRACE(entry);
        ScriptedMeterDevice device;
        device.queueReply(Bytes(32, 0x11));
        device.scriptResults(entry, {1});
        CommandPacket packet;
        ReplyBuffer reply;
        EXPECT_EQ(DownloadNextBlock(device, packet, reply), code);
        EXPECT_EQ(device.callNames().back(), "close");
    }
}

// The device is used as the download left it, with no open or close. The "Q" carries whatever data
// byte the packet already held.
TEST(DownloadTest, AbandonFlushesThenSendsQOnTheDeviceAsLeft) {
    ScriptedMeterDevice device;
    CommandPacket packet;
    packet.setDataByte(0x21);
    AbandonExchange(device, packet);
    EXPECT_EQ(device.callNames(), (Names{"flushInput", "writeCommand"}));
    EXPECT_EQ(device.calls[1].bytes, (Bytes{0x02, 'Q', 0x00, 0x00, 0x00, 0x21, 0x03}));
}

// The serial number is read after the reply with arguments 0 and 64, so the buffer offered holds
// 64 bytes.
TEST(InformationTest, ReadsTheReplyThenTheSerialNumber) {
    ScriptedMeterDevice device;
    device.serialNumber = "KX-2231";
    device.queueReply(Bytes(32, 0x42));
    ReplyBuffer reply;
    QByteArray serial;
    EXPECT_EQ(MeterInformationExchange(device, reply, serial), 0);
    EXPECT_EQ(device.callNames(), (Names{"close", "open", "setTimeouts", "writeCommand",
                                         "flushInput", "read", "getSerialNumber"}));
    EXPECT_EQ(device.calls[3].bytes, bytesOf(InfoWord));
    EXPECT_EQ(device.calls[6].first, 0);
    EXPECT_EQ(device.calls[6].second, 64);
    EXPECT_EQ(serial, QByteArray("KX-2231"));
}

// With a 64-byte buffer, a serial number of 100 characters comes back as 63, one byte short of the
// buffer.
TEST(InformationTest, SerialNumberFillingTheWholeBufferIsCutAtTheLastByte) {
    ScriptedMeterDevice device;
    device.serialNumber = std::string(100, 'S');
    device.queueReply(Bytes(32, 0x00));
    ReplyBuffer reply;
    QByteArray serial;
    EXPECT_EQ(MeterInformationExchange(device, reply, serial), 0);
    EXPECT_EQ(serial.size(), 63);
}

// OpenForLeq returns nothing, so the failed open still goes on to setTimeouts with 100 ms.
TEST(LeqTest, OpenIgnoresResultsAndReadingKeepsTheSequence) {
    ScriptedMeterDevice device;
    device.scriptResults("open", {1});
    OpenForLeq(device);
    EXPECT_EQ(device.callNames(), (Names{"close", "open", "setTimeouts"}));
    EXPECT_EQ(device.calls[2].first, 100);

    device.clearCalls();
    CommandPacket packet;
    packet.setDataByte(77); // the last poll's sequence number
    ReplyBuffer reply;
    device.queueReply(liveReply(77));
    // The reading uses the packet as it stands, so byte 5 keeps the last poll's 77. There is no
    // open or close around the exchange.
    EXPECT_EQ(LeqReadingExchange(device, packet, reply), 0);
    EXPECT_EQ(device.callNames(), (Names{"writeCommand", "flushInput", "read"}));
    EXPECT_EQ(device.calls[0].bytes, (Bytes{0x02, 'A', 0x00, 0x00, 0x00, 77, 0x03}));
    // With no reply queued, the read fails and the exchange returns a nonzero status.
    EXPECT_NE(LeqReadingExchange(device, packet, reply), 0); // nothing queued: no reply
}

// Status codes: which step fails gives which code.
struct StatusCase {
    const char* name;
    std::function<int(ScriptedMeterDevice&)> run;
    // The reply is queued twice so that exchanges reading twice, such as the recording interval,
    // find a reply each time.
    Bytes reply; // queued (twice) before the run
    std::vector<std::pair<std::string, std::vector<int>>> script;
    int expected;
};

TEST(StatusCodeTest, EachFailingStepReportsItsCode) {
    CommandPacket packet;
    ReplyBuffer reply;
    QByteArray serial;
    quint8 value = 0;
    const auto download = [&](ScriptedMeterDevice& d) {
        return DownloadFirstBlock(d, packet, reply);
    };
    const auto erase = [&](ScriptedMeterDevice& d) { return EraseMemoryExchange(d, reply); };
    const auto clock = [&](ScriptedMeterDevice& d) {
        return SetClockExchange(d, packet, reply, 45000.5);
    };
    const auto interval = [&](ScriptedMeterDevice& d) {
        return SetRecordingIntervalExchange(d, packet, reply, 30);
    };
    const auto info = [&](ScriptedMeterDevice& d) {
        return MeterInformationExchange(d, reply, serial);
    };
    const auto byteWrite = [&](ScriptedMeterDevice& d) {
        // The packet is shared by all cases, so it is reset first. Otherwise bytes left by the
        // previous case would be written, and the echo would not equal the queued one.
        packet = CommandPacket{};
        return WriteMemoryByteExchange(d, packet, reply, 0x20, 0x05);
    };
    const auto byteRead = [&](ScriptedMeterDevice& d) {
        packet = CommandPacket{};
        return ReadMemoryByteExchange(d, packet, reply, 0x20, value);
    };
    // The first download block is judged on byte 0 being 0x04 and byte 31 being 0x05. The all-zero
    // reply fails that check with 121.
    Bytes header(32, 0x00);
    header[0] = 0x04;
    header[31] = 0x05;
    const Bytes eraseEcho{0x02, 0x65, 0x72, 0x61, 0x73, 0x65, 0x03};
    const Bytes writeEcho{0x02, 'W', 0x00, 0x00, 0x20, 0x05, 0x03};
    // The read echo's byte 6, 0x09, is the value read back; the same reply given to a write fails
    // its echo check with 707.
    const Bytes readEcho{0x02, 'r', 0x00, 0x00, 0x20, 0x00, 0x09};
    const Bytes wrong(32, 0x00);

    // Open and timeouts failures give the operation's first two codes. The memory-byte exchanges
    // report a failed write or read as 708 or 709, the codes of the interval's second step, and a
    // wrong echo as 707. The clock queues no reply because it never reads.
    const std::vector<StatusCase> cases = {
        {"download ok", download, header, {}, 0},
        {"download open", download, header, {{"open", {1}}}, 117},
        {"download timeouts", download, header, {{"setTimeouts", {1}}}, 118},
        {"download write", download, header, {{"writeCommand", {1}}}, 119},
        {"download read", download, header, {{"read", {1}}}, 120},
        {"download header", download, wrong, {}, 121},
        {"erase ok", erase, eraseEcho, {}, 0},
        {"erase open", erase, eraseEcho, {{"open", {1}}}, 803},
        {"erase timeouts", erase, eraseEcho, {{"setTimeouts", {1}}}, 804},
        {"erase write", erase, eraseEcho, {{"writeCommand", {1}}}, 805},
        {"erase read", erase, eraseEcho, {{"read", {1}}}, 806},
        {"erase echo", erase, wrong, {}, 807},
        {"clock ok", clock, {}, {}, 0},
        {"clock open", clock, {}, {{"open", {1}}}, 201},
        {"clock timeouts", clock, {}, {{"setTimeouts", {1}}}, 202},
        {"clock write", clock, {}, {{"writeCommand", {1}}}, 203},
        {"clock block", clock, {}, {{"writeData", {1}}}, 205},
        {"interval ok", interval, writeEcho, {}, 0},
        {"interval open", interval, writeEcho, {{"open", {1}}}, 703},
        {"interval timeouts", interval, writeEcho, {{"setTimeouts", {1}}}, 704},
        {"interval first write", interval, writeEcho, {{"writeCommand", {1}}}, 705},
        {"interval first read", interval, writeEcho, {{"read", {1}}}, 706},
        {"interval second write", interval, writeEcho, {{"writeCommand", {0, 1}}}, 708},
        {"interval second read", interval, writeEcho, {{"read", {0, 1}}}, 709},
        {"interval echo", interval, wrong, {}, 707},
        {"info ok", info, wrong, {}, 0},
        {"info open", info, wrong, {{"open", {1}}}, 903},
        {"info timeouts", info, wrong, {{"setTimeouts", {1}}}, 904},
        {"info write", info, wrong, {{"writeCommand", {1}}}, 905},
        {"info read", info, wrong, {{"read", {1}}}, 906},
        {"byte write ok", byteWrite, writeEcho, {}, 0},
        {"byte write open", byteWrite, writeEcho, {{"open", {1}}}, 703},
        {"byte write timeouts", byteWrite, writeEcho, {{"setTimeouts", {1}}}, 704},
        {"byte write write", byteWrite, writeEcho, {{"writeCommand", {1}}}, 708},
        {"byte write read", byteWrite, writeEcho, {{"read", {1}}}, 709},
        {"byte write echo", byteWrite, readEcho, {}, 707},
        {"byte read ok", byteRead, readEcho, {}, 0},
        {"byte read open", byteRead, readEcho, {{"open", {1}}}, 703},
        {"byte read write", byteRead, readEcho, {{"writeCommand", {1}}}, 708},
        {"byte read read", byteRead, readEcho, {{"read", {1}}}, 709},
        {"byte read echo", byteRead, writeEcho, {}, 707},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMeterDevice device;
        if (!c.reply.empty()) {
            device.queueReply(c.reply);
            device.queueReply(c.reply);
        }
        // Each step's results apply to its successive calls, so {0, 1} lets the first call pass
        // and fails the second.
        for (const auto& [entry, results] : c.script) {
            device.scriptResults(entry, results);
        }
        EXPECT_EQ(c.run(device), c.expected);
    }
}

TEST(StatusCodeTest, IntervalAndMemoryBytesCloseOnEveryPath) {
    CommandPacket packet;
    ReplyBuffer reply;
    quint8 value = 0;
    for (const char* entry : {"open", "setTimeouts", "writeCommand", "read"}) {
        SCOPED_TRACE(entry);
        ScriptedMeterDevice device;
        // Three failures are scripted so that each of the three exchanges fails at the same step.
        // Each one closes once at its start and once when it fails, giving six closes.
        device.scriptResults(entry, {1, 1, 1});
        EXPECT_NE(SetRecordingIntervalExchange(device, packet, reply, 10), 0);
        EXPECT_NE(WriteMemoryByteExchange(device, packet, reply, 1, 2), 0);
        EXPECT_NE(ReadMemoryByteExchange(device, packet, reply, 1, value), 0);
        const auto names = device.callNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "close"), 6); // first and last of each
    }
}

TEST(StatusCodeTest, InvalidIntervalTouchesOnlyClose) {
    for (int seconds : {-1, 61, 3600}) {
        ScriptedMeterDevice device;
        CommandPacket packet;
        ReplyBuffer reply;
        // Out-of-range seconds are refused with 701 after only the opening close, before any open.
        // The next test shows that 60 is accepted while 61 is refused.
        EXPECT_EQ(SetRecordingIntervalExchange(device, packet, reply, seconds), 701);
        EXPECT_EQ(device.callNames(), (Names{"close"}));
    }
}

TEST(StatusCodeTest, IntervalWritesZeroThenTheSeconds) {
    ScriptedMeterDevice device;
    device.queueReply({0x02, 'W'});
    device.queueReply({0x02, 'W'});
    CommandPacket packet;
    ReplyBuffer reply;
    // The interval is written in two memory writes: 0 to address 0x0E first, then the seconds to
    // 0x0F. Each write reads its own echo, so two replies are queued.
    EXPECT_EQ(SetRecordingIntervalExchange(device, packet, reply, 60), 0);
    EXPECT_EQ(device.callNames(),
              (Names{"close", "open", "setTimeouts", "writeCommand", "flushInput", "read",
                     "writeCommand", "flushInput", "read", "close"}));
    const auto written = device.commandsWritten();
    EXPECT_EQ(written[0], (Bytes{0x02, 'W', 0x00, 0x00, 0x0E, 0x00, 0x03}));
    EXPECT_EQ(written[1], (Bytes{0x02, 'W', 0x00, 0x00, 0x0F, 60, 0x03}));
}

TEST(LinkMessagesTest, CodesFollowTheTexts) {
    // Both texts end with the status code written in decimal.
    EXPECT_EQ(noResponseMessage(807), QString("no response from device, error code=807"));
    EXPECT_EQ(errorCodeMessage(709), QString("Error Code=709"));
}

// Every failing step of every operation, in words: the step the code stands for, and for a meter
// that could not be opened what to check (the udev rule among it).
TEST(LinkMessagesTest, EveryStatusCodeIsExplainedByItsStep) {
    // Each row lists the codes of the same step across operations, with a fragment that every
    // explanation for those codes contains.
    const struct {
        std::vector<int> codes;
        const char* says;
    } steps[] = {
        {{117, 201, 703, 803, 903}, "60-kor57-meter.rules"},
        {{118, 202, 704, 804, 904}, "connection could not be set up"},
        {{119, 123, 125, 203, 205, 705, 708, 805, 905}, "could not be sent to the meter"},
        {{120, 124, 706, 709, 806, 906}, "did not answer in time"},
        {{121, 707, 807}, "not as expected"},
        {{126}, "stopped sending before its whole memory had arrived"},
        {{701}, "from 00:01 to 01:00"},
    };
    for (const auto& step : steps) {
        for (const int code : step.codes) {
            SCOPED_TRACE(code);
            EXPECT_TRUE(StatusExplanation(code).contains(QString::fromUtf8(step.says)))
                << StatusExplanation(code).toStdString();
        }
    }
    EXPECT_TRUE(StatusExplanation(117).startsWith("No meter answered."));
    // Codes that belong to no step give an empty explanation.
    for (const int nothing : {0, 31, 122, 200, 999}) {
        EXPECT_EQ(StatusExplanation(nothing), QString()) << nothing;
    }
    // The explanation follows the message after a period and a space. Code 0 has no explanation,
    // so the message stays as it is.
    EXPECT_EQ(WithStatusExplanation("There was error,please try again!   error code=120", 120),
              "There was error,please try again!   error code=120. " + StatusExplanation(120));
    EXPECT_EQ(WithStatusExplanation("Meter time updated fail (status 201)", 201),
              "Meter time updated fail (status 201). " + StatusExplanation(201));
    EXPECT_EQ(WithStatusExplanation("LEQ fail !", 0), QString("LEQ fail !"));
}

} // namespace
} // namespace kor57
