/*
 * Drives the simulated meter's data logger as the program does: key presses and polls on a manual
 * clock, then a download of the memory image block by block. A small parser walks the image record
 * by record, checking markers, BCD dates, modes, intervals and sample levels. The tests cover the
 * demo sets of a new meter, recording in each mode, the interval held in memory, sets closed and
 * still open at a download, a full memory, and download faults chosen by options. The fixture
 * recreates the meter and clears the link for each case, while the clock keeps running across
 * cases.
 */
#include "simulator/simulated_meter.h"

#include "link/command_exchange.h"
#include "link/memory_image_layout.h"
#include "platform/date_time.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <vector>

namespace kor57 {
namespace {

// --- a download as the program makes it, and just enough of a parse to check what came ----

struct Download {
    // 0 when every step succeeded, otherwise the status of the first step that failed.
    int status = 0;
    int nextCommands = 0; // "p" commands sent
    std::vector<quint8> image;
};

// The first block's header gives the last used address, which sets the transfer size. Further
// blocks are asked for until the image holds that many bytes, and then the transfer is ended. A
// failure stops at once, so the image holds only the blocks received. An empty logger, for
// example, has last address 255: 256 bytes, the first block plus seven more.
Download download(MeterDevice& meter, LinkState& link) {
    Download result;
    result.status = DownloadFirstBlock(meter, link.MainCommandPacket, link.MainReplyBuffer);
    if (result.status != 0) {
        return result;
    }
    const ReplyBuffer& reply = link.MainReplyBuffer;
    const qint64 lastAddress = readBigEndian24(reply.view(), image::LastAddressPos);
    const int total = image::transferSize(lastAddress);
    result.image.assign(reply.bytes.begin(), reply.bytes.end());
    while (static_cast<int>(result.image.size()) < total) {
        ++result.nextCommands;
        result.status = DownloadNextBlock(meter, link.MainCommandPacket, link.MainReplyBuffer);
        if (result.status != 0) {
            return result;
        }
        result.image.insert(result.image.end(), reply.bytes.begin(), reply.bytes.end());
    }
    result.status = DownloadEnd(meter, link.MainCommandPacket);
    return result;
}

struct Record {
    qint64 first = 0; // position of the start marker
    qint64 last = 0;  // position of the end marker's last byte
    QDateTime start;
    int interval = 0;
    quint8 mode = 0;
    std::vector<int> tenths;
};

struct Image {
    int setCount = 0;
    qint64 lastAddress = 0;
    std::vector<Record> records;
};

// Walks the records by their stored counts and insists on every marker and BCD field.
Image parse(const std::vector<quint8>& bytes) {
    Image result;
    EXPECT_GE(bytes.size(), static_cast<std::size_t>(image::HeaderSize));
    EXPECT_EQ(bytes[image::HeaderTagPos], image::HeaderTag);
    EXPECT_EQ(bytes[image::HeaderEndTagPos], image::HeaderEndTag);
    result.setCount = readBigEndian16(bytes, image::SetCountPos);
    result.lastAddress = readBigEndian24(bytes, image::LastAddressPos);
    // The first record follows the header, and each later one starts right after the previous
    // record's end marker.
    qint64 p = image::FirstRecordPos;
    for (int i = 0; i < result.setCount; ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i << " at " << p);
        const auto at = [&bytes](qint64 pos) { return bytes.at(static_cast<std::size_t>(pos)); };
        const std::span<const quint8> record =
            std::span<const quint8>(bytes).subspan(static_cast<std::size_t>(p));
        const qint64 count = readBigEndian24(record, image::CountOffset);
        Record r;
        r.first = p;
        // The record's fixed bytes plus two bytes a sample, less one for the last byte's position.
        r.last = p + image::RecordOverhead + 2 * count - 1;
        EXPECT_EQ(at(p), image::StartMarker0);
        EXPECT_EQ(at(p + 1), image::StartMarker1);
        EXPECT_EQ(at(r.last - 1), image::EndMarker0);
        EXPECT_EQ(at(r.last), image::EndMarker1);
        EXPECT_LE(r.last, result.lastAddress);
        // A byte that isn't valid BCD becomes -1, which makes the date invalid, so the isValid
        // check fails instead of the parse going on with a wrong date.
        const auto field = [&](int offset) { return fromBcd(record[offset]).value_or(-1); };
        // Years are stored as two digits after 2000.
        r.start = QDateTime(
            QDate(2000 + field(image::YearOffset), field(image::MonthOffset),
                  field(image::DayOffset)),
            QTime(field(image::HourOffset), field(image::MinuteOffset), field(image::SecondOffset)),
            QTimeZone::utc());
        EXPECT_TRUE(r.start.isValid());
        r.interval = record[image::IntervalOffset];
        r.mode = record[image::ModeOffset];
        for (qint64 k = 0; k < count; ++k) {
            const std::size_t s = static_cast<std::size_t>(image::SamplesOffset + 2 * k);
            r.tenths.push_back(image::sampleTenths(record[s], record[s + 1]));
        }
        result.records.push_back(std::move(r));
        p = result.records.back().last + 1;
    }
    // The last record ends exactly where the header says the memory is used up.
    EXPECT_EQ(p - 1, result.lastAddress);
    return result;
}

// Keeps the date and time fields and labels them UTC, so they compare directly with the record
// dates, which the parser builds as UTC.
QDateTime wallClock(DateTime value) {
    QDateTime t = fromDateTime(value);
    t.setTimeZone(QTimeZone::utc());
    return t;
}

// The mode's range bits select one of four ranges in tenths of a dB. Index 1, for example, gives
// 500 to 1100, the 50–110 dB range.
int rangeLow(quint8 mode) {
    constexpr int lows[] = {300, 500, 700, 300};
    return lows[(mode & image::ModeRangeMask) >> 2];
}
int rangeHigh(quint8 mode) {
    constexpr int highs[] = {900, 1100, 1300, 1300};
    return highs[(mode & image::ModeRangeMask) >> 2];
}

class SimulatedLoggerTest : public ::testing::Test {
protected:
    void create(const QString& options) {
        QString error;
        meter = createSimulatedMeter(options, clock, &error);
        ASSERT_TRUE(meter) << error.toStdString();
        // A fresh link, so no poll sequence or buffer carries over from the previous meter.
        link = LinkState{};
    }
    void press(quint8 key) { ASSERT_TRUE(SendKey(*meter, link.MainCommandPacket, key)); }
    void press(const char* keys) {
        for (const char* key = keys; *key != '\0'; ++key) {
            press(static_cast<quint8>(*key));
        }
    }
    // A poll after the given time, as the main timer makes it.
    const ReplyBuffer& pollAfter(qint64 ms) {
        clock.advanceMs(ms);
        EXPECT_TRUE(
            PollMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer, link.PollSequence));
        return link.MainReplyBuffer;
    }
    Image downloadAndParse() {
        const Download d = download(*meter, link);
        EXPECT_EQ(d.status, 0);
        return parse(d.image);
    }

    // The meter's clock starts at a fixed date and time, so demo set dates and REC times follow
    // from it.
    ManualClock clock{toDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 45, 27)))};
    LinkState link;
    std::unique_ptr<SimulatedMeter> meter;
};

TEST_F(SimulatedLoggerTest, NewMeterHoldsDemoSetsRecordedBeforeNow) {
    create({});
    const Download d = download(*meter, link);
    ASSERT_EQ(d.status, 0);
    // The download gets exactly the bytes the meter holds, up to the transfer size.
    const std::vector<quint8>& memory = meter->logger().memory();
    ASSERT_EQ(d.image.size(),
              static_cast<std::size_t>(image::transferSize(meter->logger().lastAddress())));
    EXPECT_TRUE(std::equal(d.image.begin(), d.image.end(), memory.begin()));
    // The header's memory-wide interval byte is 2 on a new meter.
    EXPECT_EQ(d.image[image::IntervalPos], 2);

    const Image parsed = parse(d.image);
    ASSERT_EQ(parsed.setCount, 4);
    ASSERT_EQ(parsed.records.size(), 4u);
    std::vector<int> intervals;
    std::vector<std::size_t> counts;
    std::vector<quint8> modes;
    QDateTime previousEnd;
    for (const Record& r : parsed.records) {
        SCOPED_TRACE(r.first);
        intervals.push_back(r.interval);
        counts.push_back(r.tenths.size());
        modes.push_back(r.mode);
        // In time order, each over before the next began, all before the meter's clock.
        EXPECT_TRUE(!previousEnd.isValid() || previousEnd <= r.start);
        // Start plus count × interval: 600 samples at 1 s, for example, end ten minutes after the
        // start.
        previousEnd = r.start.addSecs(static_cast<qint64>(r.tenths.size()) * r.interval);
        EXPECT_LE(previousEnd, wallClock(clock.now()));
        // Every demo set begins within the three days before the meter's clock.
        EXPECT_GE(r.start, wallClock(clock.now()).addDays(-3));
        const auto [low, high] = std::minmax_element(r.tenths.begin(), r.tenths.end());
        EXPECT_GE(*low, rangeLow(r.mode));
        EXPECT_LE(*high, rangeHigh(r.mode));
    }
    EXPECT_EQ(intervals, (std::vector<int>{1, 2, 10, 5}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{600, 3600, 180, 240}));
    std::sort(modes.begin(), modes.end());
    // After sorting, unique removes nothing only if no mode repeats, so the four sets use four
    // different modes.
    EXPECT_EQ(std::unique(modes.begin(), modes.end()), modes.end()) << "modes differ";
    // The long set is the sound of a room, not a constant.
    const auto& longSet = parsed.records[1].tenths;
    const auto [low, high] = std::minmax_element(longSet.begin(), longSet.end());
    EXPECT_GT(*high - *low, 100);
}

TEST_F(SimulatedLoggerTest, DemoSetsFollowTheSeed) {
    create("seed=3");
    const std::vector<quint8> first = meter->logger().memory();
    // Recreated a second later with the same seed, each set keeps its levels and starts one second
    // later.
    clock.advanceMs(1000); // the same sets, recorded a second later, differ only in dates
    create("seed=3");
    const Image again = parse(meter->logger().memory());
    const Image before = parse(first);
    ASSERT_EQ(before.records.size(), again.records.size());
    for (std::size_t i = 0; i < before.records.size(); ++i) {
        EXPECT_EQ(before.records[i].tenths, again.records[i].tenths);
        EXPECT_EQ(before.records[i].start.addSecs(1), again.records[i].start);
    }
    create("seed=4");
    EXPECT_NE(parse(meter->logger().memory()).records[1].tenths, before.records[1].tenths);
}

TEST_F(SimulatedLoggerTest, EmptyLoggerHoldsOnlyItsHeader) {
    create("logger=empty");
    const Download d = download(*meter, link);
    ASSERT_EQ(d.status, 0);
    // 256 bytes: the first block and seven more, the header alone.
    EXPECT_EQ(d.image.size(), 256u); // 'P' and seven 'p'
    EXPECT_EQ(d.nextCommands, 7);
    const Image parsed = parse(d.image);
    EXPECT_EQ(parsed.setCount, 0);
    EXPECT_EQ(parsed.lastAddress, 255);
    // An empty logger doesn't report its memory as full.
    EXPECT_EQ(pollAfter(500)[LiveReply::Memory] & LiveStatus::MemoryFull, 0);
}

TEST_F(SimulatedLoggerTest, RecInEachModeRecordsASetInThatMode) {
    struct Case {
        const char* keys; // pressed before REC
        quint8 mode;
    };
    // The codes show bit 0x02 as A weighting, bit 0x01 as fast and bits 0x0C as the range: ""
    // gives 0x03, "C" clears 0x02 and "F" clears 0x01.
    const Case cases[] = {
        {"", 0x03},  {"C", 0x01},  {"F", 0x02},   {"CF", 0x00},
        {"L", 0x07}, {"LL", 0x0B}, {"LLL", 0x0F}, {"CFLLL", 0x0C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        create("logger=empty");
        press(c.keys);
        const DateTime pressed = clock.now();
        press(MeterCommand::KeyRec);
        std::vector<int> shown; // the level the meter showed when each sample was due
        for (int i = 1; i <= 20; ++i) {
            const ReplyBuffer& r = pollAfter(500);
            EXPECT_TRUE(r[LiveReply::Status] & LiveStatus::Recording);
            // Every fourth half-second poll falls on a 2 s sample time, so the levels shown at 2,
            // 4, 6, 8 and 10 s are kept.
            if (i % 4 == 0) {
                shown.push_back(readBigEndian16(r.view(), LiveReply::Level));
            }
        }
        // The mode keys do nothing while a set is recorded.
        const quint8 statusBefore = link.MainReplyBuffer[LiveReply::Status];
        const quint8 rangeBefore = link.MainReplyBuffer[LiveReply::Range];
        press("CFL");
        // The 1 ms poll lands just after the sample due at 10 s, so that sample is in the set
        // before REC stops it.
        const ReplyBuffer& locked = pollAfter(1); // 10.001 s after REC
        constexpr quint8 ModeBits = LiveStatus::AWeighting | LiveStatus::Fast;
        EXPECT_EQ(locked[LiveReply::Status] & ModeBits, statusBefore & ModeBits);
        EXPECT_EQ(locked[LiveReply::Range], rangeBefore);
        press(MeterCommand::KeyRec);
        // REC is pressed again 10.001 s after the first press, and the poll 499 ms later must no
        // longer show recording.
        EXPECT_FALSE(pollAfter(499)[LiveReply::Status] & LiveStatus::Recording);

        const Image parsed = downloadAndParse();
        ASSERT_EQ(parsed.records.size(), 1u);
        const Record& r = parsed.records[0];
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.interval, 2);
        const QDateTime expected = wallClock(pressed);
        // The record's start is the press time cut to whole seconds.
        EXPECT_EQ(r.start, expected.addMSecs(-expected.time().msec())); // whole seconds
        // Samples at 0, 2, ... 10 s: the first at the press, each one what the meter showed.
        ASSERT_EQ(r.tenths.size(), 6u);
        // The first sample, taken at the press, has no poll to compare with; the other five must
        // equal the levels shown.
        EXPECT_EQ(std::vector<int>(r.tenths.begin() + 1, r.tenths.end()), shown);
    }
}

TEST_F(SimulatedLoggerTest, RecordsTakeTheIntervalTheMemoryHolds) {
    struct Case {
        const char* options;
        int interval;
    };
    const Case cases[] = {{"logger=empty", 2},
                          {"logger=empty,interval=1", 1},
                          {"logger=empty,interval=7", 7},
                          {"logger=empty,interval=60", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        create(c.options);
        press(MeterCommand::KeyRec);
        clock.advanceMs(180'000); // three minutes
        press(MeterCommand::KeyRec);
        const Image parsed = downloadAndParse();
        ASSERT_EQ(parsed.records.size(), 1u);
        EXPECT_EQ(parsed.records[0].interval, c.interval);
        // Three minutes give 180 / interval + 1 samples, counting the one at the press: interval 7
        // gives 25 + 1 = 26.
        EXPECT_EQ(parsed.records[0].tenths.size(), static_cast<std::size_t>(180 / c.interval + 1));
        // The interval option sets the memory's header byte, and each record takes that interval.
        EXPECT_EQ(meter->logger().memory()[image::IntervalPos], c.interval);
    }
}

TEST_F(SimulatedLoggerTest, SetsFollowOneAnotherAndADownloadSeesOnlyClosedOnes) {
    create("logger=empty");
    press(MeterCommand::KeyRec);
    clock.advanceMs(4'000);
    press(MeterCommand::KeyRec);
    press(MeterCommand::KeyRec); // a second set, still being recorded
    clock.advanceMs(60'000);
    Image parsed = downloadAndParse();
    // Only the first set, closed after 4 s, is in the download: samples at 0, 2 and 4 s.
    EXPECT_EQ(parsed.setCount, 1);
    EXPECT_EQ(parsed.records.at(0).tenths.size(), 3u);
    EXPECT_TRUE(pollAfter(500)[LiveReply::Status] & LiveStatus::Recording);
    press(MeterCommand::KeyRec);
    parsed = downloadAndParse();
    ASSERT_EQ(parsed.setCount, 2);
    EXPECT_EQ(parsed.records.at(1).first, parsed.records.at(0).last + 1);
    // The second set is closed after 60 s plus the download's time and the 500 ms poll, which
    // gives 31 samples. It starts at the byte after the first set's end.
    EXPECT_EQ(parsed.records.at(1).tenths.size(), 31u);
}

TEST_F(SimulatedLoggerTest, FullMemoryStopsRecordingAndRefusesANewSet) {
    create("logger=empty,interval=1");
    press(MeterCommand::KeyRec);
    // At 1 s a sample, twenty hours outlast the memory, and recording stops by itself.
    clock.advanceMs(20LL * 3600 * 1000); // far more than the memory holds
    const ReplyBuffer& r = pollAfter(500);
    EXPECT_FALSE(r[LiveReply::Status] & LiveStatus::Recording);
    EXPECT_TRUE(r[LiveReply::Memory] & LiveStatus::MemoryFull);
    const Image parsed = downloadAndParse();
    ASSERT_EQ(parsed.setCount, 1);
    // The set filled the memory up to its last usable byte, as far as whole samples go.
    EXPECT_LE(parsed.lastAddress, image::LoggerEnd);
    // The last address lies less than one 2-byte sample below the logger's end.
    EXPECT_GT(parsed.lastAddress + 2, image::LoggerEnd);
    EXPECT_EQ(parsed.records[0].tenths.size(),
              static_cast<std::size_t>((image::LoggerEnd - 255 - image::RecordOverhead) / 2));

    // With the memory full, REC starts no new set and the download still holds one.
    press(MeterCommand::KeyRec);
    EXPECT_FALSE(pollAfter(500)[LiveReply::Status] & LiveStatus::Recording);
    EXPECT_EQ(downloadAndParse().setCount, 1);
}

TEST_F(SimulatedLoggerTest, MemoryFullOptionStartsWithAFullMemoryOfRealSets) {
    for (const char* options : {"memory-full", "memory-full,logger=empty"}) {
        SCOPED_TRACE(options);
        create(options);
        EXPECT_TRUE(pollAfter(500)[LiveReply::Memory] & LiveStatus::MemoryFull);
        press(MeterCommand::KeyRec);
        EXPECT_FALSE(pollAfter(500)[LiveReply::Status] & LiveStatus::Recording);
        const Image parsed = downloadAndParse();
        // Even with logger=empty the memory starts within 20 bytes of full, holding one long set
        // begun more than three days before the clock.
        EXPECT_GT(parsed.lastAddress + 20, image::LoggerEnd);
        EXPECT_GE(parsed.records.at(0).tenths.size(), 55000u);
        EXPECT_LT(parsed.records.at(0).start, wallClock(clock.now()).addDays(-3));
    }
}

TEST_F(SimulatedLoggerTest, DownloadFaultsChosenByOptions) {
    struct Case {
        const char* options;
        int status;
        int nextCommands; // "p" commands sent before the download ended
    };
    // fail-at-block=K fails the read of the Kth following block, and the count shows how many were
    // asked for. The empty image needs only seven following blocks, so K=8 never fires. fail-write
    // names the command letter whose write fails.
    const Case cases[] = {
        {"logger=empty", 0, 7},
        {"logger=empty,fail-at-block=3", StatusCode::DownloadNextReadFailed, 3},
        {"logger=empty,fail-at-block=7", StatusCode::DownloadNextReadFailed, 7},
        {"logger=empty,fail-at-block=8", 0, 7}, // the transfer never asks for an 8th block
        {"logger=empty,bad-first-block", StatusCode::Download.reply, 0},
        {"logger=empty,fail-write=P", StatusCode::Download.write, 0},
        {"logger=empty,fail-write=p", StatusCode::DownloadNextWriteFailed, 1},
        {"logger=empty,fail-write=q", StatusCode::DownloadEndWriteFailed, 7},
        {"logger=empty,fail-write=A", 0, 7}, // another command's fault leaves downloads alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        create(c.options);
        const Download d = download(*meter, link);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.nextCommands, c.nextCommands);
        // After the program abandons the transfer the meter goes on answering.
        AbandonExchange(*meter, link.MainCommandPacket);
        ASSERT_TRUE(ProbeMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer));
        EXPECT_TRUE(HasMeterModelCode(link.MainReplyBuffer));
    }
}

TEST_F(SimulatedLoggerTest, BlocksAreAnsweredOnlyWithinATransferAndAreZeroPastTheMemory) {
    create({});
    ASSERT_EQ(meter->open(MeterVendorId, MeterProductId), 0);
    ASSERT_EQ(meter->setTimeouts(1000, 1000), 0);
    CommandPacket packet;
    ReplyBuffer reply;
    const auto send = [&](quint8 code) {
        packet.setCommand(code);
        EXPECT_EQ(meter->writeCommand(packet.view()), 0);
        return meter->read(reply.view());
    };
    // A following-block command outside a transfer gets no good answer.
    EXPECT_NE(send(MeterCommand::DownloadNext), 0); // no transfer under way
    ASSERT_EQ(send(MeterCommand::DownloadStart), 0);
    // After the first block, following-block commands are sent up to the last block of the whole
    // memory, past the used part.
    constexpr int Blocks = image::MemorySize / image::BlockSize;
    for (int block = 1; block < Blocks; ++block) {
        ASSERT_EQ(send(MeterCommand::DownloadNext), 0);
    }
    EXPECT_EQ(reply, meter->logger().block(Blocks - 1));
    // The reply is filled with 0xEE first, so an all-zero reply proves that the meter wrote the
    // zeros.
    reply.bytes.fill(0xEE);
    ASSERT_EQ(send(MeterCommand::DownloadNext), 0);
    EXPECT_EQ(reply, ReplyBuffer{});
    // The end command gets no reply to read, and a following-block command after it fails again.
    EXPECT_NE(send(MeterCommand::DownloadEnd), 0); // nothing answers the end
    EXPECT_NE(send(MeterCommand::DownloadNext), 0);
    // A new transfer starts again from the first block.
    ASSERT_EQ(send(MeterCommand::DownloadStart), 0);
    ASSERT_EQ(send(MeterCommand::DownloadNext), 0);
    // After a new start, the first following block is block 1, the memory's second block.
    EXPECT_EQ(reply, meter->logger().block(1));
}

} // namespace
} // namespace kor57
