/*
 * Opens a station database for reading only and gives back either the span of stored reading times
 * or a range of readings as graph slots. ReadOnlyDatabase and Statement close the connection and
 * finalize statements on every return path. ReadStationSeries works in a fixed order. It counts
 * the rows of the range so an oversized range is refused early, then reads the usable readings in
 * time order. Next it loads the recorded gaps around them and takes the median step between
 * readings. Finally it inserts one null-level slot after each reading that a long step or a
 * recorded gap follows. LocalTimes turns each Unix time into a local DateTime.
 */
#include "station/station_readings.h"

#include "chart/level_series.h"
#include "station/station_database.h"
#include "station/station_time.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace kor57::station {

namespace {

// The database, closed when the reading is done.
class ReadOnlyDatabase {
public:
    // Takes the handle from OpenStationDatabaseForReading and closes it in the destructor. Copying
    // is deleted so the handle is closed exactly once.
    explicit ReadOnlyDatabase(sqlite3* db) : db_(db) {}
    ~ReadOnlyDatabase() { sqlite3_close(db_); }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_;
};

// A prepared statement, finalized when done.
class Statement {
public:
    // The prepare result is kept in code_. On failure sqlite3_prepare_v2 leaves the statement
    // null, and finalizing a null statement does nothing.
    Statement(sqlite3* db, const char* sql) {
        code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool prepared() const { return code_ == SQLITE_OK; }
    int code() const { return code_; }
    sqlite3_stmt* get() const { return statement_; }
    // The next row: true while there is one; afterwards code() is SQLITE_OK or the failure.
    bool next() {
        const int step = sqlite3_step(statement_);
        if (step == SQLITE_ROW) {
            return true;
        }
        // Mapping SQLITE_DONE to SQLITE_OK lets callers tell the end of the rows apart from a
        // failed step after the loop.
        code_ = step == SQLITE_DONE ? SQLITE_OK : step;
        return false;
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    int code_ = SQLITE_OK;
};

// The message comes from sqlite3_errmsg of the connection, so this must be called while db is
// still open.
Unexpected readFailure(const QString& path, sqlite3* db, int code) {
    return Fail(DatabaseProblem(path, code, QString::fromUtf8(sqlite3_errmsg(db))), code);
}

// Floors to whole seconds before formatting in local time; this text is used only in messages. For
// example, 1700000000.7 is shown as the local time of 1700000000.
QString localText(double unixTime) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(std::floor(unixTime) * 1000.0))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The date-time of 1970-01-01 00:00.
constexpr DateTime UnixEpochDays = 25569.0;

// Local date-times of Unix times in order, with the offset from UTC looked up once per quarter
// hour (the clocks change on a quarter hour everywhere).
class LocalTimes {
public:
    DateTime operator()(double unixTime) {
        // Each bucket is 900 s wide: times 1800 and 2699.9 share bucket 2, and 2700 starts bucket
        // 3. The initial bucket_ is the minimum qint64, so the first call always looks up the
        // offset.
        const qint64 bucket = static_cast<qint64>(std::floor(unixTime / 900.0));
        if (bucket != bucket_) {
            bucket_ = bucket;
            offset_ = LocalOffsetSeconds(unixTime);
        }
        // With unixTime 0 and offset 3600, the result is 25569 + 3600/86400, about 25569.0417
        // days.
        return UnixEpochDays + (unixTime + offset_) / SecondsPerDay;
    }

private:
    qint64 bucket_ = std::numeric_limits<qint64>::min();
    int offset_ = 0;
};

// The median of the positive times between neighbouring readings; 0 with fewer than two.
double typicalPeriod(const std::vector<double>& times) {
    std::vector<double> steps;
    steps.reserve(times.size());
    for (size_t i = 1; i < times.size(); ++i) {
        // Only steps that move forward count, so readings sharing a time add no zero step.
        if (times[i] > times[i - 1]) {
            steps.push_back(times[i] - times[i - 1]);
        }
    }
    if (steps.empty()) {
        return 0.0;
    }
    // With an even count this picks the upper of the two middle steps; for example, steps
    // {1,2,3,4} give 3. nth_element only partly orders the steps, which avoids a full sort.
    const auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

} // namespace

bool LooksLikeStationDatabase(const QString& path) {
    // A matching suffix answers without touching the file.
    if (QFileInfo(path).suffix().compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The expected header is built with an explicit length of 16, so its final NUL byte is
    // compared too. A file shorter than 16 bytes reads fewer bytes and compares unequal.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

Result<std::optional<ReadingSpan>> ReadReadingSpan(const QString& path) {
    auto opened = OpenStationDatabaseForReading(path);
    if (!opened) {
        return Fail(opened.error());
    }
    const ReadOnlyDatabase db(*opened);
    Statement span(db.get(), "SELECT min(time), max(time), count(*) FROM reading");
    if (!span.prepared()) {
        return readFailure(path, db.get(), span.code());
    }
    if (!span.next()) {
        // Getting no row without an error code would leave no failure code to report, so
        // SQLITE_ERROR stands in for it.
        return readFailure(path, db.get(), span.code() != SQLITE_OK ? span.code() : SQLITE_ERROR);
    }
    const qint64 count = sqlite3_column_int64(span.get(), 2);
    // With no rows, min(time) is NULL. Either check yields the empty optional, not a failure.
    if (count == 0 || sqlite3_column_type(span.get(), 0) == SQLITE_NULL) {
        return std::optional<ReadingSpan>();
    }
    return std::optional<ReadingSpan>(ReadingSpan{sqlite3_column_double(span.get(), 0),
                                                  sqlite3_column_double(span.get(), 1), count});
}

Result<StationSeries> ReadStationSeries(const QString& path, double start, double end) {
    const QString name = QDir::toNativeSeparators(path);
    // NaN, infinite and reversed bounds are refused before the file is opened. start == end is
    // accepted as a single instant.
    if (!std::isfinite(start) || !std::isfinite(end) || end < start) {
        return Fail(QStringLiteral("The range from %1 to %2 is empty: its end lies before its "
                                   "start.")
                        .arg(localText(start), localText(end)),
                    1);
    }
    auto opened = OpenStationDatabaseForReading(path);
    if (!opened) {
        return Fail(opened.error());
    }
    const ReadOnlyDatabase db(*opened);

    // Counted first, so that a range too long for a graph is refused before it is read.
    Statement count(db.get(), "SELECT count(*) FROM reading WHERE time >= ?1 AND time <= ?2");
    if (!count.prepared()) {
        return readFailure(path, db.get(), count.code());
    }
    sqlite3_bind_double(count.get(), 1, start);
    sqlite3_bind_double(count.get(), 2, end);
    if (!count.next()) {
        return readFailure(path, db.get(), count.code() != SQLITE_OK ? count.code() : SQLITE_ERROR);
    }
    const qint64 rows = sqlite3_column_int64(count.get(), 0);
    // rows also counts the rows skipped below for NULL or out-of-range levels, so it is an upper
    // bound. The reserve calls rely on this.
    if (rows > MaxGraphReadings) {
        return Fail(QStringLiteral("%1 holds %2 readings from %3 to %4, more than one graph takes "
                                   "(%5): choose a shorter range.")
                        .arg(name)
                        .arg(rows)
                        .arg(localText(start), localText(end))
                        .arg(MaxGraphReadings),
                    1);
    }

    std::vector<double> unixTimes;
    std::vector<float> levels;
    unixTimes.reserve(size_t(rows));
    levels.reserve(size_t(rows));
    Statement readings(db.get(), "SELECT time, level FROM reading WHERE time >= ?1 AND time <= ?2 "
                                 "ORDER BY time");
    if (!readings.prepared()) {
        return readFailure(path, db.get(), readings.code());
    }
    sqlite3_bind_double(readings.get(), 1, start);
    sqlite3_bind_double(readings.get(), 2, end);
    while (readings.next()) {
        // A level that is no number (stored as NULL) or lies beyond what a slot holds is left
        // out, as is the null level itself, which would read as an empty slot.
        if (sqlite3_column_type(readings.get(), 1) == SQLITE_NULL ||
            sqlite3_column_type(readings.get(), 0) == SQLITE_NULL) {
            continue;
        }
        const double level = sqlite3_column_double(readings.get(), 1);
        if (!std::isfinite(level) || std::abs(level) >= NullLevel) {
            continue;
        }
        unixTimes.push_back(sqlite3_column_double(readings.get(), 0));
        levels.push_back(float(level));
    }
    // The loop ends on both completion and failure; code() tells which.
    if (readings.code() != SQLITE_OK) {
        return readFailure(path, db.get(), readings.code());
    }
    // This is also reached when rows exist but every one was skipped.
    if (unixTimes.empty()) {
        return Fail(QStringLiteral("%1 holds no readings from %2 to %3.")
                        .arg(name, localText(start), localText(end)),
                    1);
    }

    // The gaps the station recorded that touch the range, by start.
    std::vector<std::pair<double, double>> gaps;
    Statement gapRows(db.get(), "SELECT start, end FROM gap WHERE end > ?1 AND start < ?2 "
                                "ORDER BY start");
    if (!gapRows.prepared()) {
        return readFailure(path, db.get(), gapRows.code());
    }
    // The bounds are the first and last kept readings, not start and end, because only gaps
    // between two readings matter.
    sqlite3_bind_double(gapRows.get(), 1, unixTimes.front());
    sqlite3_bind_double(gapRows.get(), 2, unixTimes.back());
    while (gapRows.next()) {
        gaps.emplace_back(sqlite3_column_double(gapRows.get(), 0),
                          sqlite3_column_double(gapRows.get(), 1));
    }
    if (gapRows.code() != SQLITE_OK) {
        return readFailure(path, db.get(), gapRows.code());
    }

    StationSeries series;
    series.periodSeconds = typicalPeriod(unixTimes);
    const double period = series.periodSeconds;
    // Whether a recorded gap lies between two neighbouring readings: one that ends after the
    // first and starts before the second. Both walk forward together.
    size_t nextGap = 0;
    const auto recordedGapBetween = [&](double before, double after) {
        // The lambda is called with before increasing, so a gap ending at or before one before can
        // touch no later pair. That lets nextGap only advance. Because gaps are ordered by start,
        // the scan stops at the first gap starting at or after after.
        while (nextGap < gaps.size() && gaps[nextGap].second <= before) {
            ++nextGap;
        }
        for (size_t g = nextGap; g < gaps.size() && gaps[g].first < after; ++g) {
            if (gaps[g].second > before) {
                return true;
            }
        }
        return false;
    };
    std::vector<size_t> gapAfter; // indices of the readings an empty slot follows
    for (size_t i = 1; i < unixTimes.size(); ++i) {
        const double step = unixTimes[i] - unixTimes[i - 1];
        // ORDER BY time makes step negative never; a zero step between readings sharing a time is
        // never a gap.
        if (step <= 0.0) {
            continue;
        }
        // With period 0.5 s, any step over 1.5 s (GapPeriods times the period) is a gap, so 2 s
        // qualifies. With period 0 (fewer than two distinct times), only recorded gaps count.
        if ((period > 0.0 && step > GapPeriods * period) ||
            recordedGapBetween(unixTimes[i - 1], unixTimes[i])) {
            // Indices are pushed in rising order, which the merge loop below walks with g.
            gapAfter.push_back(i - 1);
        }
    }

    // One slot per kept reading plus one empty slot per gap.
    const size_t slots = unixTimes.size() + gapAfter.size();
    series.times.reserve(slots);
    series.levels.reserve(slots);
    LocalTimes local;
    size_t g = 0;
    for (size_t i = 0; i < unixTimes.size(); ++i) {
        series.times.push_back(local(unixTimes[i]));
        series.levels.push_back(levels[i]);
        // gapAfter holds at most size - 2, so unixTimes[i + 1] below exists.
        if (g < gapAfter.size() && gapAfter[g] == i) {
            ++g;
            // One period after the reading, and before the next one in any case.
            const double step = unixTimes[i + 1] - unixTimes[i];
            // With period 0.5, a 10 s step puts the empty slot 0.5 s after the reading. A 0.8 s
            // step across a recorded gap puts it at min(0.5, 0.4) = 0.4 s, so the slot stays
            // strictly before the next reading.
            const double offset = period > 0.0 ? std::min(period, step / 2.0) : step / 2.0;
            series.times.push_back(local(unixTimes[i] + offset));
            series.levels.push_back(float(NullLevel));
        }
    }
    series.readings = qint64(unixTimes.size());
    series.gaps = int(gapAfter.size());
    return series;
}

} // namespace kor57::station
