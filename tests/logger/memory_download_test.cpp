/*
 * Tests the meter memory download, and the load built on it, against a scripted device that
 * records each call and replays queued block replies. DownloadMemory is checked for its call
 * order, the commands it writes, the transfer size it derives from the header's last address and
 * the result code of each failing step. LoadFromMeter is checked for when it replaces the data
 * sets and the temporary image file. FinishLoad is checked for which result becomes a warning, a
 * message or an abandon command. The helpers queue the meter's side of a transfer in blocks and
 * build the command frames the download is expected to write.
 */
#include "answering_dialogs.h"
#include "link/command_packet.h"
#include "logger/image_files.h"
#include "logger/memory_download.h"
#include "logger_images.h"
#include "support/scripted_meter_device.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ImageBuilder;
using test::record;
using test::ScriptedMeterDevice;

// The meter's side of a transfer: the image in blocks, as many as the transfer asks for.
void queueTransfer(ScriptedMeterDevice& device, const QByteArray& bytes, int total) {
    // Steps one block at a time up to the transfer size, which may exceed the image. A 48-byte
    // image with total 320 gives ten blocks: the second is half zeros and the last eight are all
    // zeros.
    for (int at = 0; at < total; at += BlockLength) {
        std::vector<quint8> block(BlockLength, 0);
        // Copies only bytes the image holds; the rest of the block keeps its zero fill.
        for (int i = 0; i < BlockLength && at + i < bytes.size(); ++i) {
            block[std::size_t(i)] = quint8(bytes[at + i]);
        }
        device.queueReply(block);
    }
}

// A header alone: no set, the given last address.
QByteArray headerWithLastAddress(qint64 lastAddress) {
    // A set count of 0 with the given last address. It is used where only the transfer's size and
    // the first block's framing matter, not the sets.
    return ImageBuilder().build(0, lastAddress, 0).bytes;
}

// Frames a command as the download is expected to write it: start byte, command code, the four
// bytes kept from the link's main packet, then the end byte.
std::vector<quint8> command(quint8 code, quint8 b2, quint8 b3, quint8 b4, quint8 b5) {
    return {0x02, code, b2, b3, b4, b5, 0x03};
}

int count(const std::vector<std::string>& names, const std::string& name) {
    return int(std::count(names.begin(), names.end(), name));
}

// Each test gets a fresh device, link and image. download() runs DownloadMemory on them, with an
// optional progress callback.
class DownloadMemoryTest : public ::testing::Test {
protected:
    // The packet shares only bytes 2..5 with the frames the tests expect. Those frames therefore
    // show that the four bytes are carried over while the code byte changes.
    void SetUp() override {
        // Whatever the live poll left in bytes 2..5 stays there for the whole transfer.
        link_.MainCommandPacket.bytes = {0x02, 'A', 0x11, 0x22, 0x33, 0x44, 0x03};
    }
    int download(const DownloadProgress& progress = {}) {
        return DownloadMemory(device_, link_, image_, progress);
    }

    ScriptedMeterDevice device_;
    LinkState link_;
    MemoryImage image_;
};

// A 320-byte transfer: one start exchange, nine next exchanges and one end command.
TEST_F(DownloadMemoryTest, FetchesTheMemoryBlockByBlock) {
    ImageBuilder b;
    b.add(record(std::vector<int>(5, 650)));
    const MemoryImage meter = b.build({}, 300, 0); // T = 320: ten blocks
    queueTransfer(device_, meter.bytes, 320);
    std::vector<std::pair<int, int>> progress;

    // The callback records every (received, total) pair in the order it is called.
    ASSERT_EQ(download([&](int received, int total) { progress.emplace_back(received, total); }),
              DownloadResult::Ok);

    // The device is closed before it is opened. The input is flushed once, after the start command
    // and before the first block.
    std::vector<std::string> expected{"close",        "open",       "setTimeouts",
                                      "writeCommand", "flushInput", "read"};
    // Nine next blocks follow the first: 320 / 32 = 10 blocks in all.
    for (int i = 0; i < 9; ++i) {
        expected.insert(expected.end(), {"writeCommand", "read"}); // no flush before a block
    }
    expected.push_back("writeCommand"); // 'q', nothing read, the device stays open
    EXPECT_EQ(device_.callNames(), expected);
    // calls[1] is the open, whose two arguments are recorded as this pair. calls[2] holds both
    // time-outs given to setTimeouts.
    EXPECT_EQ(device_.calls[1].first, 0x04D9);
    EXPECT_EQ(device_.calls[1].second, 0xE000);
    EXPECT_EQ(device_.calls[2].first, 1000);
    EXPECT_EQ(device_.calls[2].second, 1000);

    // The first command has code 'P', each next block 'p' and the end 'q'. All of them carry
    // 0x11..0x44 from SetUp.
    std::vector<std::vector<quint8>> commands{command('P', 0x11, 0x22, 0x33, 0x44)};
    commands.insert(commands.end(), 9, command('p', 0x11, 0x22, 0x33, 0x44));
    commands.push_back(command('q', 0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(device_.commandsWritten(), commands);

    // The image keeps the header's last address and all 320 received bytes, including the zero
    // padding after the builder's bytes.
    EXPECT_EQ(image_.LastAddress, 300);
    ASSERT_EQ(image_.bytes.size(), 320);
    EXPECT_EQ(image_.bytes.left(meter.bytes.size()), meter.bytes);
    // Progress starts at (0, 320). It is reported again only once the second block arrives, at 64,
    // then every 32 bytes up to 320: ten reports in all, none at 32.
    std::vector<std::pair<int, int>> expectedProgress{{0, 320}};
    for (int received = 64; received <= 320; received += 32) {
        expectedProgress.emplace_back(received, 320);
    }
    EXPECT_EQ(progress, expectedProgress);
}

// Each case pairs a header's last address with the expected transfer size. From 255 upwards the
// size is lastAddress + 1 rounded up to whole 32-byte blocks: 300 + 1 = 301 gives 320, and 256 + 1
// = 257 gives 288. Below 255 it is the full 131072 bytes, and no size goes above 131072.
TEST_F(DownloadMemoryTest, TransferSizeFollowsTheLastAddress) {
    const std::pair<qint64, int> cases[] = {
        {255, 256},  {256, 288},       {287, 288},       {300, 320},         {200, 131072},
        {0, 131072}, {131071, 131072}, {131072, 131072}, {0xFFFFFF, 131072},
    };
    // A fresh device, link and image per case, so replies and calls never carry over between
    // cases.
    for (const auto& [lastAddress, total] : cases) {
        ScriptedMeterDevice device;
        queueTransfer(device, headerWithLastAddress(lastAddress), total);
        LinkState link;
        MemoryImage image;
        EXPECT_EQ(DownloadMemory(device, link, image), DownloadResult::Ok) << lastAddress;
        const auto names = device.callNames();
        // One read per 32-byte block. The empty reply queue shows that no queued block was left
        // unread.
        EXPECT_EQ(count(names, "read"), total / 32) << lastAddress;
        EXPECT_EQ(image.bytes.size(), total) << lastAddress;
        // In every case the last command written is the end 'q'.
        EXPECT_EQ(device.commandsWritten().back()[1], 'q') << lastAddress;
        EXPECT_TRUE(device.replies.empty()) << lastAddress;
    }
}

TEST_F(DownloadMemoryTest, EveryFailingStepHasItsCode) {
    // T = 320: nine next-block exchanges. A failure at the k-th of them has received 32k bytes
    // with 320 - 32k still to come: before the middle it is reported as incomplete.
    struct Case {
        const char* name;
        std::string entry;
        int failingCall; // 1-based among the calls of that entry
        int result;
        // The name of the device's last recorded call, which shows whether the download closed the
        // device after the failure.
        const char* lastCall;
    };
    // The early steps (open 117, time-outs 118, start command 119, first block 120) end with the
    // failing call. Next exchanges are counted from the second writeCommand or read, since the
    // first of each belongs to the start. So the 4th next block is call 5: it has received 128 of
    // 320 bytes and gives 126. The 5th, at 160 of 320, gives 123 for a command and 124 for a read.
    // These cases end with close.
    const Case cases[] = {
        {"open", "open", 1, 117, "open"},
        {"time-outs", "setTimeouts", 1, 118, "setTimeouts"},
        {"start command", "writeCommand", 1, 119, "writeCommand"},
        {"first block", "read", 1, 120, "read"},
        {"1st next command", "writeCommand", 2, 126, "close"},
        {"4th next command", "writeCommand", 5, 126, "close"},
        {"5th next command", "writeCommand", 6, 123, "close"},
        {"9th next command", "writeCommand", 10, 123, "close"},
        {"1st next block", "read", 2, 126, "close"},
        {"4th next block", "read", 5, 126, "close"},
        {"5th next block", "read", 6, 124, "close"},
        {"9th next block", "read", 10, 124, "close"},
        {"end command", "writeCommand", 11, 125, "writeCommand"},
    };
    for (const Case& c : cases) {
        ScriptedMeterDevice device;
        queueTransfer(device, headerWithLastAddress(300), 320);
        // Every call of the entry before the failing one gets 0 and the failing one gets 1. A
        // failingCall of 5 scripts 0, 0, 0, 0, 1.
        std::vector<int> results(std::size_t(c.failingCall), 0);
        results.back() = 1;
        device.scriptResults(c.entry, results);
        LinkState link;
        MemoryImage image;
        EXPECT_EQ(DownloadMemory(device, link, image), c.result) << c.name;
        EXPECT_EQ(device.calls.back().name, c.lastCall) << c.name;
    }
}

// The first block passes only with byte 0 equal to 4 and byte 31 equal to 5. A wrong first byte, a
// wrong last byte, or both zero, all give FirstBlockWrong.
TEST_F(DownloadMemoryTest, FirstBlockMustBeFramedFourToFive) {
    for (const auto& [byte0, byte31] : {std::pair{3, 5}, std::pair{4, 6}, std::pair{0, 0}}) {
        ScriptedMeterDevice device;
        QByteArray header = headerWithLastAddress(300);
        header[0] = char(byte0);
        header[31] = char(byte31);
        queueTransfer(device, header, 320);
        LinkState link;
        MemoryImage image;
        EXPECT_EQ(DownloadMemory(device, link, image), DownloadResult::FirstBlockWrong);
        // Only the start command was written: after a wrongly framed first block there is neither
        // a next command nor an end command.
        EXPECT_EQ(count(device.callNames(), "writeCommand"), 1);
    }
}

// --- the whole load ---------------------------------------------------------------------------

class LoadFromMeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Both folders point into the test's own temporary directory, so the files a load writes
        // stay inside it.
        paths_.programFolder = dir_.path();
        paths_.executableFolder = dir_.path();
    }
    // Queues the meter's memory holding these records.
    MemoryImage meterHolds(const ImageBuilder& b, int sets = -1) {
        // A negative sets lets the builder write its own set count. A value of 0 or more is
        // written as the header's count.
        MemoryImage image = b.build(sets < 0 ? std::nullopt : std::optional<int>(sets), {}, 0);
        // Queues exactly the transfer size derived from the built image's last address, so every
        // block the download asks for is there.
        queueTransfer(device_, image.bytes, image::transferSize(image.LastAddress));
        return image;
    }
    LoadOutcome load() { return LoadFromMeter(device_, link_, clock_, paths_, state_); }
    QByteArray tempFile() const {
        QFile file(TempImageFile(paths_));
        // Returns an empty array when no temporary image file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    ProgramPaths paths_;
    ManualClock clock_;
    ScriptedMeterDevice device_;
    LinkState link_;
    DataLoggerState state_;
};

// A successful load of two sets: result 0, the store and the temporary image both replaced, and no
// file error.
TEST_F(LoadFromMeterTest, LoadedSetsAreKeptInTheTemporaryImage) {
    ImageBuilder b;
    b.add(record({650, 660})).add(record({700}));
    const MemoryImage meter = meterHolds(b);
    const LoadOutcome outcome = load();
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.storeReplaced);
    EXPECT_TRUE(outcome.tempImageError.isEmpty());
    EXPECT_EQ(state_.DataSets.size(), 2);
    EXPECT_TRUE(state_.TempImageCurrent);
    // LastAddress + 257 bytes: the image as received, then zeros where the transfer ended.
    const QByteArray temp = tempFile();
    ASSERT_EQ(temp.size(), meter.LastAddress + 257);
    EXPECT_EQ(temp.left(meter.bytes.size()), meter.bytes);
    EXPECT_EQ(temp.mid(meter.bytes.size()), QByteArray(temp.size() - meter.bytes.size(), '\0'));
}

// A load of one set is the reference. An empty meter and then a failed download must both leave
// its values and its temporary file untouched.
TEST_F(LoadFromMeterTest, FailedOrEmptyLoadLeavesSetsAndTemporaryImage) {
    ImageBuilder first;
    first.add(record({650, 660}));
    meterHolds(first);
    ASSERT_EQ(load().result, 0);
    const QByteArray temp = tempFile();
    const std::vector<float> values = state_.DataSets.SampleValue;

    ImageBuilder second;
    second.add(record({900}));
    meterHolds(second, 0); // the meter's memory holds no set
    // The header's zero set count fails the load with NoDataSets.
    EXPECT_EQ(load().result, ParseResult::NoDataSets);

    // Drops any replies still queued, so the next load reads only its own blocks.
    device_.replies.clear();
    meterHolds(second);
    // Reads 1 and 2 (the first block and the first next block) succeed, and read 3 fails.
    device_.scriptResults("read", {0, 0, 1}); // the second next block fails
    const LoadOutcome failed = load();
    EXPECT_EQ(failed.result, DownloadResult::Incomplete);
    EXPECT_FALSE(failed.storeReplaced);
    EXPECT_EQ(failed.blocksReceived, 2); // the first block and the next one before the failure

    // The earlier sets, the temporary file and its current flag all survive both failures.
    EXPECT_EQ(state_.DataSets.SampleValue, values);
    EXPECT_EQ(tempFile(), temp);
    EXPECT_TRUE(state_.TempImageCurrent);
}

TEST_F(LoadFromMeterTest, TemporaryFolderThatCannotBeMadeIsReported) {
    // A file stands where the program folder should be.
    paths_.programFolder = dir_.filePath("blocked");
    // The file is created and closed at once; only its presence matters.
    QFile blocker(paths_.programFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ImageBuilder b;
    b.add(record({650}));
    meterHolds(b);
    const LoadOutcome outcome = load();
    // The load itself still succeeds and replaces the sets. Only the temporary image fails: its
    // error names the temporary folder and the current flag is cleared.
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.storeReplaced);
    EXPECT_TRUE(outcome.tempImageError.contains(paths_.tempFolder()))
        << outcome.tempImageError.toStdString();
    EXPECT_FALSE(state_.TempImageCurrent);
    EXPECT_EQ(state_.DataSets.size(), 1);
}

// Each failing result with its block count must produce exactly one warning containing the
// expected phrase. The block count appears for 126, 124 and 123, but not for 117 or 121.
TEST(FinishLoad, AFailedDownloadIsAWarningThatSaysWhatHappened) {
    struct Case {
        int result;
        int blocks;
        const char* details; // a part of what the warning says below its message
    };
    const Case cases[] = {
        {126, 7,
         "The meter stopped answering after block 7 of its memory. The meter stopped "
         "sending"},
        {124, 3, "after block 3 of its memory. The meter did not answer in time"},
        {123, 2, "after block 2 of its memory. The command could not be sent"},
        {117, 0, "No meter answered."},
        {121, 0, "The first block of the meter's memory was damaged."},
        {32, 40, "could not be read as data sets: the reply was damaged"},
    };
    // Fresh device, dialogs and link per case, so each case counts only its own warnings.
    for (const Case& c : cases) {
        ScriptedMeterDevice device;
        test::AnsweringDialogs dialogs;
        LinkState link;
        LoadOutcome outcome;
        outcome.result = c.result;
        outcome.blocksReceived = c.blocks;
        FinishLoad(outcome, dialogs, device, link);
        ASSERT_EQ(dialogs.warnings.size(), 1) << c.result;
        EXPECT_TRUE(dialogs.warnings[0].contains(QString::fromUtf8(c.details)))
            << c.result << ": " << dialogs.warnings[0].toStdString();
    }
    // No data in the meter is a message, not a warning.
    ScriptedMeterDevice device;
    test::AnsweringDialogs dialogs;
    LinkState link;
    LoadOutcome empty;
    // Result 31, an empty meter, shows one message text and no warning.
    empty.result = 31;
    FinishLoad(empty, dialogs, device, link);
    EXPECT_TRUE(dialogs.warnings.isEmpty());
    EXPECT_EQ(dialogs.texts.size(), 1);
}

// For each result, checks whether FinishLoad reports unsaved data, which message texts it shows,
// and whether it tells the device to abandon the transfer.
TEST(FinishLoad, MessagesAndAbandonFollowTheResult) {
    struct Case {
        int result;
        QString tempError;
        QStringList texts;
        bool abandon;
        bool unsaved;
    };
    // An error is shown as this text followed by the result's number.
    const QString error = "There was error,please try again!   error code=";
    // Results 0, 33 and 34 leave data unsaved and show nothing. Result 31 shows the empty-memory
    // message. Results 32, 35, 117, 124 and 126 show the error and abandon. A temporary-image
    // error is shown as its own text while the data still counts as unsaved.
    const Case cases[] = {
        {0, {}, {}, false, true},
        {33, {}, {}, false, true},
        {34, {}, {}, false, true},
        {31, {}, {"There was not any data recorded in momery of meter !"}, false, false},
        {32, {}, {error + "32"}, true, false},
        {35, {}, {error + "35"}, true, false},
        {117, {}, {error + "117"}, true, false},
        {124, {}, {error + "124"}, true, false},
        {126, {}, {error + "126"}, true, false},
        {0, "temp folder", {"temp folder"}, false, true},
    };
    for (const Case& c : cases) {
        ScriptedMeterDevice device;
        test::AnsweringDialogs dialogs;
        LinkState link;
        // Bytes 2..5 of this packet, 1 to 4, must reappear in the abandon command.
        link.MainCommandPacket.bytes = {0x02, 'p', 1, 2, 3, 4, 0x03};
        LoadOutcome outcome;
        outcome.result = c.result;
        outcome.tempImageError = c.tempError;
        EXPECT_EQ(FinishLoad(outcome, dialogs, device, link), c.unsaved) << c.result;
        EXPECT_EQ(dialogs.texts, c.texts) << c.result;
        if (c.abandon) {
            // Abandoning flushes the input, then writes one 'Q' command framed like the others.
            EXPECT_EQ(device.callNames(), (std::vector<std::string>{"flushInput", "writeCommand"}));
            EXPECT_EQ(device.commandsWritten(),
                      (std::vector<std::vector<quint8>>{command('Q', 1, 2, 3, 4)}));
        } else {
            // Without an abandon, FinishLoad makes no device call at all.
            EXPECT_TRUE(device.calls.empty()) << c.result;
        }
    }
}

} // namespace
} // namespace kor57
