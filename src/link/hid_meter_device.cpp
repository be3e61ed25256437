/*
 * Reaches the meter over USB HID through hidapi. Attached meters are listed by vendor and product
 * id, with entries sharing a serial number merged. open then picks one by the rules in chooseMeter
 * and keeps its handle in device_, and reads and writes go through the report framing helpers. The
 * library is started on this object's first open and stopped in its destructor. Each method but
 * open and close returns 1 while no device is open, so open must come first. read measures its
 * time-out on the injected clock.
 */
#include "link/hid_meter_device.h"

#include "link/hid_report_framing.h"
#include "platform/logging.h"

#include <hidapi/hidapi.h>

#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>

namespace kor57 {

namespace {
// Input reports drained by one flush at most, so that a chattering device cannot hold it.
constexpr int MaxFlushedReports = 256;
// Room for one input report, whatever length the device really uses.
constexpr std::size_t InputReportCapacity = 64;

// A null pointer gives an empty string instead of being converted.
QString fromWide(const wchar_t* text) {
    return text != nullptr ? QString::fromWCharArray(text) : QString();
}

// The attached devices of a vendor and product; hid_init must have succeeded.
std::vector<AttachedMeter> enumerateMeters(quint16 vendorId, quint16 productId) {
    std::vector<AttachedMeter> meters;
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (const hid_device_info* info = list; info != nullptr; info = info->next) {
        // accessible stays empty here; only listAttachedMeters with probeAccess fills it in.
        AttachedMeter meter{fromWide(info->serial_number), QByteArray(info->path), std::nullopt};
        // Only entries with a serial number are merged, and the first one is kept. Example:
        // serials A, A, empty, empty give A, empty, empty, because two entries without a serial
        // are never treated as one meter.
        const bool listed =
            !meter.serialNumber.isEmpty() &&
            std::any_of(meters.begin(), meters.end(), [&](const AttachedMeter& other) {
                return other.serialNumber == meter.serialNumber;
            });
        if (!listed) {
            meters.push_back(std::move(meter));
        }
    }
    // The list is freed before returning; the meters keep their own copies of the path and serial
    // number.
    hid_free_enumeration(list);
    return meters;
}

bool sameMeter(const AttachedMeter& a, const AttachedMeter& b) {
    // When both serials are empty the path decides; otherwise the serials must match, so a meter
    // with a serial never matches one without.
    return a.serialNumber.isEmpty() && b.serialNumber.isEmpty() ? a.path == b.path
                                                                : a.serialNumber == b.serialNumber;
}

bool permissionRefused(int error) {
    // Only these two errno values count as a refused permission; any other failure is reported
    // with hid_error's text instead of udev advice.
    return error == EACCES || error == EPERM;
}

QString serialNumbers(const std::vector<AttachedMeter>& meters) {
    QStringList serials;
    for (const AttachedMeter& meter : meters) {
        // A meter without a serial number is shown by its path so that the user can still tell the
        // meters apart.
        serials << (meter.serialNumber.isEmpty()
                        ? QStringLiteral("none (%1)").arg(QString::fromLocal8Bit(meter.path))
                        : meter.serialNumber);
    }
    return serials.join(QStringLiteral(", "));
}

} // namespace

QString attachedMeterName(const AttachedMeter& meter) {
    const QString path = QString::fromLocal8Bit(meter.path);
    return meter.serialNumber.isEmpty() ? path
                                        : QStringLiteral("%1 (%2)").arg(meter.serialNumber, path);
}

QString meterPermissionText(const AttachedMeter& meter) {
    return QStringLiteral(
               "the meter %1 is attached, but this user may not open it (permission denied). "
               "Install the udev rule %2 (sudo cp %2 /etc/udev/rules.d/ && sudo udevadm control "
               "--reload), then unplug the meter and plug it in again.")
        .arg(attachedMeterName(meter), QLatin1String(MeterUdevRule));
}

Result<std::vector<AttachedMeter>> listAttachedMeters(bool probeAccess) {
    if (hid_init() != 0) {
        return Fail(QStringLiteral("the USB HID library could not start: %1")
                        .arg(fromWide(hid_error(nullptr))));
    }
    std::vector<AttachedMeter> meters = enumerateMeters(MeterVendorId, MeterProductId);
    if (probeAccess) {
        for (AttachedMeter& meter : meters) {
            // errno is cleared so that a failed open is judged by the errno hid_open_path leaves,
            // not by an earlier call's.
            errno = 0;
            hid_device* device = hid_open_path(meter.path.constData());
            // A meter that opens, or fails for a reason other than permission, counts as
            // accessible; only a refused permission gives false.
            meter.accessible = device != nullptr || !permissionRefused(errno);
            if (device != nullptr) {
                hid_close(device);
            }
        }
    }
    // No hid_exit: a meter device of this process may be using the library.
    return meters;
}

HidMeterDevice::HidMeterDevice(Clock& clock, QString serialNumber)
    : clock_(clock), serialNumber_(std::move(serialNumber)) {}

HidMeterDevice::~HidMeterDevice() {
    close();
    // hid_exit runs only when this object's open started the library, and only after the handle
    // has been closed.
    if (initialised_) {
        hid_exit();
    }
}

int HidMeterDevice::close() {
    if (device_ != nullptr) {
        hid_close(device_);
        device_ = nullptr;
    }
    // Closing twice is harmless: device_ is null after the first close, and the result is 0 either
    // way.
    return 0;
}

int HidMeterDevice::flushInput() {
    if (device_ == nullptr) {
        return 1;
    }
    std::array<unsigned char, InputReportCapacity> report{};
    // A zero time-out makes each read return at once, so the loop stops at the first empty read or
    // error; MaxFlushedReports bounds it when reports keep arriving.
    for (int i = 0; i < MaxFlushedReports; ++i) {
        if (hid_read_timeout(device_, report.data(), report.size(), 0) <= 0) {
            break;
        }
    }
    return 0;
}

int HidMeterDevice::getSerialNumber(int /*index*/, std::span<char> buffer) {
    if (buffer.empty()) {
        return 1;
    }
    // The buffer holds empty text on every later failure, so a caller never reads bytes left from
    // before.
    buffer[0] = '\0';
    if (device_ == nullptr) {
        return 1;
    }
    std::array<wchar_t, 256> text{};
    if (hid_get_serial_number_string(device_, text.data(), text.size()) != 0) {
        return 1;
    }
    // The last character is forced to NUL in case the library filled the whole array without one.
    text.back() = L'\0';
    serialNumberToLatin1(text.data(), buffer);
    return 0;
}

const AttachedMeter* HidMeterDevice::chooseMeter(const std::vector<AttachedMeter>& meters) {
    // A requested serial number is strict: if it is absent, nothing is opened, even when exactly
    // one other meter is attached.
    if (!serialNumber_.isEmpty()) {
        for (const AttachedMeter& meter : meters) {
            if (meter.serialNumber == serialNumber_) {
                return &meter;
            }
        }
        // With nothing attached problem_ stays empty, and open logs "none attached".
        if (!meters.empty()) {
            problem_ = QStringLiteral("no meter with the serial number %1 is attached; the "
                                      "meters attached have the serial numbers %2.")
                           .arg(serialNumber_, serialNumbers(meters));
        }
        return nullptr;
    }
    if (meters.size() == 1) {
        return &meters.front();
    }
    if (meters.empty()) {
        return nullptr; // not plugged in: no more to say than "No Connection"
    }
    // Example: meter A was opened, then B was plugged in. A is still listed, so A is returned and
    // B is ignored.
    if (lastOpened_) {
        for (const AttachedMeter& meter : meters) {
            if (sameMeter(meter, *lastOpened_)) {
                return &meter;
            }
        }
    }
    problem_ = QStringLiteral("%1 meters are attached (serial numbers %2), and KOR57 talks to "
                              "one at a time: choose one with --device hid:SERIAL, or unplug "
                              "the others.")
                   .arg(meters.size())
                   .arg(serialNumbers(meters));
    return nullptr;
}

int HidMeterDevice::open(quint16 vendorId, quint16 productId) {
    // A previous handle is closed and the previous problem cleared first, so a failed open leaves
    // the device closed and openProblem describes this attempt only.
    close();
    problem_.clear();
    if (!initialised_) {
        if (hid_init() != 0) {
            problem_ = QStringLiteral("the USB HID library could not start: %1")
                           .arg(fromWide(hid_error(nullptr)));
            return 1;
        }
        initialised_ = true;
    }
    // The list is taken again on every open, so meters plugged in or removed since the last open
    // are seen.
    const std::vector<AttachedMeter> meters = enumerateMeters(vendorId, productId);
    const AttachedMeter* meter = chooseMeter(meters);
    if (meter == nullptr) {
        qCDebug(lcLink).noquote() << "USB: no meter opened:"
                                  << (problem_.isEmpty() ? QStringLiteral("none attached")
                                                         : problem_);
        return 1;
    }
    // hidapi keeps the reason of a failed open in errno (from the system's open) and in
    // hid_error's text; only a refused permission has advice to give.
    errno = 0;
    device_ = hid_open_path(meter->path.constData());
    if (device_ == nullptr) {
        // errno is saved at once, before the calls that build the message can change it.
        const int reason = errno;
        problem_ = permissionRefused(reason)
                       ? meterPermissionText(*meter)
                       : QStringLiteral("the meter %1 could not be opened: %2")
                             .arg(attachedMeterName(*meter), fromWide(hid_error(nullptr)));
        qCDebug(lcLink).noquote() << "USB:" << problem_;
        return 1;
    }
    qCDebug(lcLink).noquote() << "USB: opened" << attachedMeterName(*meter);
    // Kept for chooseMeter, so that later opens stay with this meter when others are attached.
    lastOpened_ = *meter;
    return 0;
}

int HidMeterDevice::read(std::span<quint8> buffer) {
    if (device_ == nullptr) {
        return 1;
    }
    ReplyAssembler assembler(buffer.size());
    // One deadline covers the whole block. Example: with 1000 ms, a first report after 300 ms
    // leaves 700 ms for the rest. A read time-out of 0 fails at the first check.
    const qint64 deadline = clock_.tickMs() + readTimeoutMs_;
    std::array<unsigned char, InputReportCapacity> report{};
    while (!assembler.complete()) {
        const qint64 left = deadline - clock_.tickMs();
        if (left <= 0) {
            return 1;
        }
        // Each wait is capped at both 1000 ms and the time left. A wait that times out returns 0
        // bytes, which adds nothing, and the loop recomputes the time left.
        const int got = hid_read_timeout(device_, report.data(), report.size(),
                                         static_cast<int>(std::min<qint64>(left, 1000)));
        if (got < 0) {
            return 1;
        }
        assembler.add(std::span<const quint8>(report.data(), static_cast<std::size_t>(got)));
    }
    // The caller's buffer is written only when the block is complete, so a failed read leaves what
    // it held before.
    std::copy(assembler.block().begin(), assembler.block().end(), buffer.begin());
    return 0;
}

int HidMeterDevice::setTimeouts(int readMs, int /*writeMs*/) {
    // A negative read time-out is refused and the current one is kept; writeMs is ignored.
    if (device_ == nullptr || readMs < 0) {
        return 1;
    }
    readTimeoutMs_ = readMs;
    return 0;
}

int HidMeterDevice::writeReports(std::span<const quint8> bytes) {
    if (device_ == nullptr) {
        return 1;
    }
    // Reports go out in order, and the first failing write stops the rest, so a block can be sent
    // only in part.
    for (const auto& report : frameOutputReports(bytes)) {
        if (hid_write(device_, report.data(), report.size()) < 0) {
            return 1;
        }
    }
    return 0;
}

int HidMeterDevice::writeCommand(std::span<const quint8> command) {
    return writeReports(command);
}

int HidMeterDevice::writeData(std::span<const quint8> block) {
    return writeReports(block);
}

} // namespace kor57
