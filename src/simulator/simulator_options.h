#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kor57 {

// How the simulated meter behaves: its identity and the faults it shows.
struct SimulatorOptions {
    bool unplugged = false;       // no meter on the bus: every open fails
    QByteArray modelCode = "VKT"; // the model code the probe reply carries
    QByteArray serialNumber = "SIM00057";
    int failEvery = 0;            // every k-th read fails (0 = never)
    double failProbability = 0.0; // each read fails with this probability
    quint32 seed = 57;            // seeds the room sound and the random failures
    bool corruptFraming = false;  // replies carry wrong start and end bytes
    bool memoryFull = false;      // the logger memory starts full
};

// Parses the text after "--simulate=": options separated by commas (see simulatorOptionsHelp).
// An empty text gives the defaults. On a bad option returns nothing and, when error is given,
// a message naming the option.
std::optional<SimulatorOptions> parseSimulatorOptions(const QString& text,
                                                      QString* error = nullptr);

// The options as the program's --help lists them.
QString simulatorOptionsHelp();

} // namespace kor57
