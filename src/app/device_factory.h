#pragma once

#include "app/command_line.h"
#include "link/meter_device.h"
#include "platform/clock.h"

#include <memory>

namespace kor57 {

// The meter device the command line asks for. Returns null and sets error (when given) if the
// device cannot be made at all; a meter that is merely not plugged in is not an error.
std::unique_ptr<MeterDevice> openMeterDevice(const CommandLine& commandLine, Clock& clock,
                                             QString* error);

} // namespace kor57
