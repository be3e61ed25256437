// kor57-cli: the meter without a window. Commands print what the program's own formats print,
// so that scripts can rely on them.
#include "cli/command_help.h"
#include "cli/convert_command.h"
#include "cli/leq_commands.h"
#include "cli/logger_commands.h"
#include "cli/meter_devices.h"
#include "cli/monitor_command.h"
#include "cli/output_path.h"
#include "cli/setup_commands.h"
#include "station/station_command.h"

#include "cli/ui/convert_command.h"
#include "kor57_version.h"
#include "platform/logging.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

// Whether the arguments ask for help rather than for work.
bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return true;
        }
    }
    return false;
}

// --verbose, wherever it stands, switches the diagnostic log on (it goes to standard error) and
// is taken out of the arguments before the command reads its own. Returns the arguments left.
int takeVerbose(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0) {
            kor57::EnableVerboseLog();
        } else {
            argv[kept++] = argv[i];
        }
    }
    argv[kept] = nullptr;
    return kept;
}

int runCommand(int argc, char** argv) {
    // Drawing a chart needs the window library's application; every other command runs on
    // the core alone.
    if (argc > 3 && std::strcmp(argv[1], "convert") == 0 && !asksForHelp(argc, argv)) {
        const QString out = QString::fromLocal8Bit(argv[3]).toLower();
        if (out.endsWith(".png") || out.endsWith(".svg") || out.endsWith(".pdf")) {
            return kor57::cli::convertMain(argc, argv);
        }
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    if (const std::optional<int> answered = kor57::cli::AnswerHelp(arguments, stdout, stderr)) {
        return *answered;
    }
    if (arguments.first() == "--version" || arguments.first() == "-v") {
        std::printf("kor57-cli %s\n", KOR57_VERSION_TEXT);
        return 0;
    }
    const QString command = arguments.takeFirst();
    if (command == "monitor") {
        return kor57::cli::RunMonitor(arguments, stdout, stderr);
    }
    if (command == "download") {
        return kor57::cli::RunDownload(arguments, stdout, stderr);
    }
    if (command == "sets") {
        return kor57::cli::RunSets(arguments, stdout, stderr);
    }
    if (command == "export") {
        return kor57::cli::RunExport(arguments, stdout, stderr);
    }
    if (command == "stats") {
        return kor57::cli::RunStats(arguments, stdout, stderr);
    }
    if (command == "info") {
        return kor57::cli::RunInfo(arguments, stdout, stderr);
    }
    if (command == "set-clock") {
        return kor57::cli::RunSetClock(arguments, stdout, stderr);
    }
    if (command == "set-interval") {
        return kor57::cli::RunSetInterval(arguments, stdout, stderr);
    }
    if (command == "erase") {
        return kor57::cli::RunErase(arguments, stdout, stderr);
    }
    if (command == "leq") {
        return kor57::cli::RunLeq(arguments, stdout, stderr);
    }
    if (command == "leq-measure") {
        return kor57::cli::RunLeqMeasure(arguments, stdout, stderr);
    }
    if (command == "convert") {
        return kor57::cli::RunConvert(arguments, stdout, stderr);
    }
    if (command == "devices") {
        return kor57::cli::RunDevices(arguments, stdout, stderr);
    }
    if (command == "station") {
        return kor57::station::RunStationCommand(arguments, stdout, stderr);
    }
    if (command == "report") {
        return kor57::station::RunReportCommand(arguments, stdout, stderr);
    }
    return kor57::cli::UnknownCommand(command, stderr);
}

} // namespace

int main(int argc, char** argv) {
    // A command whose output could not be written has failed, as with the standard tools.
    const int kept = takeVerbose(argc, argv);
    return kor57::cli::FinishOutput(runCommand(kept, argv), stdout, stderr);
}
