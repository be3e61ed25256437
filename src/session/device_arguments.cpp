/*
 * Parses the device options of the meter commands one argument at a time into a DeviceRequest, and
 * turns a traffic log that could not be written into a failing exit status. TakeDeviceArgument
 * accepts all three options and allows only one device choice, using the caller's chosen flag.
 * TakeHidDevice accepts only the USB meter forms. Both read "--device" values through
 * parseDeviceValue.
 */
#include "session/device_arguments.h"

namespace kor57 {

bool TakeDeviceArgument(const QStringList& arguments, int& i, DeviceRequest& request, bool& chosen,
                        QString& error) {
    const QString& a = arguments[i];
    // The value is the text after "option=" when it is attached; otherwise it is the next
    // argument, which advances i. At the end of the list the value is empty, which
    // parseDeviceValue and the --record-traffic check then reject.
    const auto valueOf = [&](const QString& option) -> QString {
        if (a.startsWith(option + '=')) {
            return a.mid(option.size() + 1);
        }
        return i + 1 < arguments.size() ? arguments[++i] : QString();
    };
    const auto choose = [&] {
        if (chosen) {
            error = "choose one device: --simulate, --device hid[:SERIAL] or --device replay:FILE";
            return false;
        }
        chosen = true;
        return true;
    };
    // A second --simulate is still consumed and returns true, with the complaint left in error;
    // plain --simulate yields empty options because mid starts past its end.
    if (a == "--simulate" || a.startsWith("--simulate=")) {
        if (choose()) {
            request.choice = DeviceChoice::Simulated;
            request.simulatorOptions = a.mid(QStringLiteral("--simulate=").size());
        }
        return true;
    }
    if (a == "--device" || a.startsWith("--device=")) {
        const QString value = valueOf(QStringLiteral("--device"));
        // On a second device choice, choose() fails and parseDeviceValue is not called, so the
        // value is consumed but ignored.
        if (choose() && !parseDeviceValue(value, request)) {
            error = "--device takes the value hid, hid:SERIAL or replay:FILE";
        }
        return true;
    }
    if (a == "--record-traffic" || a.startsWith("--record-traffic=")) {
        request.recordTrafficFile = valueOf(QStringLiteral("--record-traffic"));
        if (request.recordTrafficFile.isEmpty()) {
            error = "--record-traffic takes the file to write the meter traffic to";
        }
        return true;
    }
    return false;
}

int WithTrafficLogStatus(int status, const MeterDevice& device, const char* command,
                         std::FILE* err) {
    const QString error = TrafficLogError(device);
    if (error.isEmpty()) {
        return status;
    }
    // Any log error overrides the status, so the command exits with 1 even when it otherwise
    // succeeded.
    std::fprintf(err, "kor57-cli %s: %s\n", command, error.toLocal8Bit().constData());
    return 1;
}

bool TakeHidDevice(const QStringList& arguments, qsizetype& i, QString& serial) {
    const QString& a = arguments[i];
    QString value;
    if (a.startsWith(QLatin1String("--device="))) {
        value = a.mid(QStringLiteral("--device=").size());
    } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
    }
    DeviceRequest request;
    // Replay values parse but are refused here, and so is an empty value when --device ends the
    // list.
    if (!parseDeviceValue(value, request) || request.choice != DeviceChoice::Hid) {
        return false;
    }
    serial = request.hidSerial;
    return true;
}

} // namespace kor57
