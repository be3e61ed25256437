/*
 * Tests ParseMemoryImage, which turns a downloaded meter memory image into a DataSetStore of
 * per-set arrays and back-to-back samples. It also tests LastAddressIn, which reads a header's
 * last address. Images come from ImageBuilder: a 256-byte header, then one record per set from
 * byte 256, each of 16 bytes plus two per sample plus two at its end. A ManualClock fixed at kNow
 * supplies start fields a record lacks. The checks cover sample decoding, intervals, start times,
 * counts taken from end markers, damaged records, reads that must stay inside the image, and the
 * result reported for each problem.
 */
#include "logger/memory_image.h"
#include "logger_images.h"
#include "platform/date_time.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>
#include <numeric>

namespace kor57 {
namespace {

using test::ImageBuilder;
using test::record;
using test::RecordSpec;

// Expected date-times, built from a date and a time through combineDateTime.
DateTime at(int y, int mo, int d, int h, int mi, int s) {
    return combineDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// The clock's current date-time. It supplies start fields without a BCD value and replaces starts
// that form no date-time.
const DateTime kNow = at(2009, 3, 15, 9, 5, 7);
// The start a record carries unless startingAt sets another, as the first start-field case shows.
const DateTime kNewYearsEve = at(2007, 12, 31, 23, 59, 59);

// The store's own consistency: every per-set array as long as the others, the samples of all
// sets back to back, and every record inside the image it came from.
void expectConsistent(const DataSetStore& s) {
    // Checks only lengths: every per-set array matches SetStart's length, and both sample arrays
    // hold exactly the sum of SetCount.
    const std::size_t n = s.SetStart.size();
    ASSERT_EQ(s.SetInterval.size(), n);
    ASSERT_EQ(s.SetCount.size(), n);
    ASSERT_EQ(s.SetFlags.size(), n);
    ASSERT_EQ(s.SetImageStart.size(), n);
    ASSERT_EQ(s.SetImageEnd.size(), n);
    ASSERT_EQ(s.SetMaxIndex.size(), n);
    ASSERT_EQ(s.SetMinIndex.size(), n);
    ASSERT_EQ(s.SetAverage.size(), n);
    const qint64 samples = std::accumulate(s.SetCount.begin(), s.SetCount.end(), qint64(0));
    ASSERT_EQ(qint64(s.SampleValue.size()), samples);
    ASSERT_EQ(qint64(s.SampleTime.size()), samples);
}

// One clock and one store are shared across a test's parses, so later parses show what a parse
// keeps or replaces.
class ParseMemoryImageTest : public ::testing::Test {
protected:
    int parse(const MemoryImage& image) { return ParseMemoryImage(image, clock_, store_); }

    ManualClock clock_{kNow};
    DataSetStore store_;
};

TEST_F(ParseMemoryImageTest, WellFormedImageFillsEveryArray) {
    ImageBuilder b;
    // The first set samples every 2 s with mode byte 0x03. The second samples every 60 s with mode
    // 0x0C and a start given in six BCD fields, year to second.
    b.add(record({650, 702, 598}).every(2).withMode(0x03))
        .add(record({1000, 1000})
                 .every(60)
                 .withMode(0x0C)
                 .startingAt({0x08, 0x01, 0x02, 0x03, 0x04, 0x05}));
    ASSERT_EQ(parse(b.build()), ParseResult::Ok);
    expectConsistent(store_);

    ASSERT_EQ(store_.size(), 2);
    EXPECT_EQ(store_.SetStart, (std::vector<DateTime>{kNewYearsEve, at(2008, 1, 2, 3, 4, 5)}));
    EXPECT_EQ(store_.SetInterval, (std::vector<qint32>{2, 60}));
    EXPECT_EQ(store_.SetCount, (std::vector<qint32>{3, 2}));
    EXPECT_EQ(store_.SetFlags, (std::vector<quint8>{0x03, 0x0C}));
    // Records start at byte 256. The first, with 3 samples, is 16 + 2·3 + 2 = 24 bytes, so it ends
    // at 256 + 23. The second is 16 + 2·2 + 2 = 22 bytes and spans 256 + 24 to 256 + 24 + 21.
    EXPECT_EQ(store_.SetImageStart, (std::vector<qint32>{256, 256 + 24}));
    EXPECT_EQ(store_.SetImageEnd, (std::vector<qint32>{256 + 23, 256 + 24 + 21}));
    // Samples are stored in tenths: 650 reads as 65.0 and 702 as 70.2.
    EXPECT_EQ(store_.SampleValue, (std::vector<float>{65.0f, 70.2f, 59.8f, 100.0f, 100.0f}));
    EXPECT_EQ(store_.SetMaxIndex, (std::vector<qint32>{1, 0})); // ties: the first sample
    EXPECT_EQ(store_.SetMinIndex, (std::vector<qint32>{2, 0}));
    // The average of 65.0, 70.2 and 59.8, within float rounding.
    EXPECT_NEAR(store_.SetAverage[0], (65.0 + 70.2 + 59.8) / 3, 1e-5);
    EXPECT_NEAR(store_.SetAverage[1], 100.0, 1e-9);

    const std::span<const DateTime> times = store_.times(0);
    ASSERT_EQ(times.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // DateTime counts in days, so a difference is multiplied by SecondsPerDay. Sample i of the
        // first set lies 2·i seconds after its start.
        EXPECT_NEAR((times[i] - kNewYearsEve) * SecondsPerDay, 2.0 * i, 1e-6);
    }
    // The second sample of the second set must match SampleTimeOf for sample 1 at a 60-second
    // interval.
    EXPECT_EQ(store_.times(1)[1], SampleTimeOf(at(2008, 1, 2, 3, 4, 5), 60, 1));
}

// A header set count of 0 gives NoDataSets, and counts of 4001 up to 0xFFFF give TooManyDataSets.
// Either way, the store from the earlier parse survives.
TEST_F(ParseMemoryImageTest, HeaderWithNoOrTooManySetsLeavesTheStoreAsItWas) {
    ImageBuilder loaded;
    loaded.add(record({800}));
    ASSERT_EQ(parse(loaded.build()), ParseResult::Ok);
    const DataSetStore before = store_;

    ImageBuilder b;
    b.add(record({650}));
    EXPECT_EQ(parse(b.build(0)), ParseResult::NoDataSets);
    EXPECT_EQ(parse(b.build(4001)), ParseResult::TooManyDataSets);
    EXPECT_EQ(parse(b.build(0xFFFF)), ParseResult::TooManyDataSets);
    EXPECT_EQ(store_.SampleValue, before.SampleValue);
    EXPECT_EQ(store_.SetStart, before.SetStart);
}

// 4000 sets parse in full. The last of them is 500 + 3999 % 100 = 599 tenths, read as 59.9.
TEST_F(ParseMemoryImageTest, FourThousandSetsAreTheLimit) {
    ImageBuilder b;
    for (int i = 0; i < 4000; ++i) {
        b.add(record({500 + i % 100}));
    }
    ASSERT_EQ(parse(b.build()), ParseResult::Ok);
    expectConsistent(store_);
    EXPECT_EQ(store_.size(), 4000);
    EXPECT_EQ(store_.SampleValue.back(), 59.9f);
}

TEST_F(ParseMemoryImageTest, SampleBytesDecodeToLevelsWithinTheMeasuringRange) {
    struct Case {
        quint8 first, second;
        float level;
    };
    // A level is the first byte's low nibble and the second byte read as one 12-bit value in
    // tenths, kept only from 200 to 1400. So 0x03E8 = 1000 gives 100.0 and 0x0578 = 1400 gives
    // 140.0, while 0x0579 = 1401 and 0xFFF = 4095 give 0.0.
    const Case cases[] = {
        {0x03, 0xE8, 100.0f}, {0xF3, 0xE8, 100.0f}, // the high nibble means nothing
        {0x00, 0xC8, 20.0f},  {0x05, 0x78, 140.0f}, // the range's ends are levels
        {0x00, 0xC7, 0.0f},   {0x05, 0x79, 0.0f},   // just outside: no level
        {0x00, 0x00, 0.0f},   {0x0F, 0xFF, 0.0f},
    };
    QByteArray samples;
    for (const Case& c : cases) {
        samples.append(char(c.first)).append(char(c.second));
    }
    ImageBuilder b;
    // One record with as many zero samples as there are cases; its sample bytes are overwritten
    // next.
    b.add(record(std::vector<int>(std::size(cases), 0)));
    MemoryImage image = b.build();
    // Writes the raw pairs over the first record's sample area, which starts SamplesOffset bytes
    // into the record at byte 256.
    image.bytes.replace(256 + image::SamplesOffset, samples.size(), samples);
    ASSERT_EQ(parse(image), ParseResult::Ok);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(store_.SampleValue[i], cases[i].level) << i;
    }
}

// Intervals from 0 to 60 seconds stand as written; any above 60, such as 61 or 255, reads as 2.
TEST_F(ParseMemoryImageTest, IntervalAboveAMinuteReadsAsTwoSeconds) {
    ImageBuilder b;
    b.add(record({600, 610, 620}).every(61))
        .add(record({600, 610, 620}).every(0))
        .add(record({600}).every(60))
        .add(record({600}).every(255));
    ASSERT_EQ(parse(b.build()), ParseResult::Ok);
    EXPECT_EQ(store_.SetInterval, (std::vector<qint32>{2, 0, 60, 2}));
    // With an interval of 0 every sample carries the start time.
    for (DateTime t : store_.times(1)) {
        EXPECT_EQ(t, kNewYearsEve);
    }
    // The first set's interval of 61 became 2, so its third sample lies 2·2 = 4 seconds after the
    // start.
    EXPECT_NEAR((store_.times(0)[2] - kNewYearsEve) * SecondsPerDay, 4.0, 1e-6);
}

// The start is six BCD bytes, year to second. A byte that is not two BCD digits (0x5A, 0xA7, 0x1F)
// takes the clock's value for that field alone. Digits that form no valid date-time make the whole
// start the clock's date-time.
TEST_F(ParseMemoryImageTest, StartFieldsWithoutBcdValueComeFromTheClock) {
    struct Case {
        std::array<quint8, 6> date;
        DateTime start;
    };
    const Case cases[] = {
        {{0x07, 0x12, 0x31, 0x23, 0x59, 0x59}, kNewYearsEve},
        {{0x07, 0x12, 0x31, 0x23, 0x59, 0x5A}, at(2007, 12, 31, 23, 59, 7)},  // current second
        {{0xA7, 0x12, 0x31, 0x23, 0x59, 0x59}, at(2009, 12, 31, 23, 59, 59)}, // current year
        {{0x07, 0x1F, 0x31, 0x23, 0x59, 0x59}, at(2007, 3, 31, 23, 59, 59)},  // current month
        // Fields that make no date-time: the whole start is the current date-time.
        {{0x07, 0x13, 0x31, 0x23, 0x59, 0x59}, kNow}, // month 13
        {{0x07, 0x04, 0x31, 0x12, 0x00, 0x00}, kNow}, // 31 April
        {{0x07, 0x02, 0x29, 0x12, 0x00, 0x00}, kNow}, // 29 February 2007
        {{0x07, 0x12, 0x31, 0x24, 0x00, 0x00}, kNow}, // hour 24
        {{0x07, 0x12, 0x31, 0x23, 0x60, 0x00}, kNow}, // minute 60
        {{0x07, 0x12, 0x00, 0x23, 0x00, 0x00}, kNow}, // day 0
    };
    // All cases go into one image, one record each, so set i is checked against case i.
    ImageBuilder b;
    for (const Case& c : cases) {
        b.add(record({600}).startingAt(c.date));
    }
    ASSERT_EQ(parse(b.build()), ParseResult::Ok);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(store_.SetStart[i], cases[i].start) << i;
    }
}

TEST_F(ParseMemoryImageTest, EmptySetAndSetWithoutLevels) {
    ImageBuilder b;
    // Set 0 has no samples. Set 1's three samples all lie outside the measuring range and read as
    // 0.0. Set 2 is ordinary.
    b.add(record(std::vector<int>{})).add(record({100, 1500, 0})).add(record({700, 800}));
    ASSERT_EQ(parse(b.build()), ParseResult::Ok);
    expectConsistent(store_);
    EXPECT_EQ(store_.SetCount, (std::vector<qint32>{0, 3, 2}));
    EXPECT_TRUE(store_.values(0).empty());
    // sampleOffset sums the counts before a set: set 1 begins at 0 because set 0 is empty, and set
    // 2 begins at 0 + 3.
    EXPECT_EQ(store_.sampleOffset(1), 0);
    EXPECT_EQ(store_.sampleOffset(2), 3);
    // With no level to compare, both the empty set and the set without levels report index 0 for
    // max and min and an average of 0.0.
    for (int k : {0, 1}) {
        EXPECT_EQ(store_.SetMaxIndex[k], 0) << k;
        EXPECT_EQ(store_.SetMinIndex[k], 0) << k;
        EXPECT_EQ(store_.SetAverage[k], 0.0) << k;
    }
    EXPECT_EQ(store_.SampleValue, (std::vector<float>{0.0f, 0.0f, 0.0f, 70.0f, 80.0f}));
}

TEST_F(ParseMemoryImageTest, WrongCountsTakeTheCountImpliedByTheEndMarker) {
    // Each record's count misleads, and each has its end marker: every record gets its own
    // marker, never one found for the record before.
    ImageBuilder b;
    // countWritten puts a misleading count in each record's header: 100 for three samples, 0 for
    // two and 1 for four.
    b.add(record({610, 620, 630}).countWritten(100))
        .add(record({700, 710}).countWritten(0))
        .add(record({800, 810, 820, 830}).countWritten(1))
        .add(record({900}));
    ASSERT_EQ(parse(b.build()), ParseResult::Ok);
    expectConsistent(store_);
    EXPECT_EQ(store_.SetCount, (std::vector<qint32>{3, 2, 4, 1}));
    EXPECT_EQ(store_.SampleValue, (std::vector<float>{61.0f, 62.0f, 63.0f, 70.0f, 71.0f, 80.0f,
                                                      81.0f, 82.0f, 83.0f, 90.0f}));
    // The starts must be exactly where the builder placed each record, so no record was taken from
    // another record's marker.
    std::vector<qint32> starts(b.recordStarts().begin(), b.recordStarts().end());
    EXPECT_EQ(store_.SetImageStart, starts);
}

// A record that lacks a marker, or ends past the last address, is still stored with its two
// samples. The result names the problem, and where two problems arise the one found later is
// returned.
TEST_F(ParseMemoryImageTest, DamagedRecordsAreKeptAndTheLastProblemWins) {
    struct Case {
        const char* name;
        std::vector<RecordSpec> records;
        std::optional<qint64> lastAddress;
        int result;
    };
    const RecordSpec good = record({600, 610});
    const RecordSpec noStart = record({600, 610}).withoutStartMarker();
    const RecordSpec noEnd = record({600, 610}).withoutEndMarker();
    const Case cases[] = {
        {"start marker missing", {good, noStart, good}, {}, ParseResult::MarkerMissing},
        {"end marker missing", {good, noEnd}, {}, ParseResult::MarkerMissing},
        // The last record ends 10 bytes past the last address.
        {"beyond the last address",
         {good, good},
         256 + 22 + 22 - 1 - 10,
         ParseResult::BeyondLastAddress},
        {"33 before 34: 34 wins", {noStart, good}, 256 + 22 + 5, ParseResult::BeyondLastAddress},
        {"both in one record: 34", {good, noEnd}, 256 + 22 + 5, ParseResult::BeyondLastAddress},
    };
    for (const Case& c : cases) {
        ImageBuilder b;
        for (const RecordSpec& r : c.records) {
            b.add(r);
        }
        DataSetStore store;
        EXPECT_EQ(ParseMemoryImage(b.build({}, c.lastAddress), clock_, store), c.result) << c.name;
        // Even damaged records leave the store consistent, with one set per record and two samples
        // in the last.
        expectConsistent(store);
        EXPECT_EQ(store.size(), int(c.records.size())) << c.name;
        EXPECT_EQ(store.SetCount.back(), 2) << c.name;
    }
}

// Every read the parser makes must stay within the image's bytes, whatever the header's count or
// last address claims.
TEST_F(ParseMemoryImageTest, ReadsNeverLeaveTheImage) {
    struct Case {
        const char* name;
        MemoryImage image;
        int result;
        std::vector<qint32> counts;
    };
    ImageBuilder one;
    one.add(record({600, 610, 620}));
    // A record whose count and end marker are both gone, in an image that ends 5 samples into
    // it, with a last address far beyond.
    ImageBuilder torn;
    // Eight samples with the count field at 0xFFFFFF and no end marker, so only the image's end
    // can stop the read.
    torn.add(
        record({600, 610, 620, 630, 640, 650, 660, 670}).countWritten(0xFFFFFF).withoutEndMarker());
    MemoryImage tornImage = torn.build({}, 0xFFFFFF, 0);
    // 256 + 16 + 2·5 + 1 = 283 bytes keep five whole samples and one byte of the sixth.
    tornImage.bytes.truncate(256 + 16 + 2 * 5 + 1); // half of a sixth sample
    MemoryImage tiny = one.build(2, {}, 0);
    // LastAddressIn reads bytes 11 to 13, so 12 bytes hold only the first of them.
    tiny.bytes.truncate(12); // the header breaks off inside the last address

    const Case cases[] = {
        // The header counts three sets, the image holds one.
        {"more sets than records", one.build(3, {}, 0), ParseResult::BeyondLastAddress, {3, 0, 0}},
        // Records inside the image are read as they are, whatever the last address says.
        {"last address beyond the image", one.build(1, 0xFFFFFF, 0), ParseResult::Ok, {3}},
        {"record without count or marker", tornImage, ParseResult::BeyondLastAddress, {5}},
        {"image ends in the header", tiny, ParseResult::BeyondLastAddress, {0, 0}},
    };
    for (const Case& c : cases) {
        DataSetStore store;
        EXPECT_EQ(ParseMemoryImage(c.image, clock_, store), c.result) << c.name;
        expectConsistent(store);
        EXPECT_EQ(store.SetCount, c.counts) << c.name;
        for (int k = 0; k < store.size(); ++k) {
            // Every sample that was taken lies inside the image.
            if (store.SetCount[k] > 0) {
                // A set's samples begin 16 bytes into its record and take 2 bytes each. The end of
                // the last sample must not pass the image's size.
                EXPECT_LE(store.SetImageStart[k] + 16 + 2 * qint64(store.SetCount[k]),
                          c.image.bytes.size())
                    << c.name << " set " << k;
            }
        }
    }
    // An empty image gives NoDataSets even with a huge last address.
    DataSetStore store;
    EXPECT_EQ(ParseMemoryImage(MemoryImage{QByteArray(), 0xFFFFFF}, clock_, store),
              ParseResult::NoDataSets);
    ASSERT_EQ(ParseMemoryImage(tornImage, clock_, store), ParseResult::BeyondLastAddress);
    // The torn image yields its five whole samples, 600 to 640 tenths, and nothing from the half
    // sample.
    EXPECT_EQ(store.SampleValue, (std::vector<float>{60.0f, 61.0f, 62.0f, 63.0f, 64.0f}));
}

// A second parse discards the first image's three sets and every figure derived from them.
TEST_F(ParseMemoryImageTest, SecondImageReplacesEverything) {
    ImageBuilder first;
    first.add(record({500, 900, 400}).every(1)).add(record({600, 610})).add(record({700}));
    ASSERT_EQ(parse(first.build()), ParseResult::Ok);

    ImageBuilder second;
    second.add(record({880, 820}).every(5).withMode(0x08));
    ASSERT_EQ(parse(second.build()), ParseResult::Ok);
    expectConsistent(store_);
    EXPECT_EQ(store_.size(), 1);
    EXPECT_EQ(store_.SampleValue, (std::vector<float>{88.0f, 82.0f}));
    // 88.0 is the maximum at index 0 and 82.0 the minimum at index 1; their average is 85.0.
    EXPECT_EQ(store_.SetMaxIndex[0], 0);
    EXPECT_EQ(store_.SetMinIndex[0], 1);
    EXPECT_NEAR(store_.SetAverage[0], 85.0, 1e-5);
    EXPECT_EQ(store_.SetInterval[0], 5);
    EXPECT_EQ(store_.SetFlags[0], 0x08);
}

// The last address is bytes 11, 12 and 13 taken high to low, so 0x01, 0x02, 0x03 give 0x010203.
// Bytes past the array's end count as 0: a 12-byte array gives 0x010000 and an empty one gives 0.
TEST(LastAddressIn, ReadsBytesElevenToThirteen) {
    QByteArray bytes(16, '\0');
    bytes[11] = char(0x01);
    bytes[12] = char(0x02);
    bytes[13] = char(0x03);
    EXPECT_EQ(LastAddressIn(bytes), 0x010203);
    EXPECT_EQ(LastAddressIn(bytes.left(12)), 0x010000);
    EXPECT_EQ(LastAddressIn(QByteArray()), 0);
}

} // namespace
} // namespace kor57
