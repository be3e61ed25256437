#pragma once

// What the station's tests share: a clock that runs in Unix time and shows it as local time
// (the clocks change as they do in the zone), a time zone set for one test, a sink that keeps
// what it is given, and reading a database the way another program would.

#include "platform/clock.h"
#include "platform/date_time.h"
#include "station/station_records.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace kor57::test {

// Sets TZ for the life of the object.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        old_ = old != nullptr ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneScope() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

// A manual clock kept in Unix milliseconds; now() is the local wall clock of that instant, so
// that it goes back an hour when the clocks go back, as the computer's clock does.
class ZonedManualClock final : public Clock {
public:
    explicit ZonedManualClock(double unixSeconds)
        : unixMs_(static_cast<qint64>(unixSeconds * 1000.0)) {}
    DateTime now() const override {
        const std::time_t seconds = static_cast<std::time_t>(unixMs_ / 1000);
        std::tm wall{};
        localtime_r(&seconds, &wall);
        const QDateTime local(QDate(wall.tm_year + 1900, wall.tm_mon + 1, wall.tm_mday),
                              QTime(wall.tm_hour, wall.tm_min, wall.tm_sec, int(unixMs_ % 1000)),
                              Qt::UTC);
        return toDateTime(local);
    }
    qint64 tickMs() const override { return tick_; }
    void sleepMs(int ms) override {
        tick_ += ms;
        unixMs_ += ms;
    }
    double unixNow() const { return static_cast<double>(unixMs_) / 1000.0; }

private:
    qint64 unixMs_;
    qint64 tick_ = 0;
};

// Keeps what the station gives its sinks.
struct RecordingSink : station::StationSink {
    std::vector<station::StationReading> readings;
    std::vector<station::IntervalSummary> intervals;
    std::vector<station::NoiseEvent> events;
    std::vector<bool> connections;
    int failedPolls = 0;
    void reading(const station::StationReading& r) override { readings.push_back(r); }
    void interval(const station::IntervalSummary& s) override { intervals.push_back(s); }
    void event(const station::NoiseEvent& e) override { events.push_back(e); }
    void connection(bool connected) override { connections.push_back(connected); }
    void failedPoll() override { ++failedPolls; }
};

// A folder in memory where there is one, so that the many commits of a simulated day cost no
// disk syncs.
inline QString fastTempBase() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kor57-XXXXXX")
                                                     : QDir::tempPath() + "/kor57-XXXXXX";
}

// Rows of a query on the database at path, opened read-only as another program would; each row
// its columns as text.
inline std::vector<QStringList> queryRows(const QString& path, const char* sql) {
    std::vector<QStringList> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row << (text != nullptr ? QString::fromUtf8(text) : QString());
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

inline double queryNumber(const QString& path, const char* sql) {
    const auto rows = queryRows(path, sql);
    return rows.empty() || rows.front().isEmpty() ? -1.0 : rows.front().front().toDouble();
}

} // namespace kor57::test
