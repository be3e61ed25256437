// The station's database: what it refuses (writing nothing), a full disk, commits within a
// second, and a station killed while it runs.
#include "station/station_database.h"

#include "cli/cli_test_streams.h"
#include "simulator/simulated_meter.h"
#include "station/station.h"
#include "station/station_command.h"
#include "station_fixtures.h"
#include "support/full_file_system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kor57::station {
namespace {

using test::queryNumber;
using test::queryRows;

// An unreadable or missing file yields an empty array, so a file that was never there compares
// equal before and after.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes an SQLite file by SQL, as another program would.
void makeSqlite(const QString& path, const char* sql) {
    // The ASSERT_ macros in this void helper return only from the helper, and the calling test
    // goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A station database with one reading, closed.
void makeStationDatabase(const QString& path) {
    // A default clock is enough here, because the reading carries its own time stamp.
    ManualClock clock;
    auto database = StationDatabase::open(path, clock);
    ASSERT_TRUE(database);
    (*database)->reading(StationReading{1'700'000'000.0, 55.5, "A", "FAST", "30-80"});
    // Committing before the database is destroyed leaves the one reading at 55.5 that later tests
    // look for.
    ASSERT_TRUE((*database)->commit());
}

// For each file the station must refuse, it runs for a second and must exit 1 with an error naming
// the path, leaving the file's bytes and the folder's file list as they were, so it adds no side
// file either.
TEST(StationDatabase, RefusesWhatItCannotAppendToAndLeavesItAsItWas) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        const char* says;
    } cases[] = {
        {"a text file",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("time,level\n1,2\n");
         },
         "is not a station database"},
        {"a newer schema",
         [](const QString& path) {
             // A user_version of 2 is reported as a newer schema than the station's own.
             makeSqlite(path, "CREATE TABLE reading(time REAL NOT NULL, level REAL NOT NULL); "
                              "PRAGMA user_version = 2;");
         },
         "newer version of the station (database schema 2"},
        {"another program's database",
         [](const QString& path) { makeSqlite(path, "CREATE TABLE contacts(name TEXT);"); },
         "an SQLite database of another program"},
        {"a read-only station database",
         [](const QString& path) {
             makeStationDatabase(path);
             ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
         },
         "is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("station.sqlite");
        c.make(path);
        const QByteArray before = fileBytes(path);
        // Comparing the folder's file names catches any file the refused run would add next to the
        // database.
        const QStringList namesBefore = QDir(folder.path()).entryList(QDir::Files);
        test::Streams streams;
        const int status = RunStationCommand({"--db", path, "--simulate", "--duration", "1"},
                                             streams.out, streams.err);
        EXPECT_EQ(status, 1);
        const QString err = test::readAll(streams.err);
        EXPECT_TRUE(err.startsWith("kor57-cli station: " + path)) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), namesBefore);
    }
}

// The database's files copied off the full disk, where even reading one needs room for its
// shared-memory file.
QString copyOff(const test::FullFileSystem& disk, const QTemporaryDir& to) {
    // The "-wal" file is copied too, because commits still held in it would otherwise be missing
    // from the copy.
    for (const char* suffix : {"", "-wal"}) {
        const QString name = QStringLiteral("station.sqlite") + suffix;
        if (QFile::exists(disk.path(name))) {
            QFile::copy(disk.path(name), to.filePath(name));
        }
    }
    return to.filePath("station.sqlite");
}

// A new database on the full disk must not be left behind as a file, and an existing one must keep
// its committed reading; in both cases the planted file's bytes stay unchanged.
TEST(StationDatabase, AFullDiskStopsTheStationAndKeepsWhatWasCommitted) {
    const struct {
        const char* what;
        const char* name;
        double readingsAfter; // -1: the file is not there
    } cases[] = {
        {"a new database", "new.sqlite", -1},
        {"an existing database", "station.sqlite", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FullFileSystem disk;
        if (!disk.mount()) {
            GTEST_SKIP() << disk.skipReason();
        }
        QTemporaryDir elsewhere;
        makeStationDatabase(elsewhere.filePath("old.sqlite"));
        ASSERT_TRUE(disk.plant("station.sqlite", fileBytes(elsewhere.filePath("old.sqlite"))));
        // Taking up the remaining space makes the first write the station attempts fail.
        disk.fill();
        const QByteArray before = disk.bytes("station.sqlite");

        StationCommandOptions options;
        options.databasePath = disk.path(c.name);
        options.station.periodMs = 100;
        // With a day-long duration, the only way the run can end with exit 1 here is the full
        // disk.
        options.station.durationSeconds = 24 * 3600;
        ManualClock clock;
        SimulatedMeter meter(clock);
        test::Streams streams;
        EXPECT_EQ(runStationOn(
                      options, meter, clock, [] { return false; }, streams.out, streams.err),
                  1);
        const QString err = test::readAll(streams.err);
        EXPECT_TRUE(err.contains("is full")) << err.toStdString();
        // The planted main file must not change in either case, even when the failed run was
        // writing to it.
        EXPECT_EQ(disk.bytes("station.sqlite"), before);
        if (c.readingsAfter < 0) {
            EXPECT_FALSE(QFile::exists(disk.path(c.name)));
            continue;
        }
        QTemporaryDir copy;
        const QString kept = copyOff(disk, copy);
        // integrity_check returns a single row "ok" for an intact database.
        EXPECT_EQ(queryRows(kept, "PRAGMA integrity_check").front().front(), "ok");
        // 55.5 is the reading makeStationDatabase wrote, so the committed data survived.
        EXPECT_EQ(queryNumber(kept, "SELECT level FROM reading ORDER BY rowid LIMIT 1"), 55.5);
        EXPECT_GE(queryNumber(kept, "SELECT count(*) FROM reading"), c.readingsAfter);
    }
}

TEST(StationDatabase, ADiskThatFillsWhileTheStationRunsStopsIt) {
    test::FullFileSystem disk;
    if (!disk.mount()) {
        GTEST_SKIP() << disk.skipReason();
    }
    QTemporaryDir elsewhere;
    makeStationDatabase(elsewhere.filePath("old.sqlite"));
    ASSERT_TRUE(disk.plant("station.sqlite", fileBytes(elsewhere.filePath("old.sqlite"))));
    ManualClock clock;
    // Opening before the disk fills lets the open succeed, so the failure must come from a commit
    // during the run.
    auto database = StationDatabase::open(disk.path("station.sqlite"), clock);
    ASSERT_TRUE(database) << database.error().message.toStdString();
    disk.fill();
    SimulatedMeter meter(clock);
    StationOptions options;
    options.durationSeconds = 3600;
    Station station(meter, clock, options, {database->get()}, {});
    // Between two turns the writer has the time of a period: on the manual clock it is given
    // the time to finish.
    station.run(std::nullopt, [&] {
        (*database)->waitForWriter();
        // The run goes on only while this returns true, so the first failure the database reports
        // ends it.
        return !(*database)->failure();
    });
    ASSERT_TRUE((*database)->failure());
    EXPECT_TRUE((*database)->failure()->message.contains("is full"));
    // The run was asked for 3600 s, so stopping within 60 s of manual clock shows it ended at the
    // failing commit and not at the end of the duration.
    EXPECT_LT(clock.tickMs(), 60'000); // stopped at the first commit that failed
    // Once failed, the database keeps refusing commits.
    EXPECT_FALSE((*database)->commit());
    // Destroying the database object closes it before its files are copied off.
    database->reset();
    QTemporaryDir copy;
    const QString kept = copyOff(disk, copy);
    EXPECT_EQ(queryRows(kept, "PRAGMA integrity_check").front().front(), "ok");
    EXPECT_EQ(queryNumber(kept, "SELECT level FROM reading ORDER BY rowid LIMIT 1"), 55.5);
}

// After every turn of the station, a kill just before the next turn must find every reading
// older than a second committed.
TEST(StationDatabase, EveryReadingIsCommittedWithinASecond) {
    // Periods below, at and above one second, with 999 and 1000 on either side of the one-second
    // bound.
    for (const int periodMs : {40, 300, 500, 999, 1000, 5000}) {
        SCOPED_TRACE(periodMs);
        QTemporaryDir folder(test::fastTempBase());
        const QString path = folder.filePath("station.sqlite");
        test::ZonedManualClock clock(1'700'000'000.0);
        SimulatedMeter meter(clock);
        auto database = StationDatabase::open(path, clock);
        ASSERT_TRUE(database);
        (*database)->setPeriodMs(periodMs);

        // Sits after the database: at its turn the database has done its part.
        struct Checker : test::RecordingSink {
            const QString* path = nullptr;
            StationDatabase* database = nullptr;
            test::ZonedManualClock* clock = nullptr;
            int periodMs = 0;
            int checks = 0;
            void idle() override {
                database->waitForWriter(); // the time to the next turn
                // The kill is placed one millisecond before the next turn; with a 1000 ms period
                // at time T, killAt is T + 0.999, and every reading up to T − 0.001 must already
                // be in the file.
                const double killAt = clock->unixNow() + (periodMs - 1) / 1000.0;
                qint64 due = 0;
                for (const StationReading& r : readings) {
                    // Counts the readings older than one second at killAt, which are the ones that
                    // must be committed.
                    due += r.time <= killAt - 1.0 ? 1 : 0;
                }
                const double committed = test::queryNumber(*path, "SELECT count(*) FROM reading");
                EXPECT_GE(committed, double(due)) << "at " << clock->unixNow();
                ++checks;
            }
        } checker;
        checker.path = &path;
        checker.database = database->get();
        checker.clock = &clock;
        checker.periodMs = periodMs;
        StationOptions options;
        options.periodMs = periodMs;
        // At least 5 s or eight periods, whichever is longer: 40 ms gives 5 s and 5000 ms gives 40
        // s.
        options.durationSeconds = std::max(5.0, periodMs * 8 / 1000.0);
        Station station(meter, clock, options, {database->get(), &checker}, {});
        station.run(std::nullopt, [] { return true; });
        // Requires more than five checks and more than three readings, so the bound was checked
        // with readings that had come due.
        EXPECT_GT(checker.checks, 5);
        EXPECT_GT(checker.readings.size(), 3u);
    }
}

// Runs the real tool, kills it with SIGKILL, and checks that the committed data survives and that
// a restart records the downtime as a gap.
TEST(StationDatabase, AStationKilledWhileItRunsLosesNothingItCommitted) {
    QTemporaryDir folder;
    const QString path = folder.filePath("station.sqlite");
    QProcess station;
    station.start(KOR57_CLI,
                  {"station", "--db", path, "--simulate", "--period", "100", "--interval", "1"});
    ASSERT_TRUE(station.waitForStarted(10'000));
    // Waits until it has committed readings for a while (bounded, not timed).
    QElapsedTimer waited;
    waited.start();
    double seen = 0.0;
    // Polls every 100 ms for at most 60 s of real time until 20 readings are committed.
    while (waited.elapsed() < 60'000 && seen < 20) {
        QThread::msleep(100);
        seen = queryNumber(path, "SELECT count(*) FROM reading");
    }
    ASSERT_GE(seen, 20) << "the station wrote no readings";
    // Read before the kill, so anything committed by then must still be there afterwards.
    const double lastSeen = queryNumber(path, "SELECT max(time) FROM reading");
    station.kill(); // SIGKILL: no chance to close anything
    ASSERT_TRUE(station.waitForFinished(10'000));
    // Taken after the process has finished, so it is no earlier than the kill.
    const double killedAt = QDateTime::currentMSecsSinceEpoch() / 1000.0;

    EXPECT_EQ(queryRows(path, "PRAGMA integrity_check").front().front(), "ok");
    const double lastKept = queryNumber(path, "SELECT max(time) FROM reading");
    EXPECT_GE(lastKept, lastSeen);
    EXPECT_GE(queryNumber(path, "SELECT count(*) FROM reading"), seen);

    QProcess restart;
    restart.start(KOR57_CLI,
                  {"station", "--db", path, "--simulate", "--period", "100", "--duration", "1"});
    ASSERT_TRUE(restart.waitForFinished(60'000));
    EXPECT_EQ(restart.exitCode(), 0) << restart.readAllStandardError().toStdString();
    EXPECT_EQ(queryRows(path, "PRAGMA integrity_check").front().front(), "ok");
    const auto gaps = queryRows(path, "SELECT start, end, reason FROM gap");
    // The only gap is the downtime between the kill and the restart.
    ASSERT_EQ(gaps.size(), 1u);
    // The gap runs from the last reading kept to no earlier than the kill, with 10 ms of leeway
    // for the rounding of killedAt.
    EXPECT_DOUBLE_EQ(gaps[0][0].toDouble(), lastKept);
    EXPECT_GE(gaps[0][1].toDouble(), killedAt - 0.01);
    EXPECT_EQ(gaps[0][2], "station stopped");
    // The restarted station recorded readings after the gap ended.
    EXPECT_GT(queryNumber(path, "SELECT max(time) FROM reading"), gaps[0][1].toDouble());
}

} // namespace
} // namespace kor57::station
