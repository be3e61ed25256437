// kor57-cli: the meter without a window. Commands print what the program's own formats print,
// so that scripts can rely on them.
#include "cli/monitor_command.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

const char* const kUsage =
    "Usage: kor57-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  monitor [--simulate[=OPTIONS] | --device hid] [--count N]\n"
    "      Watches the meter as the program's main timer does (a probe or a poll every\n"
    "      500 ms) and prints one line per live reading, tab-separated: meter time,\n"
    "      level (dB, one decimal), dBA or dBC, FAST or SLOW, range, MAX/MIN display\n"
    "      (-, MAX, MIN or MAX/MIN), REC or -. Connection changes go to standard error.\n"
    "      --count N   stop after N readings (exit 0)\n"
    "      Exits 1 when no meter answers for 10 s.\n"
    "  help\n"
    "      Shows this text.\n";

} // namespace

int main(int argc, char** argv) {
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
    std::fprintf(stderr, "kor57-cli: unknown command \"%s\"\n\n%s", qPrintable(command), kUsage);
    return 2;
}
