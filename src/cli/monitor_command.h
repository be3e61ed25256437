#pragma once

#include "live/live_decoder.h"
#include "platform/clock.h"
#include "session/device_factory.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace kor57 {
class MeterDevice;
}

namespace kor57::cli {

// Options of "kor57-cli monitor".
struct MonitorOptions {
    DeviceRequest device;  // the meter, and the traffic log when one is to be recorded
    bool simulate = false; // the device is the simulated meter, with these options
    QString simulatorOptions;
    std::optional<int> count;
};

// Parses the monitor command's arguments; on failure returns nothing and sets error.
std::optional<MonitorOptions> ParseMonitorOptions(const QStringList& arguments, QString* error);

// One tab-separated line for a decoded live reading, without the line end:
// meter time, level, weighting, response, range, MAX/MIN display, recording.
QString MonitorLine(const PanelState& state);

// Watches the meter, one main timer tick every 500 ms, until count readings were printed or
// no reading came for 10 s. Returns the exit status.
int MonitorDevice(MeterDevice& device, Clock& clock, std::optional<int> count, std::FILE* out,
                  std::FILE* err);

// The whole command: parse, open the device, watch it.
int RunMonitor(const QStringList& arguments, std::FILE* out, std::FILE* err);

} // namespace kor57::cli
