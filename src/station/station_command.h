#pragma once

#include "session/device_factory.h"
#include "station/station.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace kor57::station {

// Options of "kor57-cli station".
struct StationCommandOptions {
    QString databasePath; // empty: station.sqlite in the program's folder
    DeviceRequest device;
    StationOptions station;
    QString metricsAddress; // "HOST:PORT", empty for none
    QString mqttAddress;    // "HOST:PORT[/PREFIX]", empty for none
};

// Parses the station command's arguments; on failure returns nothing and sets error.
std::optional<StationCommandOptions> parseStationOptions(const QStringList& arguments,
                                                         QString* error);

// The station's database when --db is not given: station.sqlite in the program's folder.
QString DefaultStationDatabasePath();

// Runs the station on an open device and clock until stop() answers true or the duration has
// passed. Prints one line per completed interval on out (local start date and time, Leq, Lmax,
// readings, tab-separated) and, when out is a terminal, a line that follows the readings.
// Returns the exit status: 0, or 1 when the database or an exporter failed (message on err).
int runStationOn(const StationCommandOptions& options, MeterDevice& device, Clock& clock,
                 const std::function<bool()>& stop, std::FILE* out, std::FILE* err);

// The whole command: parse, open the device, run until SIGINT, SIGTERM or the duration.
int RunStationCommand(const QStringList& arguments, std::FILE* out, std::FILE* err);

// "kor57-cli report [--db FILE] --day YYYY-MM-DD".
int RunReportCommand(const QStringList& arguments, std::FILE* out, std::FILE* err);

} // namespace kor57::station
