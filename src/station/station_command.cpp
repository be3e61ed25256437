/*
 * Implements the "station" and "report" commands. Arguments are parsed into options, then the
 * database and any metrics or MQTT exporters are opened. These are wired, with a console sink,
 * into a Station that runs until stopped, and the database is committed at the end. Exit status is
 * 2 for bad arguments, a bad MQTT address or a device that fails to open, 1 for a database,
 * exporter or report failure, and 0 otherwise. The report command reads one day from the database
 * and prints it.
 */
#include "station/station_command.h"

#include "platform/program_paths.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "platform/text_formats.h"
#include "session/device_arguments.h"
#include "simulator/simulator_options.h"
#include "station/station_database.h"
#include "station/station_exporters.h"
#include "station/station_report.h"
#include "station/station_time.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <atomic>
#include <cmath>

namespace kor57::station {

namespace {

// Writes the text as UTF-8 without adding a newline.
void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

// The value of "--name VALUE" or "--name=VALUE" at arguments[i]; moves i past a separate value.
// Nothing when arguments[i] is not that option; error set when the value is missing.
std::optional<QString> takeValue(const QStringList& arguments, int& i, const QString& name,
                                 QString& error) {
    const QString& a = arguments[i];
    // The "=" form must match the name plus "=" exactly, so "--dbx" is not taken for "--db".
    // "--db=" yields an empty value, which callers check for.
    if (a.startsWith(name + '=')) {
        return a.mid(name.size() + 1);
    }
    if (a != name) {
        return std::nullopt;
    }
    // A missing value returns an empty string rather than nothing, so the caller's branch for this
    // option is still taken and sees the error.
    if (i + 1 >= arguments.size()) {
        error = name + QStringLiteral(" needs a value");
        return QString();
    }
    return arguments[++i];
}

std::optional<double> number(const QString& text) {
    bool ok = false;
    // The C locale always reads "." as the decimal point, whatever the system locale. Non-finite
    // values are refused.
    const double value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<int> wholeNumber(const QString& text, int low, int high) {
    bool ok = false;
    // Both bounds are inclusive.
    const int value = text.toInt(&ok);
    return ok && value >= low && value <= high ? std::optional(value) : std::nullopt;
}

bool isHostPort(const QString& text) {
    // The last colon is used, so the host part may itself contain colons. colon > 0 requires a
    // non-empty host. "localhost:9100" passes, while ":9100" and "host:0" fail.
    const qsizetype colon = text.lastIndexOf(':');
    return colon > 0 && wholeNumber(text.mid(colon + 1), 1, 65535).has_value();
}

QString localDateTimeText(double unixTime) {
    const WallTime wall = LocalWallTime(unixTime);
    // Gives the local time as "YYYY-MM-DD HH:MM:SS", with each time field padded to two digits.
    return QStringLiteral("%1 %2:%3:%4")
        .arg(wall.date.toString(Qt::ISODate))
        .arg(wall.hour, 2, 10, QChar('0'))
        .arg(wall.minute, 2, 10, QChar('0'))
        .arg(wall.second, 2, 10, QChar('0'));
}

// The station's own lines: one per completed interval, and on a terminal one that follows
// the readings.
class ConsoleSink final : public StationSink {
public:
    // Whether out is a terminal is decided once, here. When it is not, no live line is ever drawn.
    ConsoleSink(std::FILE* out, std::FILE* err) : out_(out), err_(err), live_(IsTerminal(out)) {}
    // Clears any live line left standing so that later output starts on a clean line.
    ~ConsoleSink() override { endLiveLine(); }

    void reading(const StationReading& reading) override {
        // Readings are counted even when no live line is shown.
        ++readings_;
        if (!live_) {
            return;
        }
        // "\r\x1b[K" returns to the start of the line and erases it, so each reading overwrites
        // the one before. No newline is written.
        print(out_,
              QStringLiteral("\r\x1b[K%1  %2 dB%3  %4 readings")
                  .arg(localDateTimeText(reading.time), levelText(reading.level), reading.weighting)
                  .arg(readings_));
        std::fflush(out_);
        liveShown_ = true;
    }
    void interval(const IntervalSummary& summary) override {
        // The live line is erased first so that the summary starts at the first column. Its fields
        // are start, Leq, Lmax and reading count, separated by tabs.
        endLiveLine();
        print(out_, QStringList{localDateTimeText(summary.start), levelText(summary.leq),
                                levelText(summary.lmax), QString::number(summary.count)}
                            .join('\t') +
                        '\n');
        std::fflush(out_);
    }
    void event(const NoiseEvent&) override {}
    void connection(bool connected) override {
        // The live line goes on out but the message goes on err, so the live line is cleared first
        // to keep the two from running into each other on the terminal.
        endLiveLine();
        print(err_,
              (connected ? QStringLiteral("On Connection") : QStringLiteral("No Connection")) +
                  '\n');
    }
    void failedPoll() override {}

private:
    void endLiveLine() {
        if (liveShown_) {
            print(out_, QStringLiteral("\r\x1b[K"));
            liveShown_ = false;
        }
    }

    std::FILE* out_;
    std::FILE* err_;
    bool live_;
    bool liveShown_ = false;
    qint64 readings_ = 0;
};

// A simulated meter uses the simulator's serial when its options parse. In every other case the
// HID serial is used, or "meter" when that is empty.
QString meterSerialOf(const DeviceRequest& device) {
    if (device.choice == DeviceChoice::Simulated) {
        if (const auto options = parseSimulatorOptions(device.simulatorOptions)) {
            return QString::fromLatin1(options->serialNumber);
        }
    }
    return device.hidSerial.isEmpty() ? QStringLiteral("meter") : device.hidSerial;
}

} // namespace

// Each argument is offered to the device options first, then to each named option in turn. The
// first problem ends parsing with that message. A repeated option keeps its last value.
std::optional<StationCommandOptions> parseStationOptions(const QStringList& arguments,
                                                         QString* error) {
    StationCommandOptions options;
    bool deviceChosen = false;
    bool minEventGiven = false;
    QString problem;
    const auto fail = [&](const QString& text) {
        if (error) {
            *error = text;
        }
        return std::optional<StationCommandOptions>{};
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // TakeDeviceArgument returns true when it consumed the argument, and it sets problem when
        // that argument was malformed.
        if (TakeDeviceArgument(arguments, i, options.device, deviceChosen, problem)) {
            if (!problem.isEmpty()) {
                return fail(problem);
            }
            // Replay devices and traffic recording are refused, because the station needs a live
            // source.
            if (options.device.choice == DeviceChoice::Replay ||
                !options.device.recordTrafficFile.isEmpty()) {
                return fail(QStringLiteral("the station reads a live meter: --device hid, "
                                           "--device hid:SERIAL or --simulate[=OPTIONS]"));
            }
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--db"), problem)) {
            if (!problem.isEmpty() || value->isEmpty()) {
                return fail(QStringLiteral("--db needs a file name"));
            }
            options.databasePath = *value;
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--period"), problem)) {
            const auto ms = wholeNumber(*value, MinPeriodMs, MaxPeriodMs);
            if (!problem.isEmpty() || !ms) {
                return fail(QStringLiteral("--period takes milliseconds, %1 to %2")
                                .arg(MinPeriodMs)
                                .arg(MaxPeriodMs));
            }
            options.station.periodMs = *ms;
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--interval"), problem)) {
            const auto seconds = wholeNumber(*value, MinIntervalSeconds, MaxIntervalSeconds);
            if (!problem.isEmpty() || !seconds) {
                return fail(QStringLiteral("--interval takes whole seconds, %1 to %2")
                                .arg(MinIntervalSeconds)
                                .arg(MaxIntervalSeconds));
            }
            options.station.intervalSeconds = *seconds;
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--threshold"), problem)) {
            const auto db = number(*value);
            // The threshold must lie in 0 to 200 dB, both ends included.
            if (!problem.isEmpty() || !db || *db < 0.0 || *db > 200.0) {
                return fail(QStringLiteral("--threshold takes a level in dB, 0 to 200"));
            }
            options.station.thresholdDb = *db;
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--min-event"), problem)) {
            const auto seconds = number(*value);
            if (!problem.isEmpty() || !seconds || *seconds <= 0.0 || *seconds > 86400.0) {
                return fail(QStringLiteral("--min-event takes seconds, more than 0 and at most "
                                           "86400"));
            }
            options.station.minEventSeconds = *seconds;
            minEventGiven = true;
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--duration"), problem)) {
            const auto seconds = number(*value);
            // The duration has no upper bound; it needs only to be positive and finite.
            if (!problem.isEmpty() || !seconds || *seconds <= 0.0) {
                return fail(QStringLiteral("--duration takes seconds, more than 0"));
            }
            options.station.durationSeconds = *seconds;
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--metrics"), problem)) {
            if (!problem.isEmpty() || !isHostPort(*value)) {
                return fail(QStringLiteral("--metrics takes HOST:PORT"));
            }
            options.metricsAddress = *value;
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--mqtt"), problem)) {
            // Only a non-empty value is checked here. RunStationCommand parses the address fully
            // before anything is opened.
            if (!problem.isEmpty() || value->isEmpty()) {
                return fail(QStringLiteral("--mqtt takes HOST:PORT[/PREFIX]"));
            }
            options.mqttAddress = *value;
        } else {
            return fail(QStringLiteral("unknown option \"%1\"").arg(a));
        }
    }
    // This is checked after the loop, so "--min-event" may come before or after "--threshold".
    if (minEventGiven && !options.station.thresholdDb) {
        return fail(QStringLiteral("--min-event needs --threshold"));
    }
    return options;
}

QString DefaultStationDatabasePath() {
    // The folder comes from program paths resolved from the application's directory.
    const ProgramPaths paths =
        resolveProgramPaths(QString(), QCoreApplication::applicationDirPath());
    return paths.programFolder + QStringLiteral("/station.sqlite");
}

int runStationOn(const StationCommandOptions& options, MeterDevice& device, Clock& clock,
                 const std::function<bool()>& stop, std::FILE* out, std::FILE* err) {
    const QString path =
        options.databasePath.isEmpty() ? DefaultStationDatabasePath() : options.databasePath;
    auto opened = StationDatabase::open(path, clock);
    if (!opened) {
        print(err, QStringLiteral("kor57-cli station: %1\n").arg(opened.error().message));
        return 1;
    }
    std::unique_ptr<StationDatabase> database = std::move(*opened);
    // The database learns the poll period before any reading arrives.
    database->setPeriodMs(options.station.periodMs);

    std::vector<std::unique_ptr<StationSink>> exporters;
    // Each exporter starts before the station runs. Any start failure returns 1 before a single
    // reading is taken.
    if (!options.metricsAddress.isEmpty()) {
        auto metrics = StartMetricsExporter(options.metricsAddress);
        if (!metrics) {
            print(err, QStringLiteral("kor57-cli station: --metrics %1: %2\n")
                           .arg(options.metricsAddress, metrics.error().message));
            return 1;
        }
        exporters.push_back(std::move(*metrics));
    }
    if (!options.mqttAddress.isEmpty()) {
        auto address = ParseMqttAddress(options.mqttAddress);
        if (!address) {
            print(err, QStringLiteral("kor57-cli station: --mqtt %1: %2\n")
                           .arg(options.mqttAddress, address.error().message));
            return 1;
        }
        // The serial is set before the publisher starts, so that a default topic prefix can be
        // built from it.
        address->meterSerial = meterSerialOf(options.device);
        // The publisher is given the database. database is declared before exporters, so it is
        // destroyed after them.
        auto publisher = StartMqttPublisher(*address, *database);
        if (!publisher) {
            print(err, QStringLiteral("kor57-cli station: --mqtt %1: %2\n")
                           .arg(options.mqttAddress, publisher.error().message));
            return 1;
        }
        exporters.push_back(std::move(*publisher));
    }

    ConsoleSink console(out, err);
    // Sinks are called in this order: the database, then the console, then the exporters in the
    // order they started.
    std::vector<StationSink*> sinks{database.get(), &console};
    for (const auto& exporter : exporters) {
        sinks.push_back(exporter.get());
    }
    Station station(device, clock, options.station, sinks,
                    [&database](const StationGap& gap) { database->gap(gap); });
    const std::optional<double> lastRecorded = database->lastRecordedTime();
    // The run also stops as soon as the database reports a failure, and commit then reports it.
    station.run(lastRecorded, [&] { return !stop() && !database->failure(); });
    exporters.clear(); // the publisher says "offline" and lets go of the outbox
    // The commit happens only after the run has closed the last interval, event and gap. Its
    // failure gives exit status 1.
    const Result<void> committed = database->commit();
    if (!committed) {
        print(err, QStringLiteral("kor57-cli station: %1 The readings committed before are kept.\n")
                       .arg(committed.error().message));
        return 1;
    }
    return 0;
}

int RunStationCommand(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    const auto options = parseStationOptions(arguments, &error);
    if (!options) {
        print(err, QStringLiteral("kor57-cli station: %1\n").arg(error));
        return 2;
    }
    // The address is parsed here as well as in runStationOn, so a bad address exits with 2 before
    // the device is opened.
    if (!options->mqttAddress.isEmpty()) {
        if (const auto address = ParseMqttAddress(options->mqttAddress); !address) {
            print(err, QStringLiteral("kor57-cli station: --mqtt %1: %2\n")
                           .arg(options->mqttAddress, address.error().message));
            return 2;
        }
    }
    SystemClock clock;
    auto device = openMeterDevice(options->device, clock, &error);
    if (!device) {
        print(err, QStringLiteral("kor57-cli station: %1\n").arg(error));
        return 2;
    }
    // The stop signals stay watched for as long as this object lives, which covers the whole run.
    const StopSignals stopSignals;
    return runStationOn(
        *options, *device, clock, [&stopSignals] { return stopSignals.requested(); }, out, err);
}

int RunReportCommand(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString path;
    QDate day;
    QString problem;
    const auto fail = [&](const QString& text) {
        print(err, QStringLiteral("kor57-cli report: %1\n").arg(text));
        return 2;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        if (auto value = takeValue(arguments, i, QStringLiteral("--db"), problem)) {
            if (!problem.isEmpty() || value->isEmpty()) {
                return fail(QStringLiteral("--db needs a file name"));
            }
            path = *value;
        } else if (auto value = takeValue(arguments, i, QStringLiteral("--day"), problem)) {
            // Besides being a valid ISO date, the value must be exactly 10 characters long, so
            // only the YYYY-MM-DD form is taken.
            day = QDate::fromString(*value, Qt::ISODate);
            if (!problem.isEmpty() || !day.isValid() || value->size() != 10) {
                return fail(QStringLiteral("--day takes a date YYYY-MM-DD"));
            }
        } else {
            return fail(QStringLiteral("unknown option \"%1\"").arg(arguments[i]));
        }
    }
    // "--day" is required; "--db" falls back to the default database path.
    if (!day.isValid()) {
        return fail(QStringLiteral("--day YYYY-MM-DD is needed"));
    }
    if (path.isEmpty()) {
        path = DefaultStationDatabasePath();
    }
    const auto report = ReadDayReport(path, day);
    if (!report) {
        print(err, QStringLiteral("kor57-cli report: %1\n").arg(report.error().message));
        // A database that cannot be read or reported on gives status 1, unlike the argument
        // errors, which give 2.
        return 1;
    }
    print(out, FormatDayReport(*report));
    return 0;
}

} // namespace kor57::station
