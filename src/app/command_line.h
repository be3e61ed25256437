#pragma once

#include "session/device_factory.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kor57 {

// What the command line asks for.
struct CommandLine {
    DeviceChoice device = DeviceChoice::Hid;
    QString simulatorOptions;  // the text after "--simulate=", empty for plain --simulate
    QString dataDir;           // --data-dir DIR: the program folder, empty when not given
    QString replayFile;        // --device replay:FILE: a meter traffic log to play back
    QString hidSerial;         // --device hid:SERIAL: the meter on USB with this serial number
    QString recordTrafficFile; // --record-traffic FILE: the log of every device call
    bool setupMenu = false;    // --setup-menu: Data Logger > Setup stays in the menu
    // --start-recording[=N[,S]]: a real-time recording of N slots (2000 unless given) every S
    // seconds (the stored interval unless given) starts as soon as the meter answers.
    bool startRecording = false;
    int startRecordingSamples = 2000;
    std::optional<double> startRecordingRate;
    bool showHelp = false;
    bool showVersion = false;
    bool verbose = false; // --verbose: the diagnostic log on standard error

    // The device the options ask for.
    DeviceRequest deviceRequest() const {
        return {device, simulatorOptions, replayFile, recordTrafficFile, hidSerial};
    }
};

struct CommandLineParse {
    CommandLine commandLine;
    QString error; // empty when the arguments were understood
    bool ok() const { return error.isEmpty(); }
};

// Reads the program's arguments (without the program name). Options:
//   --simulate[=OPTIONS]   --device hid   --device hid:SERIAL   --device replay:FILE
//   (also --device=VALUE)
//   --record-traffic FILE   --data-dir DIR   --data-dir=DIR
//   --setup-menu   --start-recording[=N[,S]]   --verbose   --help (-h)   --version (-v)
CommandLineParse parseCommandLine(const QStringList& arguments);

// The --help text, ending with a line break; the simulated meter's own options follow it.
QString commandLineHelp();

} // namespace kor57
