#pragma once

#include "platform/clock.h"
#include "platform/result.h"

#include <QString>
#include <optional>
#include <vector>

namespace kor57::station {

// Reading a station database back as a graph: the span that holds readings and the readings of
// a time range as level slots. Both open the file for reading only (another program, a running
// station among them, may write it meanwhile: WAL lets a reader in beside the writer) and close
// it before they return.

// The most readings one graph takes (58 days at two readings a second).
constexpr qint64 MaxGraphReadings = 10'000'000;

// Whether a file is to be opened as a station database: its name ends in .sqlite (in any case)
// or it begins as an SQLite file does. Whether it really is one, opening it tells.
bool LooksLikeStationDatabase(const QString& path);

// The time span that holds readings: the first and the last reading's time (Unix seconds, UTC)
// and their number.
struct ReadingSpan {
    double first = 0.0;
    double last = 0.0;
    qint64 count = 0;
};

// The span of the station database at path; nothing when it holds no reading. Refuses a file
// that is no station database, or of a newer schema, with a message naming the file.
Result<std::optional<ReadingSpan>> ReadReadingSpan(const QString& path);

// The readings of a range as the slots of a graph: one slot per reading in time order, its
// time the local date-time of the reading. Where readings are missing between two readings
// (a gap row of the database lies between them, or they are more than GapPeriods typical
// periods apart) one empty slot (the null level) follows the reading before, one typical
// period after it, so that the line breaks there and the statistics count the missing time as
// no measured time.
struct StationSeries {
    std::vector<DateTime> times;
    std::vector<float> levels;
    qint64 readings = 0;        // slots with a level
    int gaps = 0;               // empty slots
    double periodSeconds = 0.0; // the typical time between two readings (their median)
};

// More than this many typical periods between two readings is a gap.
constexpr double GapPeriods = 3.0;

// The readings from start to end (Unix seconds, both included) of the station database at
// path. Refuses what ReadReadingSpan refuses, an empty range (end before start), a range that
// holds no reading and one that holds more than MaxGraphReadings, each with a message that
// says so.
Result<StationSeries> ReadStationSeries(const QString& path, double start, double end);

} // namespace kor57::station
