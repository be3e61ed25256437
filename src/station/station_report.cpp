/*
 * Builds the noise report of one local day, from 07:00 to 07:00 the next day, from a station
 * database. Hour buckets are laid out first with NextIntervalStart. The readings of the day are
 * then summed as energy into the bucket each falls in, and the events starting in the day are
 * collected in start order. The buckets are then pooled by the period of their starting hour into
 * day, evening and night averages, and into Lden when all three are present. The connection is
 * closed by hand on both paths. FormatDayReport renders the result as tab-separated lines.
 */
#include "station/station_report.h"

#include "platform/text_formats.h"
#include "station/interval_aggregator.h"
#include "station/station_database.h"
#include "station/station_time.h"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>

namespace kor57::station {

namespace {

enum class Period { Day, Evening, Night };

// Hours 7–18 are Day and 19–22 are Evening. Everything else, such as 23 or 6, is Night.
Period periodOf(int wallHour) {
    if (wallHour >= 7 && wallHour < 19) {
        return Period::Day;
    }
    return wallHour >= 19 && wallHour < 23 ? Period::Evening : Period::Night;
}

QString levelOrDash(const std::optional<double>& level) {
    return level ? levelText(*level) : QStringLiteral("-");
}

// Each field is zero-padded to two digits, so 7:05:09 prints as "07:05:09".
QString timeOfDay(double unixTime) {
    const WallTime wall = LocalWallTime(unixTime);
    return QStringLiteral("%1:%2:%3")
        .arg(wall.hour, 2, 10, QChar('0'))
        .arg(wall.minute, 2, 10, QChar('0'))
        .arg(wall.second, 2, 10, QChar('0'));
}

} // namespace

// With all three levels at 50 dB: (12·10^5 + 4·10^5.5 + 8·10^6) / 24 ≈ 436 037, so Lden ≈ 56.4 dB.
double DayEveningNightLevel(double lday, double levening, double lnight) {
    return 10.0 * std::log10((12.0 * LevelEnergy(lday) + 4.0 * LevelEnergy(levening + 5.0) +
                              8.0 * LevelEnergy(lnight + 10.0)) /
                             24.0);
}

Result<DayReport> ReadDayReport(const QString& path, const QDate& day) {
    auto opened = OpenStationDatabaseForReading(path);
    if (!opened) {
        return Fail(opened.error());
    }
    sqlite3* db = *opened;
    DayReport report;
    const double dayStart = UnixFromWall(day, 7 * 3600);
    const double dayEnd = UnixFromWall(day.addDays(1), 7 * 3600);
    // Stepping by local hour yields one bucket per wall-clock hour, which gives 23 or 25 buckets
    // on a night when the clocks change.
    for (double start = dayStart; start < dayEnd; start = NextIntervalStart(start, 3600)) {
        report.hours.push_back(ReportHour{start, LocalWallTime(start).hour, 0, 0.0});
    }

    // The failure reads sqlite3_errmsg from db, so it must be built before db is closed.
    const auto failure = [&](int code) {
        const Failure f{code, DatabaseProblem(path, code, QString::fromUtf8(sqlite3_errmsg(db)))};
        return f;
    };
    sqlite3_stmt* statement = nullptr;
    int code =
        sqlite3_prepare_v2(db, "SELECT time, level FROM reading WHERE time >= ? AND time < ?", -1,
                           &statement, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_bind_double(statement, 1, dayStart);
        sqlite3_bind_double(statement, 2, dayEnd);
        // The range is half-open, so a reading exactly at the next 07:00 belongs to the next day.
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            const double time = sqlite3_column_double(statement, 0);
            const double level = sqlite3_column_double(statement, 1);
            if (!std::isfinite(level)) {
                continue;
            }
            // upper_bound finds the first hour starting after time, and the hour before it holds
            // the reading. Each time is at least dayStart, the first hour's start, so after is
            // never begin.
            auto after =
                std::upper_bound(report.hours.begin(), report.hours.end(), time,
                                 [](double t, const ReportHour& hour) { return t < hour.start; });
            ReportHour& hour = *std::prev(after);
            ++hour.count;
            hour.energy += LevelEnergy(level);
        }
        code = code == SQLITE_DONE ? SQLITE_OK : code;
    }
    sqlite3_finalize(statement);
    // Events are read only if the readings query succeeded, so code carries the first failure to
    // the shared error path.
    if (code == SQLITE_OK) {
        code = sqlite3_prepare_v2(db,
                                  "SELECT start, end, lmax, leq, sel FROM event "
                                  "WHERE start >= ? AND start < ? ORDER BY start",
                                  -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_bind_double(statement, 1, dayStart);
            sqlite3_bind_double(statement, 2, dayEnd);
            while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
                NoiseEvent event;
                event.start = sqlite3_column_double(statement, 0);
                event.end = sqlite3_column_double(statement, 1);
                event.lmax = sqlite3_column_double(statement, 2);
                event.leq = sqlite3_column_double(statement, 3);
                event.sel = sqlite3_column_double(statement, 4);
                report.events.push_back(event);
            }
            code = code == SQLITE_DONE ? SQLITE_OK : code;
        }
        sqlite3_finalize(statement);
    }
    if (code != SQLITE_OK) {
        const Failure f = failure(code);
        sqlite3_close(db);
        return Fail(f);
    }
    sqlite3_close(db);

    double energy[3] = {0.0, 0.0, 0.0};
    qint64 count[3] = {0, 0, 0};
    // A whole hour goes to the period of its starting wall hour.
    for (const ReportHour& hour : report.hours) {
        const int p = static_cast<int>(periodOf(hour.wallHour));
        energy[p] += hour.energy;
        count[p] += hour.count;
    }
    const auto average = [&](Period p) -> std::optional<double> {
        const int i = static_cast<int>(p);
        // A period without readings stays empty and prints as "-".
        return count[i] > 0 ? std::optional(EnergyAverage(energy[i], count[i])) : std::nullopt;
    };
    report.lday = average(Period::Day);
    report.levening = average(Period::Evening);
    report.lnight = average(Period::Night);
    // Lden needs all three period levels; a missing one leaves it empty.
    if (report.lday && report.levening && report.lnight) {
        report.lden = DayEveningNightLevel(*report.lday, *report.levening, *report.lnight);
    }
    return report;
}

QString FormatDayReport(const DayReport& report) {
    QString text;
    for (const ReportHour& hour : report.hours) {
        // An hour without readings prints "-" as its level and 0 as its count.
        const std::optional<double> leq =
            hour.count > 0 ? std::optional(EnergyAverage(hour.energy, hour.count)) : std::nullopt;
        text += QStringLiteral("hour\t%1:00\t%2\t%3\n")
                    .arg(hour.wallHour, 2, 10, QChar('0'))
                    .arg(levelOrDash(leq))
                    .arg(hour.count);
    }
    text += QStringLiteral("Lday\t") + levelOrDash(report.lday) + '\n';
    text += QStringLiteral("Levening\t") + levelOrDash(report.levening) + '\n';
    text += QStringLiteral("Lnight\t") + levelOrDash(report.lnight) + '\n';
    text += QStringLiteral("Lden\t") + levelOrDash(report.lden) + '\n';
    for (const NoiseEvent& event : report.events) {
        text += QStringList{QStringLiteral("event"), timeOfDay(event.start), timeOfDay(event.end),
                            levelText(event.lmax),   levelText(event.leq),   levelText(event.sel)}
                    .join('\t') +
                '\n';
    }
    return text;
}

} // namespace kor57::station
