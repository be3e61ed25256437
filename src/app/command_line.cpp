#include "app/command_line.h"

namespace kor57 {

namespace {

// Splits "--name=value" into the name and the value; valueGiven tells "--name=" from "--name".
void splitOption(const QString& argument, QString& name, QString& value, bool& valueGiven) {
    const qsizetype eq = argument.indexOf(QLatin1Char('='));
    valueGiven = eq >= 0;
    name = valueGiven ? argument.left(eq) : argument;
    value = valueGiven ? argument.mid(eq + 1) : QString();
}

// The most slots a recording can have, as the set-up dialog's five digits allow.
constexpr int kMostRecordingSlots = 99999;

// "N" or "N,S" of --start-recording: a whole number of slots and an interval in seconds
// (with a full stop). False for anything else.
bool parseRecordingRequest(const QString& value, CommandLine& cl) {
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() > 2) {
        return false;
    }
    bool ok = false;
    const int samples = parts.at(0).trimmed().toInt(&ok, 10);
    if (!ok || samples < 1 || samples > kMostRecordingSlots) {
        return false;
    }
    cl.startRecordingSamples = samples;
    if (parts.size() == 2) {
        const double rate = parts.at(1).trimmed().toDouble(&ok);
        if (!ok || !(rate > 0.0) || rate > 86400.0) {
            return false;
        }
        cl.startRecordingRate = rate;
    }
    return true;
}

} // namespace

CommandLineParse parseCommandLine(const QStringList& arguments) {
    CommandLineParse result;
    CommandLine& cl = result.commandLine;
    bool deviceGiven = false;
    bool simulateGiven = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name;
        QString value;
        bool valueGiven = false;
        splitOption(arguments.at(i), name, value, valueGiven);

        // An option whose value may follow as the next argument.
        auto takeValue = [&](const QString& option) -> bool {
            if (valueGiven) {
                return true;
            }
            if (i + 1 >= arguments.size()) {
                result.error = option + QStringLiteral(" needs a value");
                return false;
            }
            value = arguments.at(++i);
            return true;
        };

        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            cl.showHelp = true;
        } else if (name == QLatin1String("--version") || name == QLatin1String("-v")) {
            cl.showVersion = true;
        } else if (name == QLatin1String("--setup-menu") && !valueGiven) {
            cl.setupMenu = true;
        } else if (name == QLatin1String("--start-recording")) {
            cl.startRecording = true;
            if (valueGiven && !parseRecordingRequest(value, cl)) {
                result.error = QStringLiteral("--start-recording takes N or N,S: N slots (1 to "
                                              "99999) every S seconds, for example "
                                              "--start-recording=2000,0.5");
                return result;
            }
        } else if (name == QLatin1String("--simulate")) {
            simulateGiven = true;
            cl.device = DeviceChoice::Simulated;
            cl.simulatorOptions = value;
        } else if (name == QLatin1String("--device")) {
            if (!takeValue(name)) {
                return result;
            }
            DeviceRequest request;
            if (!parseDeviceValue(value, request)) {
                result.error = QStringLiteral("unknown device '%1' (the device is 'hid', "
                                              "'hid:SERIAL' or 'replay:FILE'; use --simulate "
                                              "for the simulated meter)")
                                   .arg(value);
                return result;
            }
            deviceGiven = true;
            cl.device = request.choice;
            cl.replayFile = request.replayFile;
            cl.hidSerial = request.hidSerial;
        } else if (name == QLatin1String("--record-traffic")) {
            if (!takeValue(name)) {
                return result;
            }
            if (value.isEmpty()) {
                result.error = QStringLiteral("--record-traffic needs a file");
                return result;
            }
            cl.recordTrafficFile = value;
        } else if (name == QLatin1String("--data-dir")) {
            if (!takeValue(name)) {
                return result;
            }
            if (value.isEmpty()) {
                result.error = QStringLiteral("--data-dir needs a folder");
                return result;
            }
            cl.dataDir = value;
        } else {
            result.error = QStringLiteral("unknown option '%1'").arg(arguments.at(i));
            return result;
        }
    }
    if (deviceGiven && simulateGiven) {
        result.error = QStringLiteral("--device and --simulate exclude each other");
    }
    return result;
}

QString commandLineHelp() {
    return QStringLiteral(
        "Usage: kor57 [options]\n"
        "Shows the live reading of the sound level meter, records it in real time,\n"
        "downloads and graphs the meter's data sets.\n"
        "\n"
        "Options:\n"
        "  --device hid           talk to the meter on USB (the default; with several\n"
        "                         meters attached, choose one with hid:SERIAL)\n"
        "  --device hid:SERIAL    talk to the meter on USB with this serial number\n"
        "                         (kor57-cli devices lists the meters attached)\n"
        "  --simulate[=OPTIONS]   use the simulated meter instead (its OPTIONS follow below)\n"
        "  --device replay:FILE   play back a meter traffic log recorded with --record-traffic\n"
        "  --record-traffic FILE  write every call to the meter (entry, bytes, result, time)\n"
        "                         to FILE, a text log for diagnosis\n"
        "  --data-dir DIR         keep the program's files (temp/, template/) in DIR\n"
        "  --setup-menu           show Data Logger > Setup (the meter's clock, recording\n"
        "                         interval, information, erase and memory bytes)\n"
        "  --start-recording[=N[,S]]\n"
        "                         start a real-time recording of N samples (default 2000)\n"
        "                         every S seconds (default: the interval of the last run) as\n"
        "                         soon as the meter answers\n"
        "  -h, --help             show this text and quit\n"
        "  -v, --version          show the version and quit\n");
}

} // namespace kor57
