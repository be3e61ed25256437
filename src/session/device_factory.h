#pragma once

#include "link/meter_device.h"
#include "platform/clock.h"

#include <QString>
#include <memory>

namespace kor57 {

enum class DeviceChoice {
    Hid,       // the meter on USB (the default)
    Simulated, // the simulated meter in this process
};

// The meter device to talk to: the meter on USB, or the simulated meter with its options (the
// text after "--simulate="). Returns null and sets error (when given) if the device cannot be
// made at all; a meter that is merely not plugged in is not an error.
std::unique_ptr<MeterDevice> openMeterDevice(DeviceChoice choice, const QString& simulatorOptions,
                                             Clock& clock, QString* error);

} // namespace kor57
