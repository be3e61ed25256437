/*
 * Makes the meter device that a DeviceRequest names and, when a traffic file is given, wraps it in
 * a RecordingMeterDevice that logs its calls. makeDevice picks the kind of device, openMeterDevice
 * adds the wrapper, and TrafficLogError reads the wrapper's log error afterwards. parseDeviceValue
 * fills a request from a "--device" value.
 */
#include "session/device_factory.h"

#include "link/hid_meter_device.h"
#include "link/meter_traffic.h"
#include "simulator/simulated_meter.h"

namespace kor57 {

namespace {

std::unique_ptr<MeterDevice> makeDevice(const DeviceRequest& request, Clock& clock,
                                        QString* error) {
    switch (request.choice) {
    case DeviceChoice::Simulated:
        // Null with the option's complaint in error when an option is not understood.
        return createSimulatedMeter(request.simulatorOptions, clock, error);
    case DeviceChoice::Hid:
        // A meter that is not plugged in is no error: the program keeps probing for it.
        return std::make_unique<HidMeterDevice>(clock, request.hidSerial);
    case DeviceChoice::Replay:
        return ReplayMeterDevice::fromFile(request.replayFile, error);
    }
    if (error) {
        *error = QStringLiteral("unknown device");
    }
    return nullptr;
}

} // namespace

std::unique_ptr<MeterDevice> openMeterDevice(const DeviceRequest& request, Clock& clock,
                                             QString* error) {
    std::unique_ptr<MeterDevice> device = makeDevice(request, clock, error);
    // A failed device is returned as it is, null with the error set by makeDevice, and no log file
    // is opened for it.
    if (device == nullptr || request.recordTrafficFile.isEmpty()) {
        return device;
    }
    // Ownership of the device moves into the wrapper, which is now the device the caller talks to.
    return RecordingMeterDevice::create(std::move(device), request.recordTrafficFile, clock, error);
}

std::unique_ptr<MeterDevice> openMeterDevice(DeviceChoice choice, const QString& simulatorOptions,
                                             Clock& clock, QString* error) {
    DeviceRequest request;
    request.choice = choice;
    request.simulatorOptions = simulatorOptions;
    return openMeterDevice(request, clock, error);
}

QString TrafficLogError(const MeterDevice& device) {
    // A device opened without a traffic file is not a wrapper, so the cast yields null and the
    // result is empty.
    const auto* recorder = dynamic_cast<const RecordingMeterDevice*>(&device);
    return recorder != nullptr ? recorder->logError() : QString();
}

bool parseDeviceValue(const QString& value, DeviceRequest& request) {
    if (value == QLatin1String("hid")) {
        request.choice = DeviceChoice::Hid;
        // Plain "hid" clears any serial left in the request by an earlier value.
        request.hidSerial.clear();
        return true;
    }
    // The size checks reject a prefix with nothing after it, so "hid:" (size 4) returns false
    // instead of setting an empty serial.
    if (value.startsWith(QLatin1String("hid:")) && value.size() > 4) {
        request.choice = DeviceChoice::Hid;
        request.hidSerial = value.mid(4);
        return true;
    }
    if (value.startsWith(QLatin1String("replay:")) && value.size() > 7) {
        request.choice = DeviceChoice::Replay;
        request.replayFile = value.mid(7);
        return true;
    }
    return false;
}

} // namespace kor57
