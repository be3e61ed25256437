/*
 * Carries out the meter set-up commands: info, set-clock, set-interval and erase. Each Run*
 * function parses the arguments with parseSetupArguments and refuses stray words with exit 2. It
 * then opens a simulated or HID meter through openDevice and hands it to the matching operation.
 * Each operation runs one exchange with the meter and passes the status to report, which prints
 * the success message on out or the explained failure on err and gives 0 or 1. Erasing first needs
 * a live reading showing that the meter is not recording, and then a confirmation.
 */
#include "cli/setup_commands.h"

#include "cli/meter_devices.h"
#include "link/command_exchange.h"
#include "link/command_packet.h"
#include "link/link_messages.h"
#include "logger/logger_setup.h"
#include "platform/terminal.h"
#include "session/device_arguments.h"
#include "session/device_factory.h"

#include <QTextStream>
#include <memory>
#include <optional>

namespace kor57::cli {

namespace {

// The shortest recording interval the meter is given, in seconds.
constexpr int MinIntervalSeconds = 1;

// Each line is flushed so that lines on out and err keep the order in which they were written.
void printLine(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void complain(std::FILE* err, const char* command, const QString& text) {
    std::fprintf(err, "kor57-cli %s: ", command);
    printLine(err, text);
}

// The result of one operation: its message on out for success; for a failure the message with
// its status and what the status means on err, and why the meter could not be opened when that
// is known.
int report(const MeterDevice& device, int status, const QString& message, const char* command,
           std::FILE* out, std::FILE* err) {
    // A message that is empty or only spaces still means success, with nothing printed.
    if (status == StatusCode::Success) {
        if (!message.trimmed().isEmpty()) {
            printLine(out, message.trimmed());
        }
        return 0;
    }
    complain(err, command, WithStatusExplanation(MessageWithStatus(message, status), status));
    ExplainOpenProblem(device, command, err);
    return 1;
}

// The arguments every set-up command takes: the device, and the words and flags it wants.
struct SetupArguments {
    bool simulate = false;
    QString simulatorOptions;
    QString hidSerial; // --device hid:SERIAL
    bool yes = false;
    // The arguments that are not options, in the order given.
    QStringList words;
};

std::optional<SetupArguments> parseSetupArguments(const QStringList& arguments, bool takesYes,
                                                  QString& error) {
    SetupArguments parsed;
    bool deviceChosen = false;
    // A second device option is an error, for example "--simulate --device hid".
    const auto chooseDevice = [&]() {
        if (deviceChosen) {
            error = QStringLiteral("choose one device: --simulate or --device hid");
            return false;
        }
        deviceChosen = true;
        return true;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--simulate" || a.startsWith(u"--simulate=")) {
            if (!chooseDevice()) {
                return std::nullopt;
            }
            parsed.simulate = true;
            // For a plain "--simulate" the value starts past the end of the argument, so
            // simulatorOptions is empty; "--simulate=x" gives "x".
            parsed.simulatorOptions = a.mid(QStringLiteral("--simulate=").size());
        } else if (a == u"--device" || a.startsWith(u"--device=")) {
            if (!chooseDevice()) {
                return std::nullopt;
            }
            // TakeHidDevice may consume the following argument and move i past it.
            if (!TakeHidDevice(arguments, i, parsed.hidSerial)) {
                error = QStringLiteral("--device takes the value hid or hid:SERIAL");
                return std::nullopt;
            }
        } else if (takesYes && a == u"--yes") {
            parsed.yes = true;
        } else if (a.startsWith(u"--")) {
            error = QStringLiteral("unknown option \"%1\"").arg(a);
            return std::nullopt;
        } else {
            parsed.words << a;
        }
    }
    // Every failing path above sets error, so callers may dereference the result whenever error
    // stays empty.
    return parsed;
}

// Parses the arguments and opens the device; on failure the message is on err.
std::unique_ptr<MeterDevice> openDevice(const SetupArguments& arguments, Clock& clock,
                                        const char* command, std::FILE* err) {
    QString error;
    DeviceRequest request;
    // With no device option given, the HID meter is used.
    request.choice = arguments.simulate ? DeviceChoice::Simulated : DeviceChoice::Hid;
    request.simulatorOptions = arguments.simulatorOptions;
    request.hidSerial = arguments.hidSerial;
    auto device = openMeterDevice(request, clock, &error);
    if (!device) {
        complain(err, command, error);
    }
    return device;
}

// The recording interval the user gave, in seconds: MM:SS from 00:01 to 01:00, as the set-up
// window's hint says. An interval of no time records nothing a meter could keep apart, so it is
// refused like any other value outside the window's range. Nothing, with the message on err.
std::optional<int> intervalArgument(const QString& minutesColonSeconds, std::FILE* err) {
    const std::optional<int> seconds = ParseRecordingInterval(minutesColonSeconds);
    // A parsed "00:00" gives 0 seconds and is refused here; "00:30" gives 30.
    if (!seconds || *seconds < MinIntervalSeconds) {
        complain(err, "set-interval",
                 QStringLiteral("%1: \"%2\" is not an interval from 00:01 to 01:00 (MM:SS, for "
                                "example 00:30); nothing was sent to the meter")
                     .arg(QString::fromUtf16(MsgInvalidInput), minutesColonSeconds));
        return std::nullopt;
    }
    return seconds;
}

// Asks on the terminal: "y" or "yes" confirms.
bool askOnTerminal(std::FILE* err) {
    // The question goes to err so that out holds only results.
    std::fputs(QStringLiteral("%1 [y/N] ").arg(QString::fromUtf16(MsgEraseQuestion)).toUtf8(), err);
    std::fflush(err);
    QTextStream in(stdin);
    // Case and surrounding spaces are ignored, so " Yes " confirms; an empty line or end of input
    // refuses.
    const QString answer = in.readLine().trimmed().toLower();
    return answer == u"y" || answer == u"yes";
}

} // namespace

int PrintMeterInformation(MeterDevice& device, std::FILE* out, std::FILE* err) {
    ReplyBuffer reply;
    QByteArray serialNumber;
    const int status = MeterInformationExchange(device, reply, serialNumber);
    // The device is closed right after the exchange, before anything is formatted or reported.
    device.close();
    if (status != StatusCode::Success) {
        return report(device, status, InformationMessage(status), "info", out, err);
    }
    const MeterInformation info = FormatMeterInformation(reply, serialNumber);
    const std::pair<const char*, QString> fields[] = {
        {"Meter Time:", info.meterTime},
        {"Recording Interval:", info.interval},
        {"Memory Available:", info.memoryAvailable},
        {"Data Sets In Memory:", info.dataSets},
        {"FirmWare Version:", info.version},
        {"SN:", info.serialNumber},
        {"94dB cali:", info.calibration94},
        {"70dB cali", info.calibration70},
    };
    for (const auto& [label, value] : fields) {
        printLine(out, QString::fromLatin1(label) + u'\t' + value);
    }
    return 0;
}

int SetMeterClock(MeterDevice& device, Clock& clock, std::FILE* out, std::FILE* err) {
    LinkState link;
    const int status =
        SetClockExchange(device, link.SetupCommandPacket, link.SetupReplyBuffer, clock.now());
    device.close();
    return report(device, status, ClockSetMessage(status), "set-clock", out, err);
}

int SetMeterInterval(MeterDevice& device, const QString& minutesColonSeconds, std::FILE* out,
                     std::FILE* err) {
    // The interval is checked again here, so direct callers also get exit 2 for a wrong value,
    // without anything being sent.
    const std::optional<int> seconds = intervalArgument(minutesColonSeconds, err);
    if (!seconds) {
        return 2;
    }
    LinkState link;
    const int status = SetRecordingIntervalExchange(device, link.SetupCommandPacket,
                                                    link.SetupReplyBuffer, *seconds);
    return report(device, status, IntervalSetMessage(status), "set-interval", out, err);
}

int EraseMeterMemory(MeterDevice& device, const std::function<bool()>& confirm, std::FILE* out,
                     std::FILE* err) {
    LinkState link;
    // Erasing a set that is being recorded would lose it: without a live reading that says the
    // meter does not record, nothing is erased.
    const std::optional<bool> recording = MeterRecordingNow(device, link);
    if (!recording) {
        device.close();
        complain(err, "erase",
                 QStringLiteral("could not find out whether the meter is recording, so its memory "
                                "was not erased. %1")
                     .arg(NoMeterAnsweredExplanation()));
        return 1;
    }
    if (*recording) {
        complain(err, "erase", QString::fromUtf16(MsgMeterRecording));
        return 1;
    }
    // The question is asked only once the meter is known not to be recording.
    if (!confirm()) {
        complain(err, "erase", QStringLiteral("the memory was not erased"));
        return 1;
    }
    const int status = EraseMemoryExchange(device, link.MainReplyBuffer);
    device.close();
    return report(device, status, EraseMessage(status, EraseEntry::Menu), "erase", out, err);
}

int RunInfo(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    // A failed parse leaves parsed empty but sets error, so the checks below dereference parsed
    // only when it holds a value.
    const auto parsed = parseSetupArguments(arguments, false, error);
    if (parsed && !parsed->words.isEmpty()) {
        error = QStringLiteral("info takes no file or value");
    }
    if (!error.isEmpty()) {
        complain(err, "info", error);
        return 2;
    }
    SystemClock clock;
    const auto device = openDevice(*parsed, clock, "info", err);
    return device ? PrintMeterInformation(*device, out, err) : 2;
}

int RunSetClock(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    const auto parsed = parseSetupArguments(arguments, false, error);
    if (parsed && !parsed->words.isEmpty()) {
        error = QStringLiteral("set-clock takes no value: the meter gets the computer's time");
    }
    if (!error.isEmpty()) {
        complain(err, "set-clock", error);
        return 2;
    }
    SystemClock clock;
    const auto device = openDevice(*parsed, clock, "set-clock", err);
    return device ? SetMeterClock(*device, clock, out, err) : 2;
}

int RunSetInterval(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    const auto parsed = parseSetupArguments(arguments, false, error);
    if (parsed && parsed->words.size() != 1) {
        error = QStringLiteral("give the interval as MM:SS, from 00:01 to 01:00");
    }
    if (!error.isEmpty()) {
        complain(err, "set-interval", error);
        return 2;
    }
    // A wrong interval is the user's to correct: it is refused before the meter is opened.
    if (!intervalArgument(parsed->words.first(), err)) {
        return 2;
    }
    SystemClock clock;
    const auto device = openDevice(*parsed, clock, "set-interval", err);
    return device ? SetMeterInterval(*device, parsed->words.first(), out, err) : 2;
}

int RunErase(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    const auto parsed = parseSetupArguments(arguments, true, error);
    if (parsed && !parsed->words.isEmpty()) {
        error = QStringLiteral("erase takes no file or value");
    }
    // This message replaces the stray-word message, so only the later of the two problems is
    // reported.
    if (parsed && !parsed->yes && !IsTerminal(stdin)) {
        error = QStringLiteral("not asking without a terminal: give --yes to erase");
    }
    if (!error.isEmpty()) {
        complain(err, "erase", error);
        return 2;
    }
    SystemClock clock;
    const auto device = openDevice(*parsed, clock, "erase", err);
    if (!device) {
        return 2;
    }
    const bool yes = parsed->yes;
    // With --yes nothing is asked; otherwise the user is asked on the terminal.
    return EraseMeterMemory(
        *device, [yes, err] { return yes || askOnTerminal(err); }, out, err);
}

} // namespace kor57::cli
