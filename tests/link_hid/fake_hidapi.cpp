/*
 * Replaces the hidapi C functions in tests with a simulated bus of meters driven by a manual
 * clock. Every hid_* function goes through FakeHidAccess to the current FakeHidBus, which owns the
 * meters and all open handles. A written output report goes to a FakeHidMeter, which passes it to
 * its SimulatedMeter either as a command or as part of the data block that follows a clock-set
 * command. The meter's reply is cut into 8-byte input reports, each stamped with an arrival time.
 * deliver then moves the arrived reports into every handle open on that meter's current node.
 * Reads move the manual clock forward instead of sleeping, and wrong calls are noted as misuse for
 * tests to check.
 */
#include "link_hid/fake_hidapi.h"

#include "link/meter_protocol.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

// An open handle: the meter it was opened on, under which path, and the input reports that
// arrived for it.
struct hid_device_ {
    kor57::test::FakeHidMeter* meter = nullptr;
    // Node number at the time of opening; a replug gives the meter a new one, so this handle stays
    // dead afterwards.
    int node = 0;
    // Reports delivered to this handle and not yet read.
    std::deque<std::array<quint8, 8>> input;
    // Per-handle text that hid_error returns for this handle.
    std::wstring error = L"Success";
};

namespace kor57::test {

namespace {

// Set by the FakeHidBus constructor; every hid_* function dereferences it, so a bus must exist
// while they are called.
FakeHidBus* currentBus = nullptr;

// The meter's report length, and an output report with its report number before it.
constexpr std::size_t ReportLength = 8;
// 9 bytes; hid_write accepts only this length, with report number 0 in the first byte.
constexpr std::size_t OutputReportLength = ReportLength + 1;

} // namespace

// What the hid_* functions reach inside the bus and its meters.
struct FakeHidAccess {
    static FakeHidBus& bus() { return *currentBus; }
    static void deliver() { bus().deliver(); }

    // The open handle, or null (noted as misuse) when dev is not one.
    static hid_device* handle(hid_device* dev, const char* call) {
        FakeHidBus& b = bus();
        // Delivering here means every call that checks a handle also replugs due meters and hands
        // over due reports.
        b.deliver();
        const auto at = std::find_if(b.handles_.begin(), b.handles_.end(),
                                     [dev](const auto& h) { return h.get() == dev; });
        if (at == b.handles_.end()) {
            b.misuse_ << QStringLiteral("%1 on a handle that is not open").arg(call);
            return nullptr;
        }
        return dev;
    }

    // Whether the handle's device node is still there.
    static bool alive(const hid_device* dev) {
        // Example: a handle opened on node 3 stays dead after a replug to node 5, even though the
        // meter is plugged in again.
        return dev->meter->plugged_ && dev->meter->node_ == dev->node;
    }

    // Only plugged meters match, so a path from before an unplug finds nothing.
    static FakeHidMeter* attached(const char* path) {
        for (const auto& meter : bus().meters_) {
            if (meter->plugged_ && meter->path() == path) {
                return meter.get();
            }
        }
        return nullptr;
    }

    // The bus-wide error is kept as a wide string, so the pointer from error() stays valid until
    // the next setError.
    static void setError(const QString& text) { bus().error_ = text.toStdWString(); }
    static const wchar_t* error() { return bus().error_.c_str(); }
    static bool initFails() { return bus().initFails_; }
    // Counts lists handed out minus lists freed; misuse() reports any count other than zero.
    static void countEnumeration(int change) { bus().enumerationsOpen_ += change; }
    // The handle's owning pointer is erased, which frees it; an unknown handle is noted as misuse
    // and nothing is freed.
    static void close(hid_device* dev) {
        if (handle(dev, "hid_close") != nullptr) {
            std::erase_if(bus().handles_, [dev](const auto& h) { return h.get() == dev; });
        }
    }

    // A refused permission sets a hidapi-style message and errno EACCES, and creates no handle.
    static hid_device* open(FakeHidMeter& meter) {
        if (meter.permissionRefused_) {
            setError(QStringLiteral("Failed to open a device with path '%1': Permission denied")
                         .arg(QString::fromLatin1(meter.path())));
            errno = EACCES;
            return nullptr;
        }
        auto handle = std::make_unique<hid_device_>();
        handle->meter = &meter;
        handle->node = meter.node_;
        ++meter.opens_;
        bus().handles_.push_back(std::move(handle));
        return bus().handles_.back().get();
    }

    // Allocated with new[] so hid_free_enumeration can release it with delete[].
    static wchar_t* wide(const QString& text) {
        const std::wstring w = text.toStdWString();
        auto* copy = new wchar_t[w.size() + 1];
        std::copy(w.begin(), w.end(), copy);
        copy[w.size()] = L'\0';
        return copy;
    }

    // A zero vendor or product id matches anything, as in hidapi. Any other id than the meter's
    // lists nothing; otherwise every plugged meter is listed in plug-in order.
    static std::vector<FakeHidMeter*> listed(unsigned short vendorId, unsigned short productId) {
        std::vector<FakeHidMeter*> meters;
        if ((vendorId != 0 && vendorId != MeterVendorId) ||
            (productId != 0 && productId != MeterProductId)) {
            return meters;
        }
        for (const auto& meter : bus().meters_) {
            if (meter->plugged_) {
                meters.push_back(meter.get());
            }
        }
        return meters;
    }

    static int read(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
        if (handle(dev, "hid_read_timeout") == nullptr) {
            return -1;
        }
        FakeHidBus& b = bus();
        // hid_read passes -1, so a read that would block is noted and treated as a poll.
        if (milliseconds < 0) {
            b.misuse_ << QStringLiteral("a read without time-out");
            milliseconds = 0;
        }
        // Waits only when nothing is queued. The clock moves to the earliest arrival, capped by
        // the time-out. For example, with a 1000 ms time-out and a report due in 30 ms, it moves
        // 30 ms; if the report is already due, it moves 0.
        if (alive(dev) && dev->input.empty() && milliseconds > 0) {
            // Waits for the next answer on its way, or the whole time-out.
            const qint64 now = b.clock_.tickMs();
            qint64 wait = milliseconds;
            for (const auto& report : dev->meter->inFlight_) {
                wait = std::min(wait, std::max<qint64>(0, report.arrivalMs - now));
            }
            b.clock_.advanceMs(wait);
            b.deliver();
        }
        // Checked after the wait, so a meter unplugged while waiting fails the read even if input
        // was queued.
        if (!alive(dev)) {
            dev->error = L"No such device";
            return -1;
        }
        if (dev->input.empty()) {
            // No report in time gives 0, as a hidapi time-out does.
            return 0;
        }
        const std::array<quint8, 8> report = dev->input.front();
        dev->input.pop_front();
        ++dev->meter->reportsRead_;
        // A buffer shorter than 8 bytes gets the start of the report, and the rest is lost.
        const std::size_t count = std::min(length, report.size());
        std::memcpy(data, report.data(), count);
        return static_cast<int>(count);
    }

    static int write(hid_device* dev, const unsigned char* data, size_t length) {
        if (handle(dev, "hid_write") == nullptr) {
            return -1;
        }
        FakeHidBus& b = bus();
        // data[0] is put in the message only when there is a byte to read; otherwise -1 is shown.
        if (length != OutputReportLength || data == nullptr || data[0] != 0) {
            b.misuse_ << QStringLiteral("an output report of %1 bytes with the report number %2")
                             .arg(length)
                             .arg(data != nullptr && length > 0 ? data[0] : -1);
            return -1;
        }
        FakeHidMeter& meter = *dev->meter;
        // Counts down once per written report, and unplugs before taking the report that reaches
        // zero. A value of 3 lets two reports through and fails the third with No such device.
        if (alive(dev) && meter.unplugAtReport_ > 0 && --meter.unplugAtReport_ == 0) {
            b.unplug(meter);
        }
        if (!alive(dev)) {
            dev->error = L"No such device";
            return -1;
        }
        ++meter.reportsWritten_;
        // The meter gets the 8 payload bytes without the report number.
        meter.takeOutputReport(data + 1);
        return static_cast<int>(length);
    }
};

FakeHidMeter::FakeHidMeter(FakeHidBus& bus, std::unique_ptr<SimulatedMeter> meter, QString serial,
                           int node)
    : bus_(bus), meter_(std::move(meter)), serial_(std::move(serial)), node_(node) {
    // The simulated meter stays open while it is plugged in; it answers at once and the bus
    // times the answer's reports.
    meter_->open(MeterVendorId, MeterProductId);
    meter_->setTimeouts(0, 0);
}

// Derived from the current node, so a replugged meter appears under a new path, e.g. node 2 gives
// /dev/hidraw2.
QByteArray FakeHidMeter::path() const {
    return QByteArray("/dev/hidraw") + QByteArray::number(node_);
}

void FakeHidMeter::takeOutputReport(const unsigned char* payload) {
    // A report that is part of a data block is never read as a command, even if its bytes look
    // like one.
    if (awaitingBlock_) {
        block_.insert(block_.end(), payload, payload + ReportLength);
        if (block_.size() >= static_cast<std::size_t>(BlockLength)) {
            // Padding beyond BlockLength in the last report is cut off before the block is handed
            // over.
            block_.resize(BlockLength);
            meter_->writeData(block_);
            ++blocksWritten_;
            block_.clear();
            awaitingBlock_ = false;
            collectReply();
        }
        return;
    }
    const std::span<const quint8> command(payload, CommandLength);
    meter_->writeCommand(command);
    // A data block is expected only when the start, code and end bytes all match a clock-set
    // command.
    awaitingBlock_ = command[CommandByte::Start] == CommandStart &&
                     command[CommandByte::Code] == MeterCommand::ClockSet &&
                     command[CommandByte::End] == CommandEnd;
    collectReply();
}

void FakeHidMeter::collectReply() {
    std::array<quint8, BlockLength> reply{};
    if (meter_->read(reply) != 0) {
        return; // nothing to answer
    }
    // A dropped reply has still been read from the simulator, so its state moves on while the host
    // never sees the answer.
    if (droppedReplies_ > 0) {
        --droppedReplies_;
        return;
    }
    qint64 delay = FakeReplyLatencyMs;
    if (delayedReplies_ > 0) {
        --delayedReplies_;
        delay = replyDelayMs_;
    }
    const qint64 arrival = bus_.clock_.tickMs() + delay;
    // Every report of one reply shares a single arrival time, so all of them become due together.
    for (std::size_t at = 0; at < reply.size(); at += ReportLength) {
        InputReport report;
        std::copy_n(reply.begin() + static_cast<std::ptrdiff_t>(at), ReportLength,
                    report.bytes.begin());
        report.arrivalMs = arrival;
        inFlight_.push_back(report);
    }
}

// Buses stack: each new one becomes current and its destructor restores the one before, so nested
// buses must end in reverse order.
FakeHidBus::FakeHidBus(ManualClock& clock) : clock_(clock), previous_(currentBus) {
    currentBus = this;
}

FakeHidBus::~FakeHidBus() {
    currentBus = previous_;
}

FakeHidMeter& FakeHidBus::plugIn(const QString& serialNumber, const QString& simulatorOptions) {
    QString error;
    std::unique_ptr<SimulatedMeter> meter = createSimulatedMeter(simulatorOptions, clock_, &error);
    // Bad options are noted as misuse and a default simulator is used, so the test continues and
    // fails on misuse().
    if (meter == nullptr) {
        misuse_ << QStringLiteral("simulator options: %1").arg(error);
        meter = createSimulatedMeter(QString(), clock_);
    }
    meters_.push_back(std::unique_ptr<FakeHidMeter>(
        new FakeHidMeter(*this, std::move(meter), serialNumber, nextNode_++)));
    return *meters_.back();
}

void FakeHidBus::unplug(FakeHidMeter& meter) {
    meter.plugged_ = false;
    meter.unpluggedAtMs_ = clock_.tickMs();
    // Replies in flight and any half-sent block are discarded; open handles stay but are no longer
    // alive.
    meter.inFlight_.clear();
    meter.awaitingBlock_ = false;
    meter.block_.clear();
    meter.meter_->close();
}

void FakeHidBus::plugBackIn(FakeHidMeter& meter) {
    meter.plugged_ = true;
    meter.node_ = nextNode_++;
    // -1 cancels any scheduled replug so deliver does not plug it in again.
    meter.replugAfterMs_ = -1;
    meter.meter_->open(MeterVendorId, MeterProductId);
    meter.meter_->setTimeouts(0, 0);
}

void FakeHidBus::deliver() {
    const qint64 now = clock_.tickMs();
    for (const auto& meter : meters_) {
        if (!meter->plugged_ && meter->replugAfterMs_ >= 0 &&
            now - meter->unpluggedAtMs_ >= meter->replugAfterMs_) {
            plugBackIn(*meter);
        }
        auto& flight = meter->inFlight_;
        // stable_partition keeps due reports in their original order at the front.
        const auto arrived = std::stable_partition(
            flight.begin(), flight.end(), [now](const auto& r) { return r.arrivalMs <= now; });
        for (auto it = flight.begin(); it != arrived; ++it) {
            for (const auto& handle : handles_) {
                // Each matching handle gets its own copy; reports arriving while no handle is open
                // on the node are erased without being delivered.
                if (handle->meter == meter.get() && handle->node == meter->node_) {
                    handle->input.push_back(it->bytes);
                }
            }
        }
        flight.erase(flight.begin(), arrived);
    }
}

QStringList FakeHidBus::misuse() const {
    QStringList all = misuse_;
    // Appended at query time, so freeing a list later clears this entry.
    if (enumerationsOpen_ != 0) {
        all << QStringLiteral("%1 enumeration(s) not freed").arg(enumerationsOpen_);
    }
    return all;
}

} // namespace kor57::test

using kor57::test::FakeHidAccess;

extern "C" {

int hid_init(void) {
    // Fails only when the bus is set to make init fail.
    return FakeHidAccess::initFails() ? -1 : 0;
}

int hid_exit(void) {
    return 0;
}

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    FakeHidAccess::deliver();
    hid_device_info* first = nullptr;
    // link always points at the next pointer to fill, which appends in order without a tail
    // search.
    hid_device_info** link = &first;
    for (kor57::test::FakeHidMeter* meter : FakeHidAccess::listed(vendor_id, product_id)) {
        auto* info = new hid_device_info{};
        const QByteArray path = meter->path();
        info->path = new char[static_cast<std::size_t>(path.size()) + 1];
        // Copies the terminator too, which size() leaves out.
        std::memcpy(info->path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
        info->vendor_id = kor57::MeterVendorId;
        info->product_id = kor57::MeterProductId;
        info->serial_number = FakeHidAccess::wide(meter->serialNumber());
        info->product_string = FakeHidAccess::wide(QStringLiteral("Sound Level Meter"));
        // manufacturer_string stays null from value-initialisation, and delete[] on null in the
        // free function does nothing.
        info->interface_number = 0;
        *link = info;
        link = &info->next;
    }
    // Only a non-empty list is counted, matching the free function, which counts only non-null
    // lists.
    if (first != nullptr) {
        FakeHidAccess::countEnumeration(1);
    }
    return first;
}

void hid_free_enumeration(struct hid_device_info* devs) {
    if (devs != nullptr) {
        FakeHidAccess::countEnumeration(-1);
    }
    while (devs != nullptr) {
        hid_device_info* next = devs->next;
        delete[] devs->path;
        delete[] devs->serial_number;
        delete[] devs->manufacturer_string;
        delete[] devs->product_string;
        delete devs;
        devs = next;
    }
}

hid_device* hid_open_path(const char* path) {
    FakeHidAccess::deliver();
    kor57::test::FakeHidMeter* meter = FakeHidAccess::attached(path);
    // An unknown path, or the path of an unplugged meter, fails with errno ENOENT.
    if (meter == nullptr) {
        FakeHidAccess::setError(QStringLiteral("Failed to open a device with path '%1': No such "
                                               "file or directory")
                                    .arg(QString::fromLocal8Bit(path)));
        errno = ENOENT;
        return nullptr;
    }
    return FakeHidAccess::open(*meter);
}

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id,
                     const wchar_t* serial_number) {
    FakeHidAccess::deliver();
    for (kor57::test::FakeHidMeter* meter : FakeHidAccess::listed(vendor_id, product_id)) {
        // A null serial opens the first listed meter; otherwise the first meter whose serial
        // matches exactly.
        if (serial_number == nullptr ||
            meter->serialNumber() == QString::fromWCharArray(serial_number)) {
            return FakeHidAccess::open(*meter);
        }
    }
    FakeHidAccess::setError(QStringLiteral("No HID devices with requested VID/PID/serial_number"));
    return nullptr;
}

void hid_close(hid_device* dev) {
    FakeHidAccess::close(dev);
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    return FakeHidAccess::write(dev, data, length);
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
    return FakeHidAccess::read(dev, data, length, milliseconds);
}

int hid_read(hid_device* dev, unsigned char* data, size_t length) {
    return FakeHidAccess::read(dev, data, length, -1);
}

int hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    if (FakeHidAccess::handle(dev, "hid_get_serial_number_string") == nullptr ||
        !FakeHidAccess::alive(dev) || string == nullptr || maxlen == 0) {
        return -1;
    }
    const std::wstring serial = dev->meter->serialNumber().toStdWString();
    // Truncates to maxlen-1 characters plus a terminator; with maxlen 4, "KOR0002" gives "KOR".
    const std::size_t count = std::min(serial.size(), maxlen - 1);
    std::copy_n(serial.begin(), count, string);
    string[count] = L'\0';
    return 0;
}

const wchar_t* hid_error(hid_device* dev) {
    // Null means the last bus-wide error, as set by the failed opens above.
    if (dev == nullptr) {
        return FakeHidAccess::error();
    }
    // An unknown handle gives an empty string and is noted as misuse.
    return FakeHidAccess::handle(dev, "hid_error") != nullptr ? dev->error.c_str() : L"";
}

} // extern "C"
