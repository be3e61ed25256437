/*
 * Turns meter operation status codes into sentences for the user and builds the fixed-format "no
 * response" and "Error Code" texts from their prefixes and a decimal code. stepOf sorts a status
 * into the step that failed. It checks the open, time-out, write, read and reply codes of each
 * exchange, then codes that only some exchanges have. StatusExplanation maps that step to one
 * fixed text. WithStatusExplanation joins such a text to a caller's message.
 */
#include "link/link_messages.h"

#include "link/command_exchange.h"

namespace kor57 {

QString noResponseMessage(int code) {
    return QString::fromLatin1(MsgNoResponsePrefix) + QString::number(code);
}

QString errorCodeMessage(int code) {
    return QString::fromLatin1(MsgErrorCodePrefix) + QString::number(code);
}

QString NoMeterAnsweredExplanation() {
    return QStringLiteral(
        "No meter answered. Check that it is plugged in and switched on. On Linux this user also "
        "needs permission to open it: install the udev rule 60-kor57-meter.rules (in packaging/ "
        "of the sources; the package installs it), then unplug the meter and plug it in again.");
}

QString NoMeterHint() {
    return QStringLiteral("No meter answered. To try KOR57 without one, start it with "
                          "\"kor57 --simulate\". A meter on USB needs the udev rule "
                          "60-kor57-meter.rules (see the README); plug it in again after "
                          "installing it.");
}

namespace {

// The step behind a code, from the codes of every operation that talks to the meter.
enum class FailedStep { None, Open, Timeouts, Write, Read, Reply, Incomplete, Input };

// The first operation in the list with a matching field decides. Within one operation the fields
// are tried as open, timeouts, write, read, reply, so a code shared by two fields of one operation
// counts as the earlier one.
FailedStep stepOf(int status) {
    const ExchangeCodes operations[] = {
        StatusCode::Download,   StatusCode::ClockSet, StatusCode::RecordingInterval,
        StatusCode::MemoryByte, StatusCode::Erase,    StatusCode::Information};
    if (status == StatusCode::Success) {
        return FailedStep::None;
    }
    for (const ExchangeCodes& codes : operations) {
        if (status == codes.open) {
            return FailedStep::Open;
        }
        if (status == codes.timeouts) {
            return FailedStep::Timeouts;
        }
        if (status == codes.write) {
            return FailedStep::Write;
        }
        if (status == codes.read) {
            return FailedStep::Read;
        }
        if (status == codes.reply) {
            return FailedStep::Reply;
        }
    }
    // Codes from the later steps of multi-step exchanges, which have no field in ExchangeCodes.
    // For example, a failed write of the clock block after the clock command counts as a write
    // failure.
    switch (status) {
    case StatusCode::DownloadNextWriteFailed:
    case StatusCode::DownloadEndWriteFailed:
    case StatusCode::ClockBlockWriteFailed:
    case StatusCode::IntervalSecondWriteFailed:
        return FailedStep::Write;
    case StatusCode::DownloadNextReadFailed:
    case StatusCode::IntervalSecondReadFailed:
        return FailedStep::Read;
    case StatusCode::DownloadIncomplete:
        return FailedStep::Incomplete;
    case StatusCode::IntervalInvalidInput:
        return FailedStep::Input;
    // Any other code, known or not, gives no explanation.
    default:
        return FailedStep::None;
    }
}

} // namespace

// A status whose step is None gives an empty string, so callers can test isEmpty() to know whether
// anything was added.
QString StatusExplanation(int status) {
    switch (stepOf(status)) {
    case FailedStep::None:
        return {};
    case FailedStep::Open:
        return NoMeterAnsweredExplanation();
    case FailedStep::Timeouts:
        return QStringLiteral("The meter was found but its connection could not be set up. Unplug "
                              "it, plug it in again and retry.");
    case FailedStep::Write:
        return QStringLiteral("The command could not be sent to the meter: it may have been "
                              "unplugged or switched off meanwhile.");
    case FailedStep::Read:
        return QStringLiteral("The meter did not answer in time: it may have been unplugged or "
                              "switched off, or it is busy. Retry.");
    case FailedStep::Reply:
        return QStringLiteral(
            "The meter answered, but not as expected, so the operation was not "
            "carried out. Retry; if it fails again, switch the meter off and on.");
    case FailedStep::Incomplete:
        return QStringLiteral("The meter stopped sending before its whole memory had arrived. "
                              "Retry, and keep the meter plugged in until the download ends.");
    case FailedStep::Input:
        return QStringLiteral("The recording interval is given as MM:SS, from 00:01 to 01:00.");
    }
    // Reached only for a FailedStep value outside the enumerators.
    return {};
}

// Example: message "Download failed " with a status whose step is Read gives "Download failed. The
// meter did not answer in time: …". A message already ending in '.', '!' or '?' gets no second
// mark.
QString WithStatusExplanation(const QString& message, int status) {
    const QString explanation = StatusExplanation(status);
    if (explanation.isEmpty()) {
        // Nothing to add: the message comes back exactly as given, surrounding spaces included.
        return message;
    }
    // Trimmed so the punctuation test sees the real last character and no space doubles before the
    // explanation.
    QString text = message.trimmed();
    if (text.isEmpty()) {
        return explanation;
    }
    if (!text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?')) {
        text += u'.';
    }
    return text + u' ' + explanation;
}

} // namespace kor57
