// kor57-cli: the meter without a window. Commands print what the program's own formats print,
// so that scripts can rely on them.
#include "cli/logger_commands.h"
#include "cli/monitor_command.h"
#include "cli/ui/convert_command.h"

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
    "      --noise   then the noise statistics of the whole set and between the cursors:\n"
    "                Leq, Lmax, Lmin, L10, L50, L90, SEL, duration, time above 85 dB\n"
    "      Dates, times and levels follow the locale (LC_ALL, LANG).\n"
    "  convert IN.ghf OUT.png|OUT.svg|OUT.pdf [--size WxH]\n"
    "      Draws the graph file's chart as a graph window shows it, as a PNG picture\n"
    "      (default 1024x600 pixels), an SVG drawing or a one-page PDF. Needs no\n"
    "      display. Exits 1 when the graph file cannot be read.\n"
    "  help\n"
    "      Shows this text.\n"
    "\n"
    "DEVICE (monitor and download):\n"
    "  --device hid            the meter on USB (the default)\n"
    "  --simulate[=OPTIONS]    the simulated meter (kor57 --help lists its options)\n"
    "  --device replay:FILE    play back a meter traffic log\n"
    "  --record-traffic FILE   write every call to the meter (entry, bytes, result,\n"
    "                          time) to FILE as a text log, for diagnosis\n";

} // namespace

int main(int argc, char** argv) {
    // Drawing a chart needs the window library's application; every other command runs on
    // the core alone.
    if (argc > 1 && std::strcmp(argv[1], "convert") == 0) {
        return kor57::cli::convertMain(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    if (arguments.isEmpty() || arguments.first() == "help" || arguments.first() == "--help" ||
        arguments.first() == "-h") {
        std::fputs(kUsage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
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
    std::fprintf(stderr, "kor57-cli: unknown command \"%s\"\n\n%s", qPrintable(command), kUsage);
    return 2;
}
