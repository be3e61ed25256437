// kor57-cli: the meter without a window. Commands print what the program's own formats print,
// so that scripts can rely on them.
#include "cli/convert_command.h"
#include "cli/leq_commands.h"
#include "cli/logger_commands.h"
#include "cli/meter_devices.h"
#include "cli/monitor_command.h"
#include "cli/setup_commands.h"

#include "cli/ui/convert_command.h"
#include "kor57_version.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage: kor57-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  monitor [DEVICE] [--count N]\n"
    "      Watches the meter as the program's main timer does (a probe or a poll every\n"
    "      500 ms) and prints one line per live reading, tab-separated: meter time,\n"
    "      level (dB, one decimal), dBA or dBC, FAST or SLOW, range, MAX/MIN display\n"
    "      (-, MAX, MIN or MAX/MIN), REC or -. Connection changes go to standard error.\n"
    "      --count N   stop after N readings (exit 0)\n"
    "      Exits 1 when no meter answers for 10 s.\n"
    "  download OUT.REC [DEVICE]\n"
    "      Downloads the meter's logger memory and writes it as a data set collection\n"
    "      file (OUT is replaced only when the new file is complete). Prints\n"
    "      \"result<TAB>R\". Exits 0 for the results 0, 33 and 34 (damaged records are\n"
    "      kept), 3 when the meter holds no data, 1 for any other result, with the\n"
    "      program's message on standard error. A progress bar is drawn on standard\n"
    "      error when it is a terminal.\n"
    "  sets FILE.REC\n"
    "      Reads a collection file as the program opens it. Prints \"result<TAB>R\", then\n"
    "      the data set list: Set, DATE, TIME, Rate, Nums, A/C, Fa/Sl, LEVEL, one\n"
    "      tab-separated row per set. Exits 0 when the file's sets were read, 3 when it\n"
    "      holds no or more than 4000 sets, 1 when it cannot be read or is empty.\n"
    "  export FILE.REC --set K OUT.txt|OUT.csv\n"
    "      Writes set K (from 1) as the program saves the data logger's graph of that\n"
    "      set: date, time and level per sample, tab- or comma-separated by extension.\n"
    "  stats FILE.REC --set K [--noise]\n"
    "      Prints the eleven-line statistics export of set K as the data logger window\n"
    "      shows it, the cursors at a third and two thirds of the set.\n"
    "  leq FILE.REC --set K | leq FILE.ghf\n"
    "      Prints the LEQ curve of a graph as \"CAL Leq\" computes it: one line per point\n"
    "      with a level, date, time, level and the running LEQ up to that point,\n"
    "      tab-separated. FILE is a collection file (set K as the data logger graphs it)\n"
    "      or a graph file. Exits 1 when the file cannot be read or holds no level.\n"
    "  leq-measure --duration SECONDS [--log FILE]\n"
    "              [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
    "      Runs a timed LEQ measurement on the meter (a reading every 40 ms) and prints\n"
    "      each completed second as it completes: No, date, time, SPL and Leq,\n"
    "      tab-separated; then \"LEQ<TAB>\" and the final LEQ. --log FILE writes every\n"
    "      reading (time, level). Exits 1 after the 51st failed read, with the message.\n"
    "      Dates, times and levels follow the locale (LC_ALL, LANG).\n"
    "  info [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
    "      Reads the meter's logger information and prints it as the Data Logger Setup\n"
    "      window shows it, one \"label<TAB>value\" line per field: meter time, recording\n"
    "      interval, free memory (samples), data sets, firmware version, serial number\n"
    "      and the two calibration values.\n"
    "  set-clock [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
    "      Sets the meter's clock to the computer's local time.\n"
    "  set-interval MM:SS [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
    "      Sets the meter's recording interval, 00:00 to 01:00 (at most 60 s); the meter\n"
    "      takes it after it is switched off and on.\n"
    "  erase [--yes] [--simulate[=OPTIONS] | --device hid[:SERIAL]]\n"
    "      Erases the meter's logger memory. Refused while the meter records; asks on the\n"
    "      terminal first unless --yes is given (without a terminal --yes is needed).\n"
    "      These four print the program's message; they exit 0 on success and 1 when the\n"
    "      meter operation failed, with the message and its status code on standard\n"
    "      error.\n"
    "  --version\n"
    "      Shows the version.\n"
    "      --noise   then the noise statistics of the whole set and between the cursors:\n"
    "                Leq, Lmax, Lmin, L10, L50, L90, SEL, duration, time above 85 dB\n"
    "      Dates, times and levels follow the locale (LC_ALL, LANG).\n"
    "  convert IN OUT\n"
    "      Converts one data set between a graph file (.ghf) and tab- or comma-separated\n"
    "      text (.txt, .csv), by the extensions: text becomes the graph \"Output Tabular to\n"
    "      graph\" makes of it, a graph the text its Save writes. OUT is replaced only when\n"
    "      complete. Exits 1 when IN cannot be read or OUT not written.\n"
    "  convert IN.ghf OUT.png|OUT.svg|OUT.pdf [--size WxH]\n"
    "      Draws the graph file's chart as a graph window shows it, as a PNG picture\n"
    "      (default 1024x600 pixels), an SVG drawing or a one-page PDF. Needs no\n"
    "      display. Exits 1 when the graph file cannot be read.\n"
    "  devices\n"
    "      Lists the meters attached on USB, one line per meter, tab-separated: its\n"
    "      serial number (for --device hid:SERIAL), the system's device path, and\n"
    "      \"ready\" or \"no permission\" (the udev rule to install then follows on\n"
    "      standard error). Exits 0, also when none is attached.\n"
    "  help\n"
    "      Shows this text.\n"
    "\n"
    "DEVICE (monitor and download):\n"
    "  --device hid            the meter on USB (the default; with several meters\n"
    "                          attached, choose one with hid:SERIAL)\n"
    "  --device hid:SERIAL     the meter on USB with this serial number\n"
    "  --simulate[=OPTIONS]    the simulated meter (kor57 --help lists its options)\n"
    "  --device replay:FILE    play back a meter traffic log\n"
    "  --record-traffic FILE   write every call to the meter (entry, bytes, result,\n"
    "                          time) to FILE as a text log, for diagnosis\n";

} // namespace

int main(int argc, char** argv) {
    // Drawing a chart needs the window library's application; every other command runs on
    // the core alone.
    if (argc > 3 && std::strcmp(argv[1], "convert") == 0) {
        const QString out = QString::fromLocal8Bit(argv[3]).toLower();
        if (out.endsWith(".png") || out.endsWith(".svg") || out.endsWith(".pdf")) {
            return kor57::cli::convertMain(argc, argv);
        }
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    if (arguments.isEmpty() || arguments.first() == "help" || arguments.first() == "--help" ||
        arguments.first() == "-h") {
        std::fputs(kUsage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    if (arguments.first() == "--version" || arguments.first() == "-v") {
        std::printf("kor57-cli %s\n", KOR57_VERSION_TEXT);
        return 0;
    }
    const QString command = arguments.takeFirst();
    if (command == "monitor") {
        return kor57::cli::runMonitor(arguments, stdout, stderr);
    }
    if (command == "download") {
        return kor57::cli::runDownload(arguments, stdout, stderr);
    }
    if (command == "sets") {
        return kor57::cli::runSets(arguments, stdout, stderr);
    }
    if (command == "export") {
        return kor57::cli::runExport(arguments, stdout, stderr);
    }
    if (command == "stats") {
        return kor57::cli::runStats(arguments, stdout, stderr);
    }
    if (command == "info") {
        return kor57::cli::runInfo(arguments, stdout, stderr);
    }
    if (command == "set-clock") {
        return kor57::cli::runSetClock(arguments, stdout, stderr);
    }
    if (command == "set-interval") {
        return kor57::cli::runSetInterval(arguments, stdout, stderr);
    }
    if (command == "erase") {
        return kor57::cli::runErase(arguments, stdout, stderr);
    }
    if (command == "leq") {
        return kor57::cli::runLeq(arguments, stdout, stderr);
    }
    if (command == "leq-measure") {
        return kor57::cli::runLeqMeasure(arguments, stdout, stderr);
    }
    if (command == "convert") {
        return kor57::cli::runConvert(arguments, stdout, stderr);
    }
    if (command == "devices") {
        return kor57::cli::runDevices(arguments, stdout, stderr);
    }
    std::fprintf(stderr, "kor57-cli: unknown command \"%s\"\n\n%s", qPrintable(command), kUsage);
    return 2;
}
