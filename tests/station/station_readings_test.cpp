// Reading a station database back as a graph's slots: the span that holds readings, the
// readings of a range with an empty slot where readings are missing, and what is refused.
#include "station/station_readings.h"

#include "chart/level_series.h"
#include "platform/date_time.h"
#include "station/station_database.h"
#include "station_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

namespace kor57::station {
namespace {

constexpr double T0 = 1'700'000'000.0; // 2023-11-14 22:13:20 UTC

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A station database made by the station's own code: ten readings every half second from T0
// (60 dB, then 61, ...), the meter lost for 15 s (a gap row), five readings, a pause of 18 s
// without a gap row (the station's clock only), and three readings one second apart (two
// periods: no gap).
class StationReadings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("station.sqlite");
        ManualClock clock;
        auto database = StationDatabase::open(path, clock);
        ASSERT_TRUE(database);
        const auto add = [&](double time, double level) {
            (*database)->reading(StationReading{time, level, "A", "FAST", "30-80"});
        };
        for (int i = 0; i < 10; ++i) {
            add(T0 + 0.5 * i, 60.0 + i);
        }
        (*database)->gap(StationGap{T0 + 4.5, T0 + 19.5, "meter lost"});
        for (int i = 0; i < 5; ++i) {
            add(T0 + 19.5 + 0.5 * i, 70.0);
        }
        for (int i = 0; i < 3; ++i) {
            add(T0 + 39.5 + 1.0 * i, 80.0);
        }
        ASSERT_TRUE((*database)->commit());
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(StationReadings, ReadingsBecomeSlotsWithAnEmptySlotWhereReadingsAreMissing) {
    test::TimeZoneScope zone("Europe/Berlin"); // UTC+1 in November
    const auto series = ReadStationSeries(path, T0, T0 + 100.0);
    ASSERT_TRUE(series) << series.error().message.toStdString();
    EXPECT_EQ(series->readings, 18);
    EXPECT_EQ(series->gaps, 2);
    EXPECT_DOUBLE_EQ(series->periodSeconds, 0.5);
    ASSERT_EQ(series->times.size(), 20u);
    ASSERT_EQ(series->levels.size(), 20u);
    // Local time: 23:13:20 in Berlin.
    EXPECT_NEAR(series->times[0] * SecondsPerDay,
                combineDateTime(QDate(2023, 11, 14), QTime(23, 13, 20)) * SecondsPerDay, 1e-3);
    const auto secondsAfterT0 = [&](size_t slot) {
        return (series->times[slot] - series->times[0]) * SecondsPerDay;
    };
    // Slot, seconds after the first reading, level (NullLevel: empty).
    const struct {
        size_t slot;
        double seconds;
        float level;
    } expected[] = {
        {0, 0.0, 60.0f},   {9, 4.5, 69.0f},   {10, 5.0, float(NullLevel)},  // the gap row
        {11, 19.5, 70.0f}, {15, 21.5, 70.0f}, {16, 22.0, float(NullLevel)}, // the long pause
        {17, 39.5, 80.0f}, {18, 40.5, 80.0f}, {19, 41.5, 80.0f},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.slot);
        EXPECT_NEAR(secondsAfterT0(e.slot), e.seconds, 1e-3);
        EXPECT_EQ(series->levels[e.slot], e.level);
    }
    // Empty slots only there.
    EXPECT_EQ(std::count(series->levels.begin(), series->levels.end(), float(NullLevel)), 2);
}

TEST_F(StationReadings, ARangeTakesTheReadingsFromItsStartToItsEndBothIncluded) {
    const struct {
        double from;
        double to;
        qint64 readings;
        int gaps;
    } cases[] = {
        {T0, T0 + 4.5, 10, 0},        // the first stretch, its last reading on the end
        {T0 + 0.5, T0 + 1.5, 3, 0},   // inside it
        {T0 + 4.5, T0 + 19.5, 2, 1},  // one reading each side of the gap
        {T0 + 40.5, T0 + 40.5, 1, 0}, // a single instant
        {T0 - 50.0, T0 + 500.0, 18, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from - T0);
        const auto series = ReadStationSeries(path, c.from, c.to);
        ASSERT_TRUE(series) << series.error().message.toStdString();
        EXPECT_EQ(series->readings, c.readings);
        EXPECT_EQ(series->gaps, c.gaps);
    }
}

TEST_F(StationReadings, TheSpanIsTheFirstAndLastReadingAndTheFileIsNotWritten) {
    const QByteArray before = fileBytes(path);
    const auto span = ReadReadingSpan(path);
    ASSERT_TRUE(span);
    ASSERT_TRUE(span->has_value());
    EXPECT_DOUBLE_EQ((*span)->first, T0);
    EXPECT_DOUBLE_EQ((*span)->last, T0 + 41.5);
    EXPECT_EQ((*span)->count, 18);
    ASSERT_TRUE(ReadStationSeries(path, T0, T0 + 100.0));
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(StationReadings, ReadsBesideARunningStationWithoutHoldingItUp) {
    ManualClock clock;
    auto writer = StationDatabase::open(path, clock);
    ASSERT_TRUE(writer);
    // A reading the station has not committed yet: the writer's transaction stays open, just
    // before its commit, while the file is read.
    std::promise<void> inTransaction;
    std::promise<void> goOn;
    std::shared_future<void> mayGoOn = goOn.get_future().share();
    (*writer)->setBeforeCommit([&inTransaction, mayGoOn] {
        inTransaction.set_value();
        mayGoOn.wait();
        return SQLITE_OK;
    });
    (*writer)->reading(StationReading{T0 + 60.0, 90.0, "A", "FAST", "30-80"});
    clock.advanceMs(1000);
    (*writer)->idle(); // handed to the writer
    inTransaction.get_future().wait();
    const auto series = ReadStationSeries(path, T0, T0 + 100.0);
    ASSERT_TRUE(series) << series.error().message.toStdString();
    EXPECT_EQ(series->readings, 18);
    goOn.set_value();
    EXPECT_TRUE((*writer)->commit());
    EXPECT_EQ(ReadStationSeries(path, T0, T0 + 100.0)->readings, 19);
}

TEST_F(StationReadings, RefusesWhatHoldsNoReadingsToGraphWithAMessage) {
    const QString text = dir.filePath("notes.sqlite");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("time,level\n1,2\n");
    }
    const QString newer = dir.filePath("newer.sqlite");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(newer).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE reading(time REAL); PRAGMA user_version = 9;", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
    }
    const QString empty = dir.filePath("empty.sqlite");
    {
        ManualClock clock;
        ASSERT_TRUE(StationDatabase::open(empty, clock));
    }
    const struct {
        QString file;
        double from;
        double to;
        const char* says;
    } cases[] = {
        {text, T0, T0 + 1.0, "is not a station database"},
        {newer, T0, T0 + 1.0, "newer version"},
        {dir.filePath("missing.sqlite"), T0, T0 + 1.0, "there is no such file"},
        {empty, T0, T0 + 1.0, "holds no readings from"},
        {path, T0 + 5.0, T0 + 19.0, "holds no readings from"}, // inside the gap
        {path, T0 + 10.0, T0, "is empty: its end lies before its start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const QByteArray before = fileBytes(c.file);
        const auto series = ReadStationSeries(c.file, c.from, c.to);
        ASSERT_FALSE(series);
        EXPECT_TRUE(series.error().message.contains(c.says))
            << series.error().message.toStdString();
        EXPECT_EQ(fileBytes(c.file), before);
    }
    EXPECT_FALSE(ReadReadingSpan(text));
    const auto none = ReadReadingSpan(empty);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
}

TEST(StationDatabaseFile, IsToldByItsNameOrItsContent) {
    QTemporaryDir dir;
    const auto make = [&](const char* name, const QByteArray& head) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
        return file.fileName();
    };
    const QByteArray sqliteHead("SQLite format 3\0rest", 20);
    const struct {
        QString path;
        bool station;
    } cases[] = {
        {dir.filePath("absent.sqlite"), true}, // opening it says what is wrong
        {make("upper.SQLITE", "x"), true},
        {make("readings.db", sqliteHead), true},
        {make("levels.txt", "3/5/2024\t10:15:40\t45.0\r\n"), false},
        {make("short.ghf", "SQL"), false},
        {dir.path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(LooksLikeStationDatabase(c.path), c.station);
    }
}

} // namespace
} // namespace kor57::station
