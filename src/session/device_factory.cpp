#include "session/device_factory.h"

#include "link/hid_meter_device.h"
#include "simulator/simulated_meter.h"

namespace kor57 {

std::unique_ptr<MeterDevice> openMeterDevice(DeviceChoice choice, const QString& simulatorOptions,
                                             Clock& clock, QString* error) {
    switch (choice) {
    case DeviceChoice::Simulated:
        // Null with the option's complaint in error when an option is not understood.
        return createSimulatedMeter(simulatorOptions, clock, error);
    case DeviceChoice::Hid:
        // A meter that is not plugged in is no error: the program keeps probing for it.
        return std::make_unique<HidMeterDevice>(clock);
    }
    if (error) {
        *error = QStringLiteral("unknown device");
    }
    return nullptr;
}

} // namespace kor57
