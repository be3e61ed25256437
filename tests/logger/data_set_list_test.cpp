/*
 * Checks the list model that shows one row per downloaded data set: a fixture parses a three-set
 * memory image into a store, and the model built on that store is read back cell by cell. The
 * tests cover the column headings and cells, the locale's effect on dates, the mode and interval
 * texts on their own, and two update paths. In the first, the store moves one set's start and the
 * model is told through startChanged. In the second, the store is replaced by a new parse and the
 * model is told through reload.
 */
#include "logger/data_set_list_model.h"
#include "logger/memory_image.h"
#include "logger_images.h"
#include "platform/date_time.h"
#include "platform/text_formats.h"
#include "support/test_environment.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ImageBuilder;
using test::record;

// Builds a DateTime from calendar fields through the same combineDateTime the program uses, so
// expected times compare exactly.
DateTime at(int y, int mo, int d, int h, int mi, int s) {
    return combineDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

class DataSetListTest : public ::testing::Test {
protected:
    // The second record gets its own BCD start of 15 March 2009, 09:05:07. The other two keep the
    // builder's default start, which the rows below show as 12/31/2007 23:59:59. The third
    // record's 60-second interval is what row 2 shows as "01:00".
    void SetUp() override {
        ImageBuilder b;
        b.add(record({600, 610, 620, 630}).every(2).withMode(0x03))
            .add(record({700, 710, 720})
                     .every(2)
                     .withMode(0x04)
                     .startingAt({0x09, 0x03, 0x15, 0x09, 0x05, 0x07}))
            .add(record({800}).every(60).withMode(0x0C));
        ManualClock clock;
        ASSERT_EQ(ParseMemoryImage(b.build(), clock, store_), ParseResult::Ok);
    }
    // Reads the display text of every column of row k, so a row compares as one list; an index
    // past the end gives empty cells rather than failing.
    QStringList row(int k) const {
        QStringList cells;
        for (int c = 0; c < model_.columnCount(); ++c) {
            cells << model_.data(model_.index(k, c)).toString();
        }
        return cells;
    }

    DataSetStore store_;
    // Declared after store_ on purpose: members are built in declaration order, and the model is
    // handed the store, which must already exist.
    DataSetListModel model_{store_};
};

TEST_F(DataSetListTest, OneRowPerSetWithItsEightCells) {
    EXPECT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(model_.columnCount(), 8);
    QStringList headings;
    for (int c = 0; c < 8; ++c) {
        headings << model_.headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headings,
              (QStringList{"Set", "DATE", "TIME", "Rate", "Nums", "A/C", "Fa/Sl", "LEVEL"}));
    // Mode 0x03 gives dBA, FAST and 30-90, and four samples every 2 seconds give Nums "4" and Rate
    // "00:02".
    EXPECT_EQ(row(0),
              (QStringList{"1", "12/31/2007", "23:59:59", "00:02", "4", "dBA", "FAST", "30-90"}));
    EXPECT_EQ(row(1),
              (QStringList{"2", "3/15/2009", "09:05:07", "00:02", "3", "dBC", "SLOW", "50-110"}));
    EXPECT_EQ(row(2),
              (QStringList{"3", "12/31/2007", "23:59:59", "01:00", "1", "dBC", "SLOW", "30-130"}));
    // DataSetRowTexts takes the same 0-based set index as the model's row and yields the same
    // cells.
    EXPECT_EQ(DataSetRowTexts(store_, 1), row(1));
    // Row 3 is one past the three sets, so the model returns an empty variant and DataSetRowTexts
    // an empty list.
    EXPECT_FALSE(model_.data(model_.index(3, 0)).isValid());
    EXPECT_TRUE(DataSetRowTexts(store_, 3).isEmpty());
}

// Only the date column is formatted by the current locale; the time is always shown as hh:mm:ss.
TEST_F(DataSetListTest, DateFollowsTheLocaleAndTheTimeNever) {
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(row(1)[1], "15.03.2009");
    EXPECT_EQ(row(1)[2], "09:05:07");
}

TEST(DataSetListTexts, ModeAndIntervalTexts) {
    struct Mode {
        quint8 flags;
        const char *weighting, *response, *range;
    };
    // Taken together, the rows expect bit 0 to choose FAST over SLOW, bit 1 to choose dBA over
    // dBC, and bits 2 and 3 to choose the range, with 0x0C, as in 0xFC, giving 30-130.
    const Mode modes[] = {
        {0x00, "dBC", "SLOW", "30-90"},  {0x01, "dBC", "FAST", "30-90"},
        {0x02, "dBA", "SLOW", "30-90"},  {0x07, "dBA", "FAST", "50-110"},
        {0x08, "dBC", "SLOW", "70-130"}, {0xFC, "dBC", "SLOW", "30-130"}, // high bits ignored
    };
    for (const Mode& m : modes) {
        EXPECT_EQ(WeightingText(m.flags), m.weighting) << int(m.flags);
        EXPECT_EQ(ResponseText(m.flags), m.response) << int(m.flags);
        EXPECT_EQ(RangeText(m.flags), m.range) << int(m.flags);
    }
    // Seconds are shown as mm:ss, so 60 becomes "01:00" and 0 becomes "00:00".
    const std::pair<int, const char*> intervals[] = {
        {0, "00:00"}, {2, "00:02"}, {10, "00:10"}, {59, "00:59"}, {60, "01:00"}};
    for (const auto& [seconds, text] : intervals) {
        EXPECT_EQ(IntervalText(seconds), text) << seconds;
    }
}

TEST_F(DataSetListTest, NewStartMovesOnlyThatSetsSamples) {
    const std::vector<DateTime> before = store_.SampleTime;
    const std::vector<float> values = store_.SampleValue;
    // A full copy of the store, so the statistics can be compared field by field after the change.
    const DataSetStore original = store_;
    // Stays -1 unless dataChanged fires, so a missing signal shows up as a wrong row rather than
    // passing.
    int changedRow = -1;
    QObject::connect(&model_, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         EXPECT_EQ(from.row(), to.row());
                         changedRow = from.row();
                     });

    const DateTime newYear = at(2008, 1, 1, 0, 0, 0);
    // Store indices are 0-based, so 1 is the set shown as "2", which holds three samples 2 seconds
    // apart.
    ASSERT_TRUE(store_.ChangeSetStart(1, newYear));
    model_.startChanged(1);

    EXPECT_EQ(changedRow, 1);
    EXPECT_EQ(row(1)[1], "1/1/2008");
    EXPECT_EQ(row(1)[2], "00:00:00");
    const std::span<const DateTime> times = store_.times(1);
    ASSERT_EQ(times.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // With a 2-second interval the three times are 00:00:00, 00:00:02 and 00:00:04, which is
        // why the digit is 2 * i.
        EXPECT_EQ(clockTimeText(times[i]), QString("00:00:0%1").arg(2 * i));
        EXPECT_EQ(times[i], SampleTimeOf(newYear, 2, i));
    }
    // Sets 1 and 3 keep their times; values and statistics are untouched.
    for (int i : {0, 1, 2, 3, 7}) {
        // Sample times sit in one flat vector: indices 0 to 3 are set 1's four samples, 4 to 6 set
        // 2's, and 7 set 3's single sample.
        EXPECT_EQ(store_.SampleTime[i], before[i]) << i;
    }
    EXPECT_EQ(store_.SampleValue, values);
    EXPECT_EQ(store_.SetMaxIndex, original.SetMaxIndex);
    EXPECT_EQ(store_.SetAverage, original.SetAverage);
    EXPECT_EQ(store_.SetStart[0], original.SetStart[0]);
    // With three sets only indices 0 to 2 exist, so 3 and -1 are refused.
    EXPECT_FALSE(store_.ChangeSetStart(3, newYear));
    EXPECT_FALSE(store_.ChangeSetStart(-1, newYear));
}

TEST_F(DataSetListTest, ReloadShowsTheReplacedStore) {
    int resets = 0;
    QObject::connect(&model_, &QAbstractItemModel::modelReset, [&] { ++resets; });
    ImageBuilder b;
    b.add(record({500}));
    ManualClock clock;
    ASSERT_EQ(ParseMemoryImage(b.build(), clock, store_), ParseResult::Ok);
    // The store was already replaced by the parse; reload must emit exactly one modelReset, and
    // the model then reports the single one-sample set.
    model_.reload();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model_.rowCount(), 1);
    EXPECT_EQ(row(0)[4], "1");
}

} // namespace
} // namespace kor57
