#pragma once

#include "link/meter_device.h"
#include "platform/clock.h"

#include <QString>
#include <memory>

namespace kor57 {

enum class DeviceChoice {
    Hid,       // the meter on USB (the default)
    Simulated, // the simulated meter in this process
    Replay,    // a recorded meter traffic log played back
};

// Which meter to talk to, and whether to record the traffic with it.
struct DeviceRequest {
    DeviceChoice choice = DeviceChoice::Hid;
    QString simulatorOptions;  // the text after "--simulate="
    QString replayFile;        // "--device replay:FILE"
    QString recordTrafficFile; // "--record-traffic FILE": every device call goes to this log
    QString hidSerial = {};    // "--device hid:SERIAL": the meter on USB with this serial number
};

// The meter device to talk to: the meter on USB, the simulated meter with its options (the
// text after "--simulate="), or a traffic log played back; wrapped in a recorder when the
// traffic is to be recorded. Returns null and sets error (when given) if the device cannot be
// made at all; a meter that is merely not plugged in is not an error.
std::unique_ptr<MeterDevice> openMeterDevice(const DeviceRequest& request, Clock& clock,
                                             QString* error);
std::unique_ptr<MeterDevice> openMeterDevice(DeviceChoice choice, const QString& simulatorOptions,
                                             Clock& clock, QString* error);

// Empty unless device records its traffic and a line of its log could not be written; then the
// message saying so.
QString TrafficLogError(const MeterDevice& device);

// Reads the value of "--device": "hid", "hid:SERIAL" or "replay:FILE". False when it is none
// of them.
bool parseDeviceValue(const QString& value, DeviceRequest& request);

} // namespace kor57
