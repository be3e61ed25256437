#pragma once

#include "platform/clock.h"
#include "station/station_records.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kor57::station {

// The version of the station database's schema, kept in PRAGMA user_version.
constexpr int StationSchemaVersion = 1;

// The station's database: an SQLite file in WAL mode with the tables reading, interval_summary,
// gap and event (docs/monitoring.md gives their columns) and the outbox of messages a broker has
// not yet acknowledged.
//
// The station's thread only gathers what it records; a writer thread of the database's own
// writes it and commits it, synced to the disk, so that a slow disk (a sync can take hundreds of
// milliseconds) never holds up the next reading. The station's thread hands what it gathered to
// the writer (in idle) before the oldest of it is a second old on the clock's ticks, so that a
// crash or a power cut loses at most the last second; the writer commits each hand-over as one
// transaction, and what is handed over while it writes goes into its next one.
//
// A write that fails (a full disk, an input/output error) rolls back what was not yet committed
// and leaves failure() set; every later write is refused. What was committed stays as it was.
// The station asks failure() on every turn and stops.
//
// Every function is called on the station's thread; failure() on any.
class StationDatabase final : public StationSink, public Outbox {
public:
    // Opens the file, or creates it (with its folder) when it is missing. Refuses, writing
    // nothing, a file that is no SQLite database, a database of another program or of a newer
    // schema, and a read-only file.
    static Result<std::unique_ptr<StationDatabase>> open(const QString& path, Clock& clock);
    // Commits what waits and stops the writer.
    ~StationDatabase() override;
    StationDatabase(const StationDatabase&) = delete;
    StationDatabase& operator=(const StationDatabase&) = delete;

    // The station's poll period: what was gathered is handed to the writer when waiting one
    // more period could keep the oldest of it uncommitted for more than a second.
    void setPeriodMs(int periodMs);

    // The latest time the committed database accounts for: its last reading or the end of its
    // last gap.
    std::optional<double> lastRecordedTime();

    void reading(const StationReading& reading) override;
    void interval(const IntervalSummary& summary) override;
    void event(const NoiseEvent& event) override;
    void connection(bool) override {}
    void failedPoll() override {}
    void idle() override;
    void gap(const StationGap& gap);

    // The outbox: its messages are written by the writer like the rest; pending() tells those
    // not yet written too.
    Result<qint64> add(const QString& topic, const QByteArray& payload) override;
    Result<std::vector<OutboxMessage>> pending(int limit) override;
    Result<void> acknowledge(qint64 id) override;

    // Hands everything gathered to the writer and waits until it is committed.
    Result<void> commit();
    // Waits until what was handed to the writer is committed (or failed); what is gathered and
    // not yet handed over stays. Tests on a manual clock stand for the time between two turns
    // of the station with it.
    void waitForWriter();
    // The first failed write, if any.
    std::optional<Failure> failure() const;
    const QString& path() const { return path_; }

    // For tests: a call the writer makes in each transaction just before it commits (on its own
    // thread). A result other than SQLITE_OK fails the commit as that SQLite result would, so a
    // test can hold the writer back like a slow disk, or make it fail like a broken one.
    void setBeforeCommit(std::function<int()> beforeCommit);

private:
    struct OutboxAdd {
        qint64 id = 0;
        QString topic;
        QByteArray payload;
    };
    struct OutboxDelete {
        qint64 id = 0;
    };
    using Record = std::variant<StationReading, IntervalSummary, StationGap, NoiseEvent, OutboxAdd,
                                OutboxDelete>;

    StationDatabase(sqlite3* db, sqlite3* reader, QString path, Clock& clock);
    bool prepare();
    void gather(Record&& record);
    void handOverLocked();
    void runWriter();
    // Writes the records in one transaction and commits it; the failure, if any.
    std::optional<Failure> write(const std::vector<Record>& records);
    int insert(const Record& record);

    sqlite3* db_;     // the writer's connection
    sqlite3* reader_; // the station thread's, for what it reads back
    QString path_;
    Clock& clock_;
    int periodMs_ = 500;
    qint64 nextOutboxId_ = 1;

    mutable std::mutex mutex_;
    std::condition_variable toWriter_;   // something handed over, or the end
    std::condition_variable fromWriter_; // a hand-over committed, or failed
    std::vector<Record> gathered_;       // the station's, not yet handed over
    qint64 firstGatheredTick_ = 0;
    std::vector<Record> handedOver_; // waiting for the writer
    std::vector<Record> writing_;    // the writer's present transaction
    qint64 handOvers_ = 0;           // hand-overs so far
    qint64 handOversDone_ = 0;       // of them, committed (or failed)
    bool stopping_ = false;
    std::optional<Failure> failure_;
    std::function<int()> beforeCommit_;
    std::thread writer_;

    // The writer's only.
    sqlite3_stmt* insertReading_ = nullptr;
    sqlite3_stmt* insertInterval_ = nullptr;
    sqlite3_stmt* insertGap_ = nullptr;
    sqlite3_stmt* insertEvent_ = nullptr;
    sqlite3_stmt* insertOutbox_ = nullptr;
    sqlite3_stmt* deleteOutbox_ = nullptr;
    // The texts of a reading repeat: each column keeps its last text in UTF-8.
    struct TextColumn {
        QString text;
        QByteArray utf8;
        bool bound = false;
    };
    TextColumn readingTexts_[3];
    // The station thread's only.
    sqlite3_stmt* selectOutbox_ = nullptr;
};

// What went wrong with the database at path, for an SQLite result code, in words.
QString DatabaseProblem(const QString& path, int sqliteCode, const QString& detail = QString());

// Opens an existing station database for reading only; refuses what StationDatabase::open
// refuses and a missing file. The caller closes it with sqlite3_close.
Result<sqlite3*> OpenStationDatabaseForReading(const QString& path);

} // namespace kor57::station
