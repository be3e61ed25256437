#pragma once

#include "platform/clock.h"
#include "station/station_records.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace kor57::station {

// The version of the station database's schema, kept in PRAGMA user_version.
constexpr int StationSchemaVersion = 1;

// The station's database: an SQLite file in WAL mode with the tables reading, interval_summary,
// gap and event (docs/monitoring.md gives their columns) and the outbox of messages a broker has
// not yet acknowledged. Writes are gathered in one transaction that is committed before the
// oldest of them is a second old (on the clock's ticks), so that a crash or a power cut loses
// at most the last second.
//
// A write that fails (a full disk, an input/output error) rolls back what was not yet committed
// and leaves failure() set; every later write is refused. What was committed stays as it was.
class StationDatabase final : public StationSink, public Outbox {
public:
    // Opens the file, or creates it (with its folder) when it is missing. Refuses, writing
    // nothing, a file that is no SQLite database, a database of another program or of a newer
    // schema, and a read-only file.
    static Result<std::unique_ptr<StationDatabase>> open(const QString& path, Clock& clock);
    ~StationDatabase() override;
    StationDatabase(const StationDatabase&) = delete;
    StationDatabase& operator=(const StationDatabase&) = delete;

    // The station's poll period: writes are committed when waiting one more period could
    // keep the oldest of them uncommitted for more than a second.
    void setPeriodMs(int periodMs);

    // The latest time the database accounts for: its last reading or the end of its last gap.
    std::optional<double> lastRecordedTime();

    void reading(const StationReading& reading) override;
    void interval(const IntervalSummary& summary) override;
    void event(const NoiseEvent& event) override;
    void connection(bool) override {}
    void failedPoll() override {}
    void idle() override;
    void gap(const StationGap& gap);

    Result<qint64> add(const QString& topic, const QByteArray& payload) override;
    Result<std::vector<OutboxMessage>> pending(int limit) override;
    Result<void> acknowledge(qint64 id) override;

    // Commits what waits.
    Result<void> commit();
    // The first failed write, if any.
    std::optional<Failure> failure() const;
    const QString& path() const { return path_; }

private:
    StationDatabase(sqlite3* db, QString path, Clock& clock);
    bool prepare();
    bool begin();
    bool step(sqlite3_stmt* statement);
    void fail(int code);
    Result<void> commitLocked();

    sqlite3* db_;
    QString path_;
    Clock& clock_;
    int periodMs_ = 500;
    mutable std::mutex mutex_;
    bool inTransaction_ = false;
    qint64 firstPendingTick_ = 0;
    std::optional<Failure> failure_;
    sqlite3_stmt* insertReading_ = nullptr;
    sqlite3_stmt* insertInterval_ = nullptr;
    sqlite3_stmt* insertGap_ = nullptr;
    sqlite3_stmt* insertEvent_ = nullptr;
    sqlite3_stmt* insertOutbox_ = nullptr;
    sqlite3_stmt* selectOutbox_ = nullptr;
    sqlite3_stmt* deleteOutbox_ = nullptr;
};

// What went wrong with the database at path, for an SQLite result code, in words.
QString DatabaseProblem(const QString& path, int sqliteCode, const QString& detail = QString());

// Opens an existing station database for reading only; refuses what StationDatabase::open
// refuses and a missing file. The caller closes it with sqlite3_close.
Result<sqlite3*> OpenStationDatabaseForReading(const QString& path);

} // namespace kor57::station
