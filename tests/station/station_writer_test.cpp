// The station database's writer thread: a slow disk does not hold up the station, a failed
// write stops it with its cause, and the outbox keeps its order whatever the writer has
// committed yet.
#include "simulator/simulated_meter.h"
#include "station/station.h"
#include "station/station_database.h"
#include "station_fixtures.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace kor57::station {
namespace {

using test::queryNumber;

// Holds the writer inside its transaction, just before the commit, until opened: a disk that
// takes its time to sync.
class Gate {
public:
    int pass() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        // Bounded, so that a station that waits for its writer fails the test instead of
        // hanging it: the gate then stays open.
        if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; })) {
            open_ = true;
        }
        return SQLITE_OK;
    }
    void waitUntilEntered(int times) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_ >= times; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int entered_ = 0;
};

struct StationWriter : ::testing::Test {
    QTemporaryDir folder{test::fastTempBase()};
    QString path = folder.filePath("station.sqlite");
    ManualClock clock;
    SimulatedMeter meter{clock};
};

TEST_F(StationWriter, ASlowDiskDoesNotHoldUpTheStationAndItsReadingsFollowInOneCommit) {
    auto database = StationDatabase::open(path, clock);
    ASSERT_TRUE(database);
    Gate gate;
    (*database)->setBeforeCommit([&gate] { return gate.pass(); });
    StationOptions options;
    options.durationSeconds = 60;
    Station station(meter, clock, options, {database->get()}, {});
    station.run(std::nullopt, [] { return true; });

    // The station ran its minute while the writer waited for the disk with its first
    // transaction, uncommitted.
    EXPECT_GE(station.readingCount(), 100);
    gate.waitUntilEntered(1);
    EXPECT_EQ(gate.entered(), 1);
    EXPECT_EQ(queryNumber(path, "SELECT count(*) FROM reading"), 0.0);

    gate.open();
    ASSERT_TRUE((*database)->commit());
    EXPECT_EQ(queryNumber(path, "SELECT count(*) FROM reading"), double(station.readingCount()));
    EXPECT_EQ(queryNumber(path, "SELECT count(*) FROM interval_summary"), 1.0);
    // What was handed over while the disk was busy went out together, not one commit each.
    EXPECT_LE(gate.entered(), 3);
}

TEST_F(StationWriter, AFailedWriteStopsTheStationWithItsCauseAndKeepsWhatWasCommitted) {
    auto database = StationDatabase::open(path, clock);
    ASSERT_TRUE(database);
    (*database)->reading(StationReading{1'700'000'000.0, 55.5, "A", "FAST", "30-80"});
    ASSERT_TRUE((*database)->commit());
    (*database)->setBeforeCommit([] { return SQLITE_IOERR; });

    StationOptions options;
    options.durationSeconds = 30 * 86400.0;
    Station station(meter, clock, options, {database->get()}, {});
    // As the station command runs it: the failure arrives from the writer's thread.
    station.run(std::nullopt, [&] { return !(*database)->failure(); });

    ASSERT_TRUE((*database)->failure());
    const QString message = (*database)->failure()->message;
    EXPECT_TRUE(message.startsWith(path)) << message.toStdString();
    EXPECT_TRUE(message.contains("disk I/O error")) << message.toStdString();
    EXPECT_LT(station.readingCount(), 30 * 86400 * 2); // it stopped long before its end
    const Result<void> committed = (*database)->commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().message, message);
    EXPECT_FALSE((*database)->add("t", "later"));
    database->reset();
    EXPECT_EQ(queryNumber(path, "SELECT count(*) FROM reading"), 1.0);
    EXPECT_EQ(test::queryRows(path, "PRAGMA integrity_check").front().front(), "ok");
}

QStringList payloads(StationDatabase& database, int limit = 10) {
    QStringList texts;
    const auto pending = database.pending(limit);
    EXPECT_TRUE(pending);
    if (pending) {
        for (const OutboxMessage& message : *pending) {
            texts << QString::fromUtf8(message.payload);
        }
    }
    return texts;
}

TEST_F(StationWriter, TheOutboxKeepsItsOrderWhateverTheWriterHasCommitted) {
    qint64 lastId = 0;
    {
        auto database = StationDatabase::open(path, clock);
        ASSERT_TRUE(database);
        StationDatabase& db = **database;
        db.setPeriodMs(500);
        const auto a = db.add("t/interval", "a");
        ASSERT_TRUE(db.add("t/event", "b"));
        ASSERT_TRUE(db.add("t/interval", "c"));
        ASSERT_TRUE(a);
        EXPECT_EQ(payloads(db), QStringList({"a", "b", "c"})); // none written yet
        ASSERT_TRUE(db.commit());
        EXPECT_EQ(payloads(db), QStringList({"a", "b", "c"}));
        EXPECT_EQ(payloads(db, 2), QStringList({"a", "b"}));

        // An acknowledgement and a new message, held in the writer's transaction.
        Gate gate;
        db.setBeforeCommit([&gate] { return gate.pass(); });
        ASSERT_TRUE(db.acknowledge(*a));
        const auto d = db.add("t/event", "d");
        ASSERT_TRUE(d);
        clock.advanceMs(1000);
        db.idle();
        gate.waitUntilEntered(1);
        EXPECT_EQ(payloads(db), QStringList({"b", "c", "d"}));
        EXPECT_EQ(payloads(db, 2), QStringList({"b", "c"}));
        gate.open();
        ASSERT_TRUE(db.commit());
        EXPECT_EQ(payloads(db), QStringList({"b", "c", "d"}));
        EXPECT_EQ(queryNumber(path, "SELECT count(*) FROM outbox"), 3.0);
        const auto all = db.pending(10);
        ASSERT_TRUE(all);
        for (const OutboxMessage& message : *all) {
            ASSERT_TRUE(db.acknowledge(message.id));
        }
        EXPECT_EQ(payloads(db), QStringList());
        lastId = *d;
    }
    // After a restart, what is added comes after every message ever added.
    auto database = StationDatabase::open(path, clock);
    ASSERT_TRUE(database);
    EXPECT_EQ(payloads(**database), QStringList());
    const auto e = (*database)->add("t/event", "e");
    ASSERT_TRUE(e);
    EXPECT_GT(*e, lastId);
    EXPECT_EQ(payloads(**database), QStringList({"e"}));
}

} // namespace
} // namespace kor57::station
