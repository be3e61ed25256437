/*
 * Builds kor57-cli's help text from one table of commands, each holding its name, which device
 * options it takes and its usage lines. UsageText() concatenates every table entry, adding the
 * shared outcome paragraph once after erase, and ends with the recorded-device options.
 * CommandHelp() looks one name up and wraps its entry with the outcome and device paragraphs its
 * Devices value and set-up status call for. AnswerHelp() decides from the raw argument list
 * whether help is wanted and, if so, prints it and gives the exit status; UnknownCommand() is the
 * shared error line with exit 2.
 */
#include "cli/command_help.h"

namespace kor57::cli {

namespace {

// Which device options a command takes.
enum class Devices {
    // Gets no device paragraph in CommandHelp().
    None,    // works on files only
    // Gets kMeterDevice in CommandHelp(); also used by isSetupCommand() to pick out the set-up
    // commands.
    Meter,   // --simulate[=OPTIONS] | --device hid
    // Gets kRecordedDevice, which adds replay and traffic recording to the meter options.
    Recorded // also --device replay:FILE and --record-traffic FILE
};

// One entry of the help table; all three fields point at string literals, so the table needs no
// construction at run time.
struct Command {
    // Matched exactly and case-sensitively by find(); it is also what the user types as COMMAND.
    const char* name;
    // Chooses which device paragraph CommandHelp() appends and, for Meter, whether the set-up
    // outcome paragraph applies.
    Devices devices;
    // Starts with the two-space usage indent and ends with a newline, so entries can be joined
    // back to back without separators.
    const char* help; // its usage lines and what it does, indented as in the usage
};

// The order here is the order of the full usage text; "erase" must stay the last of the four
// set-up commands, because UsageText() appends the group paragraph right after it.
const Command kCommands[] = {
    {"monitor", Devices::Recorded,
     "  monitor [DEVICE] [--count N]\n"
     "      Watches the meter as the program's main timer does (a probe or a poll every\n"
     "      500 ms) and prints one line per live reading, tab-separated: meter time,\n"
     "      level (dB, one decimal), dBA or dBC, FAST or SLOW, range, MAX/MIN display\n"
     "      (-, MAX, MIN or MAX/MIN), REC or -. Connection changes go to standard error.\n"
     "      --count N   stop after N readings (exit 0)\n"
     "      Exits 1 when no meter answers for 10 s.\n"},
    {"download", Devices::Recorded,
     "  download OUT.REC [DEVICE]\n"
     "      Downloads the meter's logger memory and writes it as a data set collection\n"
     "      file (OUT is replaced only when the new file is complete). Prints\n"
     "      \"result<TAB>R\". Exits 0 for the results 0, 33 and 34 (damaged records are\n"
     "      kept), 3 when the meter holds no data, 1 for any other result, with the\n"
     "      program's message and what it means on standard error. A progress bar is\n"
     "      drawn on standard error when it is a terminal.\n"},
    {"sets", Devices::None,
     "  sets FILE.REC\n"
     "      Reads a collection file as the program opens it. Prints \"result<TAB>R\", then\n"
     "      the data set list: Set, DATE, TIME, Rate, Nums, A/C, Fa/Sl, LEVEL, one\n"
     "      tab-separated row per set. Exits 0 when the file's sets were read, 3 when its\n"
     "      memory holds no data set, 1 when it cannot be read, is empty or is not a\n"
     "      collection file.\n"},
    {"export", Devices::None,
     "  export FILE.REC --set K OUT.txt|OUT.csv\n"
     "      Writes set K (from 1) as the program saves the data logger's graph of that\n"
     "      set: date, time and level per sample, tab- or comma-separated by extension.\n"
     "      Exits 1, writing nothing, when set K holds no samples.\n"},
    {"stats", Devices::None,
     "  stats FILE.REC --set K [--noise]\n"
     "      Prints the eleven-line statistics export of set K as the data logger window\n"
     "      shows it, the cursors at a third and two thirds of the set.\n"
     "      --noise   then the noise statistics of the whole set and between the cursors:\n"
     "                Leq, Lmax, Lmin, L10, L50, L90, SEL, duration, time above 85 dB\n"
     "      Dates, times and levels follow the locale (LC_ALL, LANG).\n"},
    {"leq", Devices::None,
     "  leq FILE.REC --set K | leq FILE.ghf|FILE.txt|FILE.csv\n"
     "      Prints the LEQ curve of a graph as \"CAL Leq\" computes it: one line per point\n"
     "      with a level, date, time, level and the running LEQ up to that point,\n"
     "      tab-separated. FILE is a collection file (set K as the data logger graphs it),\n"
     "      a graph file, or a tab- or comma-separated text file of one data set (graphed\n"
     "      as \"Output Tabular to graph\" graphs it). Exits 1 when the file cannot be read\n"
     "      or holds no level.\n"},
    {"leq-measure", Devices::Meter,
     "  leq-measure --duration SECONDS [--log FILE]\n"
     "              [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
     "      Runs a timed LEQ measurement on the meter (a reading every 40 ms) and prints\n"
     "      each completed second as it completes: No, date, time, SPL and Leq,\n"
     "      tab-separated; then \"LEQ<TAB>\" and the final LEQ. --log FILE writes every\n"
     "      reading (time, level). Exits 1 after the 51st failed read, with the message.\n"
     "      Dates, times and levels follow the locale (LC_ALL, LANG).\n"},
    {"info", Devices::Meter,
     "  info [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
     "      Reads the meter's logger information and prints it as the Data Logger Setup\n"
     "      window shows it, one \"label<TAB>value\" line per field: meter time, recording\n"
     "      interval, free memory (samples), data sets, firmware version, serial number\n"
     "      and the two calibration values.\n"},
    {"set-clock", Devices::Meter,
     "  set-clock [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
     "      Sets the meter's clock to the computer's local time.\n"},
    {"set-interval", Devices::Meter,
     "  set-interval MM:SS [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
     "      Sets the meter's recording interval, 00:01 to 01:00; any other value is\n"
     "      \"Invalid Input\" (exit 2) and nothing is sent. The meter takes the interval\n"
     "      after it is switched off and on.\n"},
    {"erase", Devices::Meter,
     "  erase [--yes] [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
     "      Erases the meter's logger memory. Refused while the meter records, and when\n"
     "      the meter does not answer whether it records; asks on the terminal first\n"
     "      unless --yes is given (without a terminal --yes is needed).\n"},
    {"convert", Devices::None,
     "  convert IN OUT [--skip-bad-rows] [--date-order DMY|MDY]\n"
     "      Converts one data set between a graph file (.ghf) and tab- or comma-separated\n"
     "      text (.txt, .csv), by the extensions: text becomes the graph \"Output Tabular to\n"
     "      graph\" makes of it, a graph the text its Save writes. OUT is replaced only when\n"
     "      complete. Exits 1 when IN cannot be read or OUT not written.\n"
     "      --skip-bad-rows   convert the rows of a text file that can be read and leave\n"
     "                        out those that cannot (without it they fail the command)\n"
     "      --date-order      DMY or MDY: whether the day or the month comes first in the\n"
     "                        dates, where the first date is not in the locale's form and\n"
     "                        reads both ways (without it that exits 2); dates of another\n"
     "                        form are otherwise read as the first date says (a note says)\n"
     "  convert IN.ghf OUT.png|OUT.svg|OUT.pdf [--size WxH]\n"
     "      Draws the graph file's chart as a graph window shows it, as a PNG picture\n"
     "      (default 1024x600 pixels), an SVG drawing or a one-page PDF. Needs no\n"
     "      display. Pictures are made from graph files only: convert a text file to a\n"
     "      graph file first. Exits 1 when the graph file cannot be read.\n"},
    {"devices", Devices::None,
     "  devices\n"
     "      Lists the meters attached on USB, one line per meter, tab-separated: its\n"
     "      serial number (for --device hid:SERIAL), the system's device path, and\n"
     "      \"ready\" or \"no permission\" (the udev rule to install then follows on\n"
     "      standard error). Exits 0, also when none is attached.\n"},
    {"station", Devices::Meter,
     "  station [--db FILE] [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
     "          [--period MS] [--interval SECONDS] [--threshold DB [--min-event SECONDS]]\n"
     "          [--metrics HOST:PORT] [--mqtt HOST:PORT[/PREFIX]] [--duration SECONDS]\n"
     "      Runs an unattended noise monitoring station: reads the live level every\n"
     "      --period ms (default 500, 40 to 60000) as the program watches the meter and\n"
     "      keeps every reading in an SQLite database, committed within a second\n"
     "      (default station.sqlite in the program's folder; created when missing,\n"
     "      appended to otherwise), with a summary per --interval seconds (default 60,\n"
     "      1 to 86400, aligned in local time: Leq, Lmax, Lmin, L10, L50, L90), the gaps\n"
     "      (meter lost, station stopped) and, with --threshold, the events: the level at\n"
     "      or above DB for --min-event seconds or longer (default 1). Prints one line per\n"
     "      completed interval: start, Leq, Lmax, readings, tab-separated. --metrics\n"
     "      serves Prometheus metrics, --mqtt publishes to an MQTT broker. Stops after\n"
     "      --duration seconds or on SIGINT or SIGTERM (exit 0), closing the last\n"
     "      interval. Exits 1 when the database cannot be used (not a station database,\n"
     "      a newer one, read-only, a full disk), leaving it as it is.\n"},
    {"report", Devices::None,
     "  report [--db FILE] --day YYYY-MM-DD\n"
     "      Prints the noise of a day from a station database, 07:00 that date to 07:00\n"
     "      the next (local time): \"hour<TAB>HH:00<TAB>Leq<TAB>readings\" per hour, then\n"
     "      Lday (07-19), Levening (19-23), Lnight (23-07) and Lden, each\n"
     "      \"label<TAB>level\", \"-\" for a period without readings; then one line per\n"
     "      event: \"event<TAB>start<TAB>end<TAB>Lmax<TAB>Leq<TAB>SEL\". Levels follow the\n"
     "      locale (LC_ALL, LANG). Exits 1 when the database cannot be read.\n"},
};

// What the four set-up commands share.
const char* const kSetupOutcome =
    "      Prints the program's message; exits 0 on success, 1 when the meter operation\n"
    "      failed, with the message, its status code and what it means on standard error.\n";

// The plural form of kSetupOutcome, printed once in the full usage where the four set-up commands
// stand together.
const char* const kSetupGroupOutcome =
    "      These four (info, set-clock, set-interval, erase) print the program's message;\n"
    "      they exit 0 on success and 1 when the meter operation failed, with the\n"
    "      message, its status code and what it means on standard error.\n";

// Appended to the help of Devices::Meter commands only; the full usage text does not include it.
const char* const kMeterDevice =
    "The meter:\n"
    "  --device hid            the meter on USB (the default; with several meters\n"
    "                          attached, choose one with hid:SERIAL)\n"
    "  --device hid:SERIAL     the meter on USB with this serial number\n"
    "  --simulate[=OPTIONS]    the simulated meter (kor57 --help lists its options)\n";

// The only device paragraph at the end of UsageText(), and the one CommandHelp() appends for
// Devices::Recorded.
const char* const kRecordedDevice =
    "DEVICE (monitor and download):\n"
    "  --device hid            the meter on USB (the default; with several meters\n"
    "                          attached, choose one with hid:SERIAL)\n"
    "  --device hid:SERIAL     the meter on USB with this serial number\n"
    "  --simulate[=OPTIONS]    the simulated meter (kor57 --help lists its options)\n"
    "  --device replay:FILE    play back a meter traffic log\n"
    "  --record-traffic FILE   write every call to the meter (entry, bytes, result,\n"
    "                          time) to FILE as a text log, for diagnosis\n";

// Linear search over the table; returns the first entry with this exact name, or null for anything
// else, including "help" itself and differently cased names.
const Command* find(const QString& name) {
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

// True for info, set-clock, set-interval and erase: the Meter commands minus the two named here. A
// new Meter command joins this group unless it is excluded here too.
bool isSetupCommand(const Command& command) {
    return command.devices == Devices::Meter && QLatin1String(command.name) != u"leq-measure" &&
           QLatin1String(command.name) != u"station";
}

// Converts to UTF-8 and writes without adding a newline, so every text passed in carries its own
// line ends.
void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

// The words that, as the first argument, ask for help; "help" is accepted only in first place,
// while "--help" and "-h" also count after a command name.
bool isHelpWord(const QString& word) {
    return word == u"help" || word == u"--help" || word == u"-h";
}

} // namespace

// The text is the same for every call, so it goes both to standard output (asked for) and standard
// error (no arguments).
QString UsageText() {
    QString text = QStringLiteral("Usage: kor57-cli COMMAND [OPTIONS]\n"
                                  "       kor57-cli COMMAND --help   the help of one command\n"
                                  "\n"
                                  "Commands:\n");
    // Table order is kept; each entry's help already ends with a newline.
    for (const Command& command : kCommands) {
        text += QString::fromUtf8(command.help);
        // Compared by name rather than by isSetupCommand(), so the group paragraph appears once
        // and not after each of the four.
        if (QLatin1String(command.name) == u"erase") { // the last of the four set-up commands
            text += QString::fromUtf8(kSetupGroupOutcome);
        }
    }
    text += QStringLiteral("  --version\n"
                           "      Shows the version.\n"
                           "  --verbose\n"
                           "      With any command: writes a diagnostic log to standard error,\n"
                           "      every exchange with the meter with its command, status and\n"
                           "      time taken.\n"
                           "  help [COMMAND]\n"
                           "      Shows this text, or the help of one command.\n"
                           "\n"
                           "Wrong arguments exit 2, with a message on standard error.\n"
                           "\n");
    // Only the recorded-device options close the full usage, since they include every option of
    // the meter paragraph.
    text += QString::fromUtf8(kRecordedDevice);
    return text;
}

// For example "erase" gives "Usage:", its lines, kSetupOutcome, the wrong-arguments line, a blank
// line and kMeterDevice; "sets" gives only "Usage:", its lines and the wrong-arguments line.
std::optional<QString> CommandHelp(const QString& name) {
    const Command* command = find(name);
    if (command == nullptr) {
        return std::nullopt;
    }
    QString text = QStringLiteral("Usage:\n") + QString::fromUtf8(command->help);
    // Only the four set-up commands get this paragraph; leq-measure and station describe their own
    // exits in their entries.
    if (isSetupCommand(*command)) {
        text += QString::fromUtf8(kSetupOutcome);
    }
    // Indented like the usage lines because it belongs to the command's paragraph, unlike the
    // unindented line in the full usage.
    text += QStringLiteral("      Wrong arguments exit 2, with a message on standard error.\n");
    // The blank line separates the device paragraph, which starts at column zero, from the
    // indented command text.
    if (command->devices == Devices::Meter) {
        text += u'\n' + QString::fromUtf8(kMeterDevice);
    } else if (command->devices == Devices::Recorded) {
        text += u'\n' + QString::fromUtf8(kRecordedDevice);
    }
    return text;
}

// Called before any command runs; a value means help was handled and is the exit status, nullopt
// means the command should run with the same arguments.
std::optional<int> AnswerHelp(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    // No arguments at all is an error: the usage goes to err with status 2.
    if (arguments.isEmpty()) {
        print(err, UsageText());
        return 2;
    }
    const QString& first = arguments.first();
    // "help", "--help" or "-h" first: alone it prints the usage; with a following word it prints
    // that command's help. Any words after the second are ignored.
    if (isHelpWord(first)) {
        if (arguments.size() == 1) {
            print(out, UsageText());
            return 0;
        }
        // "help help" lands here as an unknown command, since "help" is not in the table.
        const std::optional<QString> help = CommandHelp(arguments[1]);
        if (!help) {
            return UnknownCommand(arguments[1], err);
        }
        print(out, *help);
        return 0;
    }
    // Checked only for a known command, so "nosuch --help" returns nullopt and the caller reports
    // the unknown command.
    const std::optional<QString> help = CommandHelp(first);
    // "--help" or "-h" anywhere in the list counts, even after other options, for example "export
    // FILE.REC -h".
    if (help && (arguments.contains(u"--help") || arguments.contains(u"-h"))) {
        print(out, *help);
        return 0;
    }
    // Either a known command without a help flag, or an unknown first word that the caller will
    // report.
    return std::nullopt;
}

// The name is quoted as given, without any check or escaping; the exit status 2 matches that of
// other wrong arguments.
int UnknownCommand(const QString& command, std::FILE* err) {
    print(err, QStringLiteral("kor57-cli: unknown command \"%1\"; \"kor57-cli --help\" lists the "
                              "commands\n")
                   .arg(command));
    return 2;
}

} // namespace kor57::cli
