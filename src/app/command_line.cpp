/*
 * Turns the program's arguments into a CommandLine by looking each argument up in a table of
 * option rows. Each argument is split at its first "=", matched against the rows' long and short
 * names, and handed to that row's apply function. Apply functions write into the one CommandLine
 * held by a Reading, which also notes whether --device and --simulate were given. Parsing stops at
 * the first error, which is returned in CommandLineParse. The check that --device and --simulate
 * exclude each other runs only after every argument has been read.
 */
#include "app/command_line.h"

namespace kor57 {

namespace {

// Splits "--name=value" into the name and the value; valueGiven tells "--name=" from "--name".
void splitOption(const QString& argument, QString& name, QString& value, bool& valueGiven) {
    // Only the first "=" splits, so "--simulate=a=b" gives the name "--simulate" and the value
    // "a=b".
    const qsizetype eq = argument.indexOf(QLatin1Char('='));
    // "--name=" counts as a value given, even though the value is empty.
    valueGiven = eq >= 0;
    name = valueGiven ? argument.left(eq) : argument;
    value = valueGiven ? argument.mid(eq + 1) : QString();
}

// The most slots a recording can have, as the set-up dialog's five digits allow.
constexpr int kMostRecordingSlots = 99999;

// "N" or "N,S" of --start-recording: a whole number of slots and an interval in seconds
// (with a full stop). False for anything else.
bool parseRecordingRequest(const QString& value, CommandLine& cl) {
    // "2000" gives one part and "2000,0.5" two. An empty value still gives one empty part, which
    // fails the whole-number test below, and "2000," gives an empty second part, which fails the
    // number test.
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() > 2) {
        return false;
    }
    bool ok = false;
    // Base 10 is explicit, so a "0x" prefix is not accepted.
    const int samples = parts.at(0).trimmed().toInt(&ok, 10);
    if (!ok || samples < 1 || samples > kMostRecordingSlots) {
        return false;
    }
    // The count is stored before the interval is checked, so a bad interval returns false with the
    // count already changed; the caller then ends with an error.
    cl.startRecordingSamples = samples;
    if (parts.size() == 2) {
        const double rate = parts.at(1).trimmed().toDouble(&ok);
        // The negated comparison also rejects NaN. Zero and negative intervals fail, and the
        // largest accepted is 86400 seconds, for example "2000,86400".
        if (!ok || !(rate > 0.0) || rate > 86400.0) {
            return false;
        }
        cl.startRecordingRate = rate;
    }
    return true;
}

// What an option takes after its name.
enum class Takes {
    Nothing,   // a value given with "=" makes it an unknown option
    Ignored,   // a value given with "=" is ignored
    Inline,    // only a value given with "=" (none is an empty value)
    Following, // a value given with "=" or else the next argument
};

// The options read so far, and which of the two meter choices were given.
struct Reading {
    // The options are applied straight into this CommandLine, which is the one returned by
    // parseCommandLine.
    CommandLine& cl;
    // These two flags exist only for the exclusion check at the end of parseCommandLine.
    // DeviceChoice alone cannot show it, since both options write it.
    bool deviceGiven = false;
    bool simulateGiven = false;
};

// One option: its names, what it takes, and how it applies its value (the error, or empty).
struct OptionRow {
    const char* name;
    const char* shortName; // nullptr when it has none
    Takes takes;
    // valueGiven lets an option tell its bare form from "--name=" with an empty value.
    QString (*apply)(Reading& reading, const QString& value, bool valueGiven);
};

// Rows are searched in this order and the first match wins; each name appears only once.
const OptionRow OptionRows[] = {
    {"--help", "-h", Takes::Ignored,
     [](Reading& r, const QString&, bool) {
         // Takes::Ignored means "--help=anything" still shows the help.
         r.cl.showHelp = true;
         return QString();
     }},
    {"--version", "-v", Takes::Ignored,
     [](Reading& r, const QString&, bool) {
         r.cl.showVersion = true;
         return QString();
     }},
    {"--setup-menu", nullptr, Takes::Nothing,
     [](Reading& r, const QString&, bool) {
         r.cl.setupMenu = true;
         return QString();
     }},
    {"--verbose", nullptr, Takes::Nothing,
     [](Reading& r, const QString&, bool) {
         r.cl.verbose = true;
         return QString();
     }},
    {"--start-recording", nullptr, Takes::Inline,
     [](Reading& r, const QString& value, bool valueGiven) {
         // A bare --start-recording keeps the default of 2000 slots and leaves the interval unset.
         // "--start-recording=" has a value given and fails the parse.
         r.cl.startRecording = true;
         if (valueGiven && !parseRecordingRequest(value, r.cl)) {
             return QStringLiteral("--start-recording takes N or N,S: N slots (1 to 99999) every "
                                   "S seconds, for example --start-recording=2000,0.5");
         }
         return QString();
     }},
    {"--simulate", nullptr, Takes::Inline,
     [](Reading& r, const QString& value, bool) {
         r.simulateGiven = true;
         // A repeated --simulate overwrites the options, so the last one wins. Plain --simulate
         // leaves them empty.
         r.cl.device = DeviceChoice::Simulated;
         r.cl.simulatorOptions = value;
         return QString();
     }},
    {"--device", nullptr, Takes::Following,
     [](Reading& r, const QString& value, bool) {
         DeviceRequest request;
         if (!parseDeviceValue(value, request)) {
             return QStringLiteral("unknown device '%1' (the device is 'hid', 'hid:SERIAL' or "
                                   "'replay:FILE'; use --simulate for the simulated meter)")
                 .arg(value);
         }
         // All three fields are overwritten from the request, so a later --device replaces every
         // part of an earlier one.
         r.deviceGiven = true;
         r.cl.device = request.choice;
         r.cl.replayFile = request.replayFile;
         r.cl.hidSerial = request.hidSerial;
         return QString();
     }},
    {"--record-traffic", nullptr, Takes::Following,
     [](Reading& r, const QString& value, bool) {
         // An empty value comes from "--record-traffic=" or from an empty next argument.
         if (value.isEmpty()) {
             return QStringLiteral("--record-traffic needs a file");
         }
         r.cl.recordTrafficFile = value;
         return QString();
     }},
    {"--data-dir", nullptr, Takes::Following,
     [](Reading& r, const QString& value, bool) {
         if (value.isEmpty()) {
             return QStringLiteral("--data-dir needs a folder");
         }
         r.cl.dataDir = value;
         return QString();
     }},
};

// A Takes::Nothing option given with "=value" is reported as unknown, for example "--verbose=1".
// An unmatched name also gives null.
const OptionRow* findOption(const QString& name, bool valueGiven) {
    for (const OptionRow& row : OptionRows) {
        if (name == QLatin1String(row.name) ||
            (row.shortName != nullptr && name == QLatin1String(row.shortName))) {
            return row.takes == Takes::Nothing && valueGiven ? nullptr : &row;
        }
    }
    return nullptr;
}

} // namespace

CommandLineParse parseCommandLine(const QStringList& arguments) {
    CommandLineParse result;
    Reading reading{result.commandLine};

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name;
        QString value;
        bool valueGiven = false;
        splitOption(arguments.at(i), name, value, valueGiven);
        const OptionRow* option = findOption(name, valueGiven);
        if (option == nullptr) {
            // The message quotes the whole argument, including any "=value".
            result.error = QStringLiteral("unknown option '%1'").arg(arguments.at(i));
            return result;
        }
        // An option whose value may follow as the next argument.
        if (option->takes == Takes::Following && !valueGiven) {
            // A Following option as the last argument has no value to take.
            if (i + 1 >= arguments.size()) {
                result.error = name + QStringLiteral(" needs a value");
                return result;
            }
            // The next argument is taken as it stands, even when it looks like an option:
            // "--data-dir --verbose" sets the folder to "--verbose" and never sets verbose.
            value = arguments.at(++i);
        }
        // An empty string from apply means success. Any text ends the parse with that text as the
        // error.
        result.error = option->apply(reading, value, valueGiven);
        if (!result.ok()) {
            return result;
        }
    }
    // The fields set by both options are left as the last one wrote them; only the error marks the
    // conflict.
    if (reading.deviceGiven && reading.simulateGiven) {
        result.error = QStringLiteral("--device and --simulate exclude each other");
    }
    return result;
}

// The simulated meter's options are not included here; main appends them after this text.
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
        "  --verbose              write a diagnostic log to standard error: every exchange\n"
        "                         with the meter, its command, status and time taken\n"
        "                         (QT_LOGGING_RULES=kor57.link.debug=true logs one part)\n"
        "  -h, --help             show this text and quit\n"
        "  -v, --version          show the version and quit\n");
}

} // namespace kor57
