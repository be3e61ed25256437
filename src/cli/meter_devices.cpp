/*
 * Carries out the "devices" command and prints why a meter could not be opened. RunDevices checks
 * that no argument was given, asks for the attached meters, writes one tab-separated line per
 * meter on out and then, after out is flushed, one permission note per meter that may not be
 * opened on err. Every message on err goes through complain, which prefixes "kor57-cli COMMAND: ".
 */
#include "cli/meter_devices.h"

#include "link/hid_meter_device.h"

namespace kor57::cli {

namespace {

void complain(std::FILE* err, const char* command, const QString& text) {
    std::fprintf(err, "kor57-cli %s: %s\n", command, text.toUtf8().constData());
}

} // namespace

int RunDevices(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    if (!arguments.isEmpty()) {
        complain(err, "devices", QStringLiteral("devices takes no argument"));
        return 2;
    }
    // When the list cannot be made the result holds an error instead, and its message is shown
    // with exit 1.
    const auto meters = listAttachedMeters(true);
    if (!meters) {
        complain(err, "devices", meters.error().message);
        return 1;
    }
    if (meters->empty()) {
        complain(err, "devices",
                 QStringLiteral("no meter is attached (USB vendor %1, product %2)")
                     .arg(MeterVendorId, 4, 16, QLatin1Char('0'))
                     .arg(MeterProductId, 4, 16, QLatin1Char('0')));
        return 0;
    }
    for (const AttachedMeter& meter : *meters) {
        // When it is not known whether the meter may be opened, the meter is shown as "ready".
        const bool ready = meter.accessible.value_or(true);
        std::fprintf(out, "%s\t%s\t%s\n", meter.serialNumber.toUtf8().constData(),
                     meter.path.constData(), ready ? "ready" : "no permission");
    }
    // Flushing here makes the table go out ahead of the permission notes that follow on err.
    std::fflush(out);
    for (const AttachedMeter& meter : *meters) {
        if (!meter.accessible.value_or(true)) {
            complain(err, "devices", meterPermissionText(meter));
        }
    }
    return 0;
}

void ExplainOpenProblem(const MeterDevice& device, const char* command, std::FILE* err) {
    const QString problem = device.openProblem();
    if (!problem.isEmpty()) {
        complain(err, command, problem);
    }
}

} // namespace kor57::cli
