/*
 * Carries out the "monitor" command: it parses its options, opens the meter and prints one line
 * per live reading. MonitorDevice drives a fixed-interval loop in which each pass runs one
 * MainTimerTick over the shared supervision and link state. Connection changes are reported on
 * err, and each decoded reply updates the panel state and becomes a MonitorLine on out. The loop
 * ends with 0 once the requested count of lines was printed, or with 1 after SilenceLimitMs
 * without a reading.
 */
#include "cli/monitor_command.h"

#include "cli/meter_devices.h"
#include "live/connection_supervisor.h"
#include "session/device_arguments.h"
#include "session/device_factory.h"

#include <QLocale>

namespace kor57::cli {

namespace {

// How long the monitor waits for a reading before it gives up.
constexpr qint64 SilenceLimitMs = 10'000;

// Six digits become HH:MM:SS, with a colon before digits 2 and 4; for example {1,2,3,4,5,6} gives
// "12:34:56". A digit outside 0..9 is shown as '-'.
QString clockText(const PanelState& state) {
    QString text;
    for (int i = 0; i < 6; ++i) {
        if (i == 2 || i == 4) {
            text += ':';
        }
        const int digit = state.clockDigits[static_cast<std::size_t>(i)];
        text += (digit >= 0 && digit <= 9) ? QChar('0' + digit) : QChar('-');
    }
    return text;
}

// The code is read only in MAX/MIN mode; 0x11, 0x22 and 0x44 have names, and any other code shows
// "-", as it does outside that mode.
QString maxMinText(const PanelState& state) {
    if (!state.maxMinMode) {
        return QStringLiteral("-");
    }
    switch (state.maxMinCode) {
    case 0x11:
        return QStringLiteral("MAX");
    case 0x22:
        return QStringLiteral("MIN");
    case 0x44:
        return QStringLiteral("MAX/MIN");
    default:
        return QStringLiteral("-");
    }
}

} // namespace

std::optional<MonitorOptions> ParseMonitorOptions(const QStringList& arguments, QString* error) {
    MonitorOptions options;
    bool deviceChosen = false;
    QString deviceError;
    // The error pointer may be null; the parse then only fails.
    auto fail = [&](const QString& text) {
        if (error) {
            *error = text;
        }
        return std::optional<MonitorOptions>{};
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments[i];
        // The device options may take the next argument as well and move i past it. A wrong value
        // is reported through deviceError.
        if (TakeDeviceArgument(arguments, i, options.device, deviceChosen, deviceError)) {
            if (!deviceError.isEmpty()) {
                return fail(deviceError);
            }
        } else if (a == "--count") {
            bool ok = false;
            // A missing or non-numeric value leaves ok false, so "--count" at the end, "--count
            // abc" and "--count 0" are all refused.
            const int n = i + 1 < arguments.size() ? arguments[i + 1].toInt(&ok) : 0;
            if (!ok || n < 1) {
                return fail("--count takes a whole number of readings, 1 or more");
            }
            options.count = n;
            ++i;
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    // simulate and simulatorOptions are derived from the device request after all arguments were
    // read.
    options.simulate = options.device.choice == DeviceChoice::Simulated;
    options.simulatorOptions = options.device.simulatorOptions;
    return options;
}

QString MonitorLine(const PanelState& state) {
    // The C locale keeps the decimal point a '.' whatever the user's locale; for example
    // levelTenths 735 prints "73.5".
    const QString level = QLocale::c().toString(state.levelTenths / 10.0, 'f', 1);
    return QStringList{clockText(state),
                       level,
                       state.showdBC ? QStringLiteral("dBC") : QStringLiteral("dBA"),
                       state.showSLOW ? QStringLiteral("SLOW") : QStringLiteral("FAST"),
                       state.rangeLow + '-' + state.rangeHigh,
                       maxMinText(state),
                       state.MeterRecording ? QStringLiteral("REC") : QStringLiteral("-")}
        .join('\t');
}

int MonitorDevice(MeterDevice& device, Clock& clock, std::optional<int> count, std::FILE* out,
                  std::FILE* err) {
    SupervisionState supervision;
    LinkState link;
    PanelState panel = StartUpPanelState();
    // No seconds byte is 0xFF, so the first reading draws the meter's clock at once.
    panel.LastClockSecond = 0xFF;
    int printed = 0;
    bool everConnected = false;
    // The silence limit counts from the start, so a meter that never answers also ends the loop
    // after 10 s.
    qint64 lastReading = clock.tickMs();
    qint64 nextTick = clock.tickMs();

    for (;;) {
        const TickEvent event = MainTimerTick(supervision, link, device);
        switch (event) {
        case TickEvent::Connected:
            everConnected = true;
            std::fprintf(err, "%s\n", qPrintable(OnConnectionText));
            break;
        case TickEvent::Disconnected:
            std::fprintf(err, "%s\n", qPrintable(NoConnectionText));
            break;
        case TickEvent::ReplyReady:
            // The previous panel state goes into the decoder together with the 32 reply bytes, and
            // the result replaces it.
            panel = DecodeLiveReply(std::span<const quint8, 32>(link.MainReplyBuffer.bytes), panel);
            std::fprintf(out, "%s\n", qPrintable(MonitorLine(panel)));
            std::fflush(out);
            lastReading = clock.tickMs();
            // Without a count the loop runs until the silence limit. With a count of 3 it returns
            // 0 right after the third line.
            if (count && ++printed >= *count) {
                return 0;
            }
            break;
        case TickEvent::Nothing:
        case TickEvent::ReplyIgnored:
            break;
        }
        if (clock.tickMs() - lastReading >= SilenceLimitMs) {
            if (everConnected) {
                std::fprintf(err, "kor57-cli: the meter gave no reading for 10 s: its replies "
                                  "failed or it was unplugged.\n");
            } else {
                std::fprintf(
                    err, "kor57-cli: no meter answered for 10 s. Is the meter plugged in and "
                         "switched on, and may this user open it (see the README's udev rule)?\n");
            }
            // The generic message comes first; the device may then add a specific reason, such as
            // a refused permission.
            ExplainOpenProblem(device, "monitor", err);
            return 1;
        }
        // Ticks follow a fixed schedule so that slow passes do not shift later ticks. When the
        // loop falls behind, the schedule restarts from now rather than running the missed ticks
        // at once.
        nextTick += MainTimerIntervalMs;
        const qint64 wait = nextTick - clock.tickMs();
        if (wait > 0) {
            clock.sleepMs(static_cast<int>(wait));
        } else {
            nextTick = clock.tickMs();
        }
    }
}

int RunMonitor(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    const auto options = ParseMonitorOptions(arguments, &error);
    if (!options) {
        std::fprintf(err, "kor57-cli monitor: %s\n", qPrintable(error));
        return 2;
    }
    SystemClock clock;
    // A device that cannot be opened is reported like a usage error, with exit 2.
    auto device = openMeterDevice(options->device, clock, &error);
    if (!device) {
        std::fprintf(err, "kor57-cli monitor: %s\n", qPrintable(error));
        return 2;
    }
    return WithTrafficLogStatus(MonitorDevice(*device, clock, options->count, out, err), *device,
                                "monitor", err);
}

} // namespace kor57::cli
