/*
 * Keeps a station's records in an SQLite file and commits them on a writer thread of its own. open
 * checks or creates the file and schema, opens a writing and a read-only connection, prepares the
 * statements and only then starts runWriter. Records pass under mutex_ from gathered_ (station
 * thread) to handedOver_ (idle, commit or the destructor) to writing_, which write commits as one
 * transaction. handOvers_ and handOversDone_ let commit and waitForWriter wait for that. The first
 * failed write sets failure_, and from then on every record is dropped.
 */
#include "station/station_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <map>
#include <set>
#include <sqlite3.h>

namespace kor57::station {

namespace {

// Setting user_version in the same script as the tables means a database has version 1 only once
// all five tables exist; the value must match StationSchemaVersion.
const char* const SchemaSql = R"sql(
CREATE TABLE reading(time REAL NOT NULL, level REAL NOT NULL, weighting TEXT, response TEXT,
                     range TEXT);
CREATE TABLE interval_summary(start REAL, seconds REAL, count INTEGER, leq REAL, lmax REAL,
                              lmin REAL, l10 REAL, l50 REAL, l90 REAL, partial INTEGER);
CREATE TABLE gap(start REAL, end REAL, reason TEXT);
CREATE TABLE event(start REAL, end REAL, lmax REAL, leq REAL, sel REAL);
CREATE TABLE outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, topic TEXT NOT NULL,
                    payload BLOB NOT NULL);
PRAGMA user_version = 1;
)sql";

// The tables checkSchema requires of a database whose user_version is not 0.
const char* const StationTables[] = {"reading", "interval_summary", "gap", "event", "outbox"};

// Writes are committed once the oldest of them could otherwise wait longer than this.
constexpr qint64 CommitWithinMs = 1000;

// sqlite3_errmsg needs a connection; without one the detail is empty, and DatabaseProblem then
// falls back to sqlite3_errstr.
QString sqliteText(sqlite3* db) {
    return db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
}

// The result code, with an input/output error that the disk being full caused told as full.
int classify(sqlite3* db, int code) {
    // The mask keeps the primary code, so an extended input/output code such as a failed write
    // counts too. This matters where extended codes are still on, as when the first open fails.
    if ((code & 0xff) == SQLITE_IOERR && db != nullptr && sqlite3_system_errno(db) == ENOSPC) {
        return SQLITE_FULL;
    }
    return code;
}

// Runs SQL without results; the SQLite result code.
int exec(sqlite3* db, const char* sql) {
    // Returns the code of the first statement that fails; a multi-statement string such as
    // SchemaSql stops there.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The single integer a query gives, or the SQLite result code as a failure.
std::optional<qint64> queryInteger(sqlite3* db, const char* sql, int* code) {
    sqlite3_stmt* statement = nullptr;
    *code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::optional<qint64> value;
    if (*code == SQLITE_OK) {
        *code = sqlite3_step(statement);
        if (*code == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            *code = SQLITE_OK;
        } else if (*code == SQLITE_DONE) {
            *code = SQLITE_OK;
        }
    }
    // The statement is finalized on every path; a failed prepare leaves it null.
    sqlite3_finalize(statement);
    return value;
}

// Whether anyone may write the file by its permissions. The superuser could write a file
// marked read-only all the same; the station leaves it as the mark says.
bool hasWriteBit(const QString& path) {
    // Any one of the owner, group or other bits is enough to count as writable.
    return (QFile::permissions(path) &
            (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0;
}

// What the first bytes of an existing file say: empty (a database yet to be made), an SQLite
// file, or something else.
enum class FileKind { Missing, Empty, Sqlite, Other, Unreadable };

// Missing and Empty are the two kinds open may create a database in. Other and Unreadable are
// refused by refuseFile.
FileKind kindOf(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) {
        return FileKind::Missing;
    }
    QFile file(path);
    // A folder or other non-regular file is Unreadable, and so is a file this user cannot open.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return FileKind::Unreadable;
    }
    // Every SQLite database begins with this 16-byte header, its final NUL included.
    const QByteArray head = file.read(16);
    if (head.isEmpty()) {
        // A file of nonzero size that yields no bytes cannot be read, so only a truly empty file
        // counts as Empty.
        return file.size() == 0 ? FileKind::Empty : FileKind::Unreadable;
    }
    return head == QByteArray("SQLite format 3\0", 16) ? FileKind::Sqlite : FileKind::Other;
}

// Checks that an open database is a station database this program can use. Reads only.
Result<bool> checkSchema(sqlite3* db, const QString& path) {
    // Returns true for a complete station database and false for an empty one to be given the
    // schema. Every other case fails with code 1 or the SQLite code.
    int code = SQLITE_OK;
    const auto version = queryInteger(db, "PRAGMA user_version", &code);
    if (code != SQLITE_OK) {
        code = classify(db, code);
        return Fail(DatabaseProblem(path, code, sqliteText(db)), code);
    }
    // This counts every object in sqlite_master, indexes and views included. Any object at all, at
    // version 0, marks a foreign database.
    const auto tables = queryInteger(db, "SELECT count(*) FROM sqlite_master", &code);
    if (code != SQLITE_OK) {
        code = classify(db, code);
        return Fail(DatabaseProblem(path, code, sqliteText(db)), code);
    }
    const qint64 v = version.value_or(0);
    if (v > StationSchemaVersion) {
        return Fail(QStringLiteral("%1 was written by a newer version of the station (database "
                                   "schema %2; this program knows schema %3 and older): it is "
                                   "left as it is.")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(v)
                        .arg(StationSchemaVersion),
                    1);
    }
    // Version 0 with no objects is a fresh database: a new file, an empty file, or one that SQLite
    // has only opened.
    if (v == 0) {
        if (tables.value_or(0) != 0) {
            return Fail(QStringLiteral("%1 is an SQLite database of another program, not a "
                                       "station database: it is left as it is.")
                            .arg(QDir::toNativeSeparators(path)),
                        1);
        }
        return false; // empty: the schema is to be made
    }
    // Only the presence of each table is checked, not its columns.
    for (const char* table : StationTables) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
        const bool found = sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
        if (!found) {
            return Fail(QStringLiteral("%1 is not a complete station database (it has no %2 "
                                       "table): it is left as it is.")
                            .arg(QDir::toNativeSeparators(path), QString::fromLatin1(table)),
                        1);
        }
    }
    return true;
}

// Missing, Empty and Sqlite pass; the callers decide what to do with Missing and Empty.
Result<void> refuseFile(const QString& path, FileKind kind) {
    const QString name = QDir::toNativeSeparators(path);
    if (kind == FileKind::Other) {
        return Fail(QStringLiteral("%1 is not a station database (it is no SQLite file): it is "
                                   "left as it is.")
                        .arg(name),
                    1);
    }
    if (kind == FileKind::Unreadable) {
        return Fail(QStringLiteral("%1 cannot be read as a station database (it is no regular "
                                   "file, or this user may not read it).")
                        .arg(name),
                    1);
    }
    return {};
}

} // namespace

// Only the primary code picks the wording, so extended codes read like their primary ones. The
// default case shows the detail, or SQLite's generic text when there is none.
QString DatabaseProblem(const QString& path, int sqliteCode, const QString& detail) {
    const QString name = QDir::toNativeSeparators(path);
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("the disk holding %1 is full: no more can be written to it.")
            .arg(name);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("%1 is read-only: the station cannot write to it.").arg(name);
    case SQLITE_NOTADB:
        return QStringLiteral("%1 is not a station database: it is left as it is.").arg(name);
    case SQLITE_CORRUPT:
        return QStringLiteral("%1 is damaged (%2).").arg(name, detail);
    case SQLITE_CANTOPEN:
        return QStringLiteral("%1 cannot be opened (%2).").arg(name, detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("%1 is locked by another program.").arg(name);
    default:
        return QStringLiteral("%1: %2").arg(
            name, detail.isEmpty() ? QString::fromUtf8(sqlite3_errstr(sqliteCode)) : detail);
    }
}

// The order is: file checks, opening the writing connection, the schema check, WAL, creating the
// schema, the reader, the statements, the outbox counter, and last the writer thread.
Result<std::unique_ptr<StationDatabase>> StationDatabase::open(const QString& path, Clock& clock) {
    const QString name = QDir::toNativeSeparators(path);
    const FileKind kind = kindOf(path);
    if (auto refused = refuseFile(path, kind); !refused) {
        return Fail(refused.error());
    }
    // A missing file has no bits to check; its folder's permissions show up when SQLite creates
    // it.
    if (kind != FileKind::Missing && !hasWriteBit(path)) {
        return Fail(DatabaseProblem(path, SQLITE_READONLY), SQLITE_READONLY);
    }
    if (kind == FileKind::Missing) {
        const QString folder = QFileInfo(path).absolutePath();
        // mkpath succeeds when the folder is already there.
        if (!QDir().mkpath(folder)) {
            return Fail(QStringLiteral("the folder %1 cannot be made.")
                            .arg(QDir::toNativeSeparators(folder)),
                        1);
        }
    }

    // The side files this open makes (none while another station has the file open) go again
    // when it fails, with the file itself when it made that too.
    QStringList made;
    // Only side files that were absent beforehand are recorded, so a failed open never removes
    // those of another connection that is using the file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (!QFileInfo::exists(path + QLatin1String(suffix))) {
            made << path + QLatin1String(suffix);
        }
    }
    if (kind == FileKind::Missing) {
        made << path;
    }
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Every failure after sqlite3_open_v2 goes through here. sqlite3_close is called even when the
    // open failed, because SQLite may still have handed back a handle.
    const auto failWith = [&](int failed, const QString& message) {
        sqlite3_close(db);
        for (const QString& file : made) {
            QFile::remove(file);
        }
        return Fail(message, failed);
    };
    if (code != SQLITE_OK) {
        code = classify(db, code);
        return failWith(code, DatabaseProblem(path, code, sqliteText(db)));
    }
    // A file can open read-write and still come out read-only, for example when its folder cannot
    // be written. Such a connection is refused before any write is tried.
    if (sqlite3_db_readonly(db, "main") == 1) {
        return failWith(SQLITE_READONLY, DatabaseProblem(path, SQLITE_READONLY));
    }
    // With extended codes off, the later result codes are primary ones, which is what
    // DatabaseProblem and callers of failure() compare against.
    sqlite3_extended_result_codes(db, 0);
    // For up to 5000 ms a locked database is retried before SQLITE_BUSY is reported; the reader
    // uses the same wait.
    sqlite3_busy_timeout(db, 5000);
    auto schema = checkSchema(db, path);
    if (!schema) {
        return failWith(schema.error().code, schema.error().message);
    }
    // WAL before the tables, so that even the first commit goes through the log.
    if ((code = exec(db, "PRAGMA journal_mode=WAL")) != SQLITE_OK ||
        (code = exec(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) {
        code = classify(db, code);
        return failWith(code, DatabaseProblem(path, code, sqliteText(db)));
    }
    // Only an empty database gets the schema. BEGIN IMMEDIATE takes the write lock at once, so two
    // stations creating it together cannot both write the tables.
    if (!*schema) {
        if ((code = exec(db, "BEGIN IMMEDIATE")) != SQLITE_OK ||
            (code = exec(db, SchemaSql)) != SQLITE_OK || (code = exec(db, "COMMIT")) != SQLITE_OK) {
            code = classify(db, code);
            // The message is taken before ROLLBACK, which would otherwise replace the connection's
            // error text.
            const QString message = DatabaseProblem(path, code, sqliteText(db));
            exec(db, "ROLLBACK");
            return failWith(code, message);
        }
    }
    // The station's thread reads back through a connection of its own, which the writer's
    // transactions never hold up.
    sqlite3* reader = nullptr;
    // The reader is opened after the schema is committed, so its statements can refer to the
    // tables.
    code = sqlite3_open_v2(QFile::encodeName(path).constData(), &reader, SQLITE_OPEN_READONLY,
                           nullptr);
    if (code != SQLITE_OK) {
        code = classify(reader, code);
        const QString message = DatabaseProblem(path, code, sqliteText(reader));
        sqlite3_close(reader);
        return failWith(code, message);
    }
    sqlite3_busy_timeout(reader, 5000);
    std::unique_ptr<StationDatabase> database(new StationDatabase(db, reader, path, clock));
    // The writing connection's error is preferred, and the reader's is used when db_ shows none.
    // Resetting database runs the destructor, which closes both connections; no writer thread is
    // running yet.
    if (!database->prepare()) {
        const int failed =
            sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : sqlite3_errcode(reader);
        const QString message = DatabaseProblem(
            path, failed, sqliteText(sqlite3_errcode(db) != SQLITE_OK ? db : reader));
        database.reset();
        return Fail(message, failed);
    }
    // The outbox's next id: after every id it ever gave, as AUTOINCREMENT counts them.
    const auto lastId = queryInteger(
        reader,
        "SELECT max(coalesce((SELECT max(id) FROM outbox), 0), coalesce((SELECT seq FROM "
        "sqlite_sequence WHERE name = 'outbox'), 0))",
        &code);
    if (code != SQLITE_OK) {
        code = classify(reader, code);
        const QString message = DatabaseProblem(path, code, sqliteText(reader));
        database.reset();
        return Fail(message, code);
    }
    database->nextOutboxId_ = lastId.value_or(0) + 1;
    // The thread starts only once every member it uses is set. It holds a raw pointer, which stays
    // valid because the destructor joins the thread before anything is freed.
    database->writer_ = std::thread([raw = database.get()] { raw->runWriter(); });
    Q_UNUSED(name);
    return database;
}

Result<sqlite3*> OpenStationDatabaseForReading(const QString& path) {
    const FileKind kind = kindOf(path);
    // Unlike open, a reader never creates anything, so a missing or empty file is refused here.
    if (kind == FileKind::Missing || kind == FileKind::Empty) {
        return Fail(QStringLiteral("%1 holds no station database (%2).")
                        .arg(QDir::toNativeSeparators(path),
                             kind == FileKind::Missing ? QStringLiteral("there is no such file")
                                                       : QStringLiteral("the file is empty")),
                    1);
    }
    if (auto refused = refuseFile(path, kind); !refused) {
        return Fail(refused.error());
    }
    sqlite3* db = nullptr;
    // The result code is not run through classify, so a full disk can show up here as an
    // input/output problem.
    const int code =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (code != SQLITE_OK) {
        const QString message = DatabaseProblem(path, code, sqliteText(db));
        sqlite3_close(db);
        return Fail(message, code);
    }
    sqlite3_busy_timeout(db, 5000);
    auto schema = checkSchema(db, path);
    // A successful check returning false means version 0 with no objects, which counts as empty
    // here.
    if (!schema || !*schema) {
        const Failure failure =
            schema ? Failure{1, QStringLiteral("%1 holds no station database (it is empty).")
                                    .arg(QDir::toNativeSeparators(path))}
                   : schema.error();
        sqlite3_close(db);
        return Fail(failure);
    }
    // The connection is owned by the caller from here on.
    return db;
}

StationDatabase::StationDatabase(sqlite3* db, sqlite3* reader, QString path, Clock& clock)
    : db_(db), reader_(reader), path_(std::move(path)), clock_(clock) {}

// Unless a write already failed, what is still gathered is handed over first. Setting stopping_
// under the lock and then notifying lets runWriter write every hand-over and return.
StationDatabase::~StationDatabase() {
    {
        std::lock_guard lock(mutex_);
        if (!failure_) {
            handOverLocked();
        }
        stopping_ = true;
    }
    toWriter_.notify_one();
    if (writer_.joinable()) {
        writer_.join(); // it writes what was handed over before it stops
    }
    for (sqlite3_stmt* statement : {insertReading_, insertInterval_, insertGap_, insertEvent_,
                                    insertOutbox_, deleteOutbox_, selectOutbox_}) {
        // sqlite3_finalize on a statement that prepare never made is a no-op.
        sqlite3_finalize(statement);
    }
    sqlite3_close(reader_);
    // The reader is closed first so that db_ is the last connection. SQLite checkpoints the WAL
    // only when the last connection closes.
    sqlite3_close(db_); // the last connection: folds the log into the file
}

bool StationDatabase::prepare() {
    // SQLITE_PREPARE_PERSISTENT tells SQLite that these statements are kept for the object's
    // lifetime.
    const auto make = [](sqlite3* db, const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
               SQLITE_OK;
    };
    // The && chain stops at the first statement that fails; the statements already made are
    // finalized by the destructor.
    return make(db_,
                "INSERT INTO reading(time, level, weighting, response, range) "
                "VALUES(?, ?, ?, ?, ?)",
                &insertReading_) &&
           make(db_,
                "INSERT INTO interval_summary(start, seconds, count, leq, lmax, lmin, l10, l50, "
                "l90, partial) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                &insertInterval_) &&
           make(db_, "INSERT INTO gap(start, end, reason) VALUES(?, ?, ?)", &insertGap_) &&
           make(db_, "INSERT INTO event(start, end, lmax, leq, sel) VALUES(?, ?, ?, ?, ?)",
                &insertEvent_) &&
           make(db_, "INSERT INTO outbox(id, topic, payload) VALUES(?, ?, ?)", &insertOutbox_) &&
           make(db_, "DELETE FROM outbox WHERE id = ?", &deleteOutbox_) &&
           make(reader_, "SELECT id, topic, payload FROM outbox ORDER BY id LIMIT ?",
                &selectOutbox_);
}

void StationDatabase::setPeriodMs(int periodMs) {
    std::lock_guard lock(mutex_);
    // Read by idle under the same mutex.
    periodMs_ = periodMs;
}

void StationDatabase::setBeforeCommit(std::function<int()> beforeCommit) {
    std::lock_guard lock(mutex_);
    beforeCommit_ = std::move(beforeCommit);
}

// ---- The station's thread: gathering and handing over ----

void StationDatabase::gather(Record&& record) {
    std::lock_guard lock(mutex_);
    if (failure_) {
        return;
    }
    if (gathered_.empty()) {
        // The tick is taken when the first record arrives after a hand-over, so the clock that
        // idle checks starts with the oldest record waiting.
        firstGatheredTick_ = clock_.tickMs();
    }
    gathered_.push_back(std::move(record));
}

// Must be called with mutex_ held. An empty gathered_ changes nothing and is not counted, so
// commit then waits only for earlier hand-overs.
void StationDatabase::handOverLocked() {
    if (gathered_.empty()) {
        return;
    }
    if (handedOver_.empty()) {
        // The swap reuses storage: runWriter clears writing_ and swaps it back into handedOver_,
        // which then returns to gathered_ here.
        handedOver_.swap(gathered_); // the writer's emptied vector comes back this way
    } else {
        // The writer has not yet taken the last hand-over, so the new records are appended behind
        // it and all go into its next transaction, in order.
        handedOver_.insert(handedOver_.end(), std::make_move_iterator(gathered_.begin()),
                           std::make_move_iterator(gathered_.end()));
        gathered_.clear();
    }
    // Counted once per non-empty hand-over, even when it merges into a batch that is still
    // waiting.
    ++handOvers_;
}

void StationDatabase::reading(const StationReading& reading) {
    gather(reading);
}

void StationDatabase::interval(const IntervalSummary& summary) {
    gather(summary);
}

void StationDatabase::event(const NoiseEvent& event) {
    gather(event);
}

void StationDatabase::gap(const StationGap& gap) {
    gather(gap);
}

void StationDatabase::idle() {
    bool handed = false;
    {
        std::lock_guard lock(mutex_);
        // The hand-over happens now if waiting one more period would make the oldest record older
        // than CommitWithinMs. With a period of 500 ms and the first record at tick 1000, a call
        // at 1400 gives 400+500=900 and waits, while one at 1600 gives 1100 and hands over.
        if (!gathered_.empty() &&
            clock_.tickMs() - firstGatheredTick_ + periodMs_ >= CommitWithinMs) {
            handOverLocked();
            handed = true;
        }
    }
    if (handed) {
        // The notify comes after the lock is released, so the writer can take the mutex at once.
        toWriter_.notify_one();
    }
}

Result<void> StationDatabase::commit() {
    std::unique_lock lock(mutex_);
    if (!failure_) {
        handOverLocked();
    }
    // wanted counts this hand-over too. When nothing was gathered and the writer has caught up,
    // the predicate already holds and the call returns at once.
    const qint64 wanted = handOvers_;
    toWriter_.notify_one();
    // A failure ends the wait too, because after a failure handOversDone_ may never reach later
    // hand-overs once they are dropped.
    fromWriter_.wait(lock, [&] { return failure_ || handOversDone_ >= wanted; });
    if (failure_) {
        return Fail(*failure_);
    }
    return {};
}

void StationDatabase::waitForWriter() {
    std::unique_lock lock(mutex_);
    const qint64 wanted = handOvers_;
    fromWriter_.wait(lock, [&] { return failure_ || handOversDone_ >= wanted; });
}

std::optional<Failure> StationDatabase::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

// ---- The writer's thread ----

void StationDatabase::runWriter() {
    std::unique_lock lock(mutex_);
    for (;;) {
        toWriter_.wait(lock, [&] { return stopping_ || !handedOver_.empty(); });
        // It returns only once stopping_ is set and nothing waits, so anything handed over before
        // stopping is still written.
        if (handedOver_.empty()) {
            return; // stopping, with everything written
        }
        writing_.swap(handedOver_);
        // All hand-overs counted up to here are inside writing_, so committing it completes them
        // all at once.
        const qint64 handOvers = handOvers_;
        lock.unlock();
        std::optional<Failure> failed = write(writing_);
        lock.lock();
        writing_.clear();
        // Only the first failure is kept. Dropping what waits means no later transaction runs, and
        // commit and pending report the failure from then on.
        if (failed && !failure_) {
            failure_ = std::move(failed);
            gathered_.clear();
            handedOver_.clear();
        }
        // This is set after a failure too, so waiters for these hand-overs wake and find failure_.
        handOversDone_ = handOvers;
        fromWriter_.notify_all();
    }
}

namespace {

void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    // A null QString becomes SQL NULL; an empty one is stored as empty text.
    if (text.isNull()) {
        sqlite3_bind_null(statement, index);
    } else {
        const QByteArray bytes = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because bytes is freed when the function
        // returns.
        sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
}

} // namespace

std::optional<Failure> StationDatabase::write(const std::vector<Record>& records) {
    std::function<int()> beforeCommit;
    {
        std::lock_guard lock(mutex_);
        // The hook is copied under the lock and called without it, so it can block without holding
        // up the station thread.
        beforeCommit = beforeCommit_;
    }
    int code = exec(db_, "BEGIN");
    // The first failing insert stops the loop, and the transaction is then rolled back below.
    for (auto it = records.begin(); code == SQLITE_OK && it != records.end(); ++it) {
        code = insert(*it);
    }
    bool ourCode = false; // a result of beforeCommit, not of SQLite's last call
    if (code == SQLITE_OK && beforeCommit) {
        code = beforeCommit();
        // A hook failure leaves db_ without a matching error, so its message comes from
        // sqlite3_errstr and classify is skipped.
        ourCode = code != SQLITE_OK;
    }
    if (code == SQLITE_OK) {
        code = exec(db_, "COMMIT");
    }
    if (code == SQLITE_OK) {
        return std::nullopt;
    }
    if (!ourCode) {
        code = classify(db_, code);
    }
    Failure failed{
        code, DatabaseProblem(path_, code,
                              ourCode ? QString::fromUtf8(sqlite3_errstr(code)) : sqliteText(db_))};
    // The rollback runs only while a transaction is still open; SQLite may already have rolled
    // back on its own, and a failed BEGIN leaves nothing open.
    if (sqlite3_get_autocommit(db_) == 0) {
        exec(db_, "ROLLBACK");
    }
    return failed;
}

int StationDatabase::insert(const Record& record) {
    sqlite3_stmt* s = nullptr;
    // Exactly one branch matches each Record alternative. Every statement binds all of its
    // parameters, because the bindings of the previous row outlive sqlite3_reset.
    if (const auto* reading = std::get_if<StationReading>(&record)) {
        s = insertReading_;
        sqlite3_bind_double(s, 1, reading->time);
        sqlite3_bind_double(s, 2, reading->level);
        const QString* texts[] = {&reading->weighting, &reading->response, &reading->range};
        for (int i = 0; i < 3; ++i) {
            TextColumn& column = readingTexts_[i];
            // Equal texts are not converted again. The isNull comparison is needed because Qt
            // counts a null and an empty QString as equal, while one is stored as NULL and the
            // other as empty text.
            if (!column.bound || column.text != *texts[i] ||
                column.text.isNull() != texts[i]->isNull()) {
                column.text = *texts[i];
                column.utf8 = texts[i]->toUtf8();
                column.bound = true;
            }
            if (column.text.isNull()) {
                sqlite3_bind_null(s, 3 + i);
            } else {
                // Kept until the next reading's binding; SQLite copies it into the row.
                sqlite3_bind_text(s, 3 + i, column.utf8.constData(), int(column.utf8.size()),
                                  SQLITE_STATIC);
            }
        }
    } else if (const auto* summary = std::get_if<IntervalSummary>(&record)) {
        s = insertInterval_;
        sqlite3_bind_double(s, 1, summary->start);
        sqlite3_bind_double(s, 2, summary->seconds);
        sqlite3_bind_int(s, 3, summary->count);
        sqlite3_bind_double(s, 4, summary->leq);
        sqlite3_bind_double(s, 5, summary->lmax);
        sqlite3_bind_double(s, 6, summary->lmin);
        sqlite3_bind_double(s, 7, summary->l10);
        sqlite3_bind_double(s, 8, summary->l50);
        sqlite3_bind_double(s, 9, summary->l90);
        sqlite3_bind_int(s, 10, summary->partial ? 1 : 0);
    } else if (const auto* gap = std::get_if<StationGap>(&record)) {
        s = insertGap_;
        sqlite3_bind_double(s, 1, gap->start);
        sqlite3_bind_double(s, 2, gap->end);
        bindText(s, 3, gap->reason);
    } else if (const auto* event = std::get_if<NoiseEvent>(&record)) {
        s = insertEvent_;
        sqlite3_bind_double(s, 1, event->start);
        sqlite3_bind_double(s, 2, event->end);
        sqlite3_bind_double(s, 3, event->lmax);
        sqlite3_bind_double(s, 4, event->leq);
        sqlite3_bind_double(s, 5, event->sel);
    } else if (const auto* added = std::get_if<OutboxAdd>(&record)) {
        s = insertOutbox_;
        sqlite3_bind_int64(s, 1, added->id);
        bindText(s, 2, added->topic);
        // SQLITE_STATIC points at the payload held by the record in writing_, which stays alive
        // until this step is done and writing_ is cleared.
        sqlite3_bind_blob(s, 3, added->payload.constData(), int(added->payload.size()),
                          SQLITE_STATIC);
    } else if (const auto* deleted = std::get_if<OutboxDelete>(&record)) {
        s = deleteOutbox_;
        sqlite3_bind_int64(s, 1, deleted->id);
    }
    const int code = sqlite3_step(s);
    // Resetting right away lets the statement run again for the next record and ends its read of
    // the table.
    sqlite3_reset(s);
    // A DELETE that matches no row still gives SQLITE_DONE, so acknowledging an unknown id is not
    // an error.
    return code == SQLITE_DONE || code == SQLITE_ROW ? SQLITE_OK : code;
}

// ---- Reading back, on the station's thread ----

std::optional<double> StationDatabase::lastRecordedTime() {
    std::optional<double> latest;
    // Readings are appended as they are taken: the last row is the latest.
    for (const char* sql :
         {"SELECT time FROM reading ORDER BY rowid DESC LIMIT 1", "SELECT max(end) FROM gap"}) {
        sqlite3_stmt* statement = nullptr;
        // A failed prepare or step is skipped like an empty table, so the result reflects only
        // what can be read. The reader sees only committed rows.
        if (sqlite3_prepare_v2(reader_, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW &&
            sqlite3_column_type(statement, 0) != SQLITE_NULL) {
            const double value = sqlite3_column_double(statement, 0);
            // With a last reading at 120.5 and the last gap ending at 130.0, the result is 130.0.
            latest = latest ? std::max(*latest, value) : value;
        }
        sqlite3_finalize(statement);
    }
    return latest;
}

Result<qint64> StationDatabase::add(const QString& topic, const QByteArray& payload) {
    {
        std::lock_guard lock(mutex_);
        if (failure_) {
            return Fail(*failure_);
        }
    }
    // The id is given on the station thread when the message is added, so the caller has it before
    // the row is written. Ids rise in the order messages are added.
    const qint64 id = nextOutboxId_++;
    gather(OutboxAdd{id, topic, payload});
    return id;
}

Result<void> StationDatabase::acknowledge(qint64 id) {
    {
        std::lock_guard lock(mutex_);
        if (failure_) {
            return Fail(*failure_);
        }
    }
    // The delete queues behind the add for the same id, so the writer always inserts a message
    // before it deletes it.
    gather(OutboxDelete{id});
    return {};
}

Result<std::vector<OutboxMessage>> StationDatabase::pending(int limit) {
    // What the writer has not committed yet, as it stands now: the committed outbox read
    // afterwards holds at least everything committed before, so a message committed in
    // between is found twice (once is kept) and none is missed.
    std::map<qint64, OutboxMessage> unwritten;
    std::set<qint64> removed;
    {
        std::lock_guard lock(mutex_);
        if (failure_) {
            return Fail(*failure_);
        }
        // The three vectors are read oldest first: writing_, then handedOver_, then gathered_. A
        // delete after its add therefore removes the message even before either is written.
        for (const std::vector<Record>* records : {&writing_, &handedOver_, &gathered_}) {
            for (const Record& record : *records) {
                if (const auto* added = std::get_if<OutboxAdd>(&record)) {
                    unwritten[added->id] = OutboxMessage{added->id, added->topic, added->payload};
                } else if (const auto* deleted = std::get_if<OutboxDelete>(&record)) {
                    removed.insert(deleted->id);
                }
            }
        }
    }
    for (const qint64 id : removed) {
        unwritten.erase(id);
    }
    std::map<qint64, OutboxMessage> messages;
    // The committed rows for deleted ids are skipped, so the limit grows by that many. With a
    // limit of 10 and 3 pending deletes, 13 rows are read, which still leaves 10 after skipping.
    sqlite3_bind_int64(selectOutbox_, 1, qint64(limit) + qint64(removed.size()));
    int code = SQLITE_OK;
    // This runs without the lock, so the writer may commit meanwhile; the map by id absorbs the
    // duplicates that come from this.
    while ((code = sqlite3_step(selectOutbox_)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(selectOutbox_, 0);
        if (removed.count(id) != 0) {
            continue;
        }
        OutboxMessage message;
        message.id = id;
        message.topic =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(selectOutbox_, 1)));
        message.payload =
            QByteArray(static_cast<const char*>(sqlite3_column_blob(selectOutbox_, 2)),
                       sqlite3_column_bytes(selectOutbox_, 2));
        messages[id] = std::move(message);
    }
    // The error text is read before sqlite3_reset, so it describes the step that failed.
    const QString problem = sqliteText(reader_);
    sqlite3_reset(selectOutbox_);
    if (code != SQLITE_DONE) {
        return Fail(DatabaseProblem(path_, code, problem), code);
    }
    // std::map::merge leaves a key that messages already holds in place, so the committed copy
    // wins over the unwritten one.
    messages.merge(unwritten);
    std::vector<OutboxMessage> oldest;
    // The map is ordered by id, so these are the oldest messages. At most limit are returned, and
    // a limit of 0 or less gives none.
    for (auto& [id, message] : messages) {
        if (int(oldest.size()) >= limit) {
            break;
        }
        oldest.push_back(std::move(message));
    }
    return oldest;
}

} // namespace kor57::station
