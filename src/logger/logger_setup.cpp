/*
 * Turns what the user types into values, the meter's information reply into display texts, and
 * each set-up status into the message the user sees. Each status message checks success and its
 * command's own codes first. It then falls back to stepMessage, which matches the open, time-out
 * and write codes of that command's ExchangeCodes and hands any other code to noResponseMessage.
 * Every typed number goes through parseWholeNumber, which accepts plain digits up to a limit. The
 * erase command checks recording, then asks a question that defaults to No, before it calls the
 * erase function it is given.
 */
#include "logger/logger_setup.h"

#include "link/command_exchange.h"
#include "link/link_messages.h"
#include "link/memory_image_layout.h"
#include "link/meter_protocol.h"
#include "platform/user_dialogs.h"

#include <QLocale>

namespace kor57 {

namespace {

// The failures every set-up exchange shares: open, time-outs and the command write by their
// step, the rest with the code.
QString stepMessage(int status, const ExchangeCodes& codes) {
    // The order of the checks matters only if two codes of one ExchangeCodes were equal; each
    // command passes its own set, such as StatusCode::Erase.
    if (status == codes.open) {
        return QString::fromLatin1(MsgFailOpenDevice);
    }
    if (status == codes.timeouts) {
        return QString::fromLatin1(MsgFailSetTimeout);
    }
    if (status == codes.write) {
        return QString::fromLatin1(MsgFailWriteCommand);
    }
    return noResponseMessage(status);
}

// Fixed-point notation with the locale's decimal separator and no grouping.
QString fixedText(double value, int decimals) {
    // The default locale decides the separator, so 1.5 with 2 decimals may read "1.50" or "1,50";
    // without OmitGroupSeparator, 1234.5 could gain a group separator.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// A whole number in decimal (or, when allowed, hexadecimal after "0x" or "$"), at most `max`.
std::optional<quint32> parseWholeNumber(const QString& text, quint32 max, bool allowHex) {
    // Only outer blanks are removed; a blank inside the digits fails the character check below.
    QString digits = text.trimmed();
    int base = 10;
    if (allowHex && digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = 16;
    } else if (allowHex && digits.startsWith(u'$')) {
        digits = digits.mid(1);
        base = 16;
    }
    // Only digits: no sign, no blanks inside, nothing after the number.
    if (digits.isEmpty() || digits.size() > 9) {
        return std::nullopt;
    }
    // A sign, a blank or a letter outside the base fails here, so "-1", "1 2" and "12a" give
    // nothing in decimal, while "$1a" gives 26.
    for (const QChar c : digits) {
        const bool decimal = c >= u'0' && c <= u'9';
        const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!decimal && !(base == 16 && hex)) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, base);
    if (!ok || value > max) {
        return std::nullopt;
    }
    return static_cast<quint32>(value);
}

// The zero pad and toUpper make 0x5 read "05" and 0xAB read "AB"; a BCD byte such as 0x59
// therefore shows as "59".
QString twoHexDigits(quint8 byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

// The meter's clock as the information shows it, month first, from its two-digit fields.
QString meterTimeText(const QString& year, const QString& month, const QString& day,
                      const QString& hour, const QString& minute, const QString& second) {
    // For example, "24", "03", "15", "14", "05", "09" give "03/15/2024   14:05:09", with three
    // blanks before the time.
    return month + u'/' + day + QStringLiteral("/20") + year + QStringLiteral("   ") + hour + u':' +
           minute + u':' + second;
}

} // namespace

QString ClockSetMessage(int status) {
    // Every non-zero status gets the same failure text.
    return QString::fromUtf16(status == StatusCode::Success ? MsgMeterTimeUpdated
                                                            : MsgMeterTimeFailed);
}

QString IntervalSetMessage(int status) {
    if (status == StatusCode::Success) {
        return QString::fromUtf16(MsgIntervalUpdated);
    }
    if (status == StatusCode::IntervalInvalidInput) {
        return QString::fromUtf16(MsgInvalidInput);
    }
    if (status == StatusCode::IntervalSecondWriteFailed) {
        return QString::fromLatin1(MsgFailWriteCommand);
    }
    // Any status not matched above, including open, time-out and first-write failures, goes by the
    // interval exchange's step codes.
    return stepMessage(status, StatusCode::RecordingInterval);
}

QString EraseMessage(int status, EraseEntry entry) {
    if (status == StatusCode::Success) {
        // Menu gets the power-cycle request and SetupWindow the plain confirmation.
        return QString::fromUtf16(entry == EraseEntry::Menu ? MsgPowerCycleAfterErase
                                                            : MsgMemoryErased);
    }
    return stepMessage(status, StatusCode::Erase);
}

QString InformationMessage(int status) {
    if (status == StatusCode::Success) {
        return QString::fromUtf16(MsgInformationRead);
    }
    return stepMessage(status, StatusCode::Information);
}

QString ByteWriteMessage(int status) {
    if (status == StatusCode::Success) {
        return {};
    }
    return stepMessage(status, StatusCode::MemoryByte);
}

QString ByteReadMessage(int status) {
    // Failures are not split by step here: any non-zero status reads as its error code.
    return status == StatusCode::Success ? QString() : errorCodeMessage(status);
}

std::optional<int> ParseRecordingInterval(const QString& minutes, const QString& seconds) {
    const auto m = parseWholeNumber(minutes, 999'999'999, false);
    const auto s = parseWholeNumber(seconds, 999'999'999, false);
    if (!m || !s) {
        return std::nullopt;
    }
    // The sum is taken in qint64 because 999,999,999 minutes times 60 does not fit in an int. For
    // example, "1" and "30" give 90 s, which is then checked against MaxRecordingIntervalSeconds.
    const qint64 total = qint64{*m} * 60 + *s;
    if (total > MaxRecordingIntervalSeconds) {
        return std::nullopt;
    }
    return static_cast<int>(total);
}

std::optional<int> ParseRecordingInterval(const QString& minutesColonSeconds) {
    // "1:30" splits into "1" and "30"; "90" or "1:2:3" give the wrong count and fail. Blanks
    // around each part pass because parseWholeNumber trims them.
    const QStringList parts = minutesColonSeconds.split(u':');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    return ParseRecordingInterval(parts[0], parts[1]);
}

std::optional<quint32> ParseMemoryAddress(const QString& text) {
    return parseWholeNumber(text, MaxMemoryAddress, true);
}

std::optional<quint8> ParseMemoryValue(const QString& text) {
    // The limit of 0xFF makes the cast exact: "$FF" gives 255, and "256" gives nothing.
    const auto value = parseWholeNumber(text, 0xFF, true);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<quint8>(*value);
}

qint64 AvailableSamples(qint64 lastAddress) {
    // With a difference of 7 the result is 3. A last address past LoggerEnd + 1 gives a negative
    // count, for example -3 gives -1.
    return (qint64{image::LoggerEnd} + 1 - lastAddress) / 2; // C++ division truncates toward 0
}

QString MeterClockHint(std::span<const DateTime> setStarts, DateTime now) {
    // 1 January 2000, in days since 30 December 1899.
    constexpr DateTime kYear2000 = 36526.0;
    // The computer's clock and the meter's may differ by a little without either being wrong.
    constexpr DateTime kSlack = 1.0 / 24.0;
    // The first implausible start decides; an empty span gives the empty text. For example, with
    // now = 45000.0 a start at 45000.03 (about 43 minutes ahead) passes, but 45000.05 (72 minutes)
    // gives the hint.
    for (const DateTime start : setStarts) {
        if (start < kYear2000 || start > now + kSlack) {
            return QStringLiteral(
                "A data set starts in the future or before 2000: the meter's clock is wrong. Set "
                "it with Data Logger > Setup > Adjust Meter Time To Computer Time (start KOR57 "
                "with its Meter Set-up action or \"kor57 --setup-menu\"), or with \"kor57-cli "
                "set-clock\".");
        }
    }
    return {};
}

QString ClockBlockMeterTime(const ReplyBuffer& clockBlock) {
    namespace B = ClockBlockByte;
    // The clock bytes are BCD, so printing them as hexadecimal digits shows their decimal value.
    const auto clock = [&clockBlock](int at) { return twoHexDigits(clockBlock[at]); };
    return meterTimeText(clock(B::Year), clock(B::Month), clock(B::Day), clock(B::Hour),
                         clock(B::Minute), clock(B::Second));
}

MeterInformation FormatMeterInformation(const ReplyBuffer& reply, const QByteArray& serialNumber) {
    namespace R = InformationReply;
    MeterInformation info;
    // A version byte of 123 shows as "1.23".
    info.version = fixedText(reply[R::FirmwareVersion] * 0.01, 2);
    // Year, month, day, hour, minute, second, shown month first.
    const auto clock = [&reply](int offset) { return twoHexDigits(reply[R::ClockYear + offset]); };
    info.meterTime = meterTimeText(clock(0), clock(1), clock(2), clock(3), clock(4), clock(5));
    info.interval = QString::number(reply[R::Interval]);
    info.dataSets = QString::number(MeterDataSetCount(reply));
    info.memoryAvailable =
        QString::number(AvailableSamples(readBigEndian24(reply.view(), R::LastAddress)));
    const int raw70 = readBigEndian16(reply.view(), R::Calibration70);
    // The raw value is in 1/256 units: 4736 (0x1280) shows as "18.50  (4736)".
    info.calibration70 =
        fixedText(raw70 / 256.0, 2) + QStringLiteral("  (") + QString::number(raw70) + u')';
    // The byte is signed tenths, so 0xFB is -5 and shows as "-0.5".
    info.calibration94 = fixedText(static_cast<qint8>(reply[R::Calibration94]) * 0.1, 1);
    info.serialNumber = QString::fromLatin1(serialNumber);
    return info;
}

int MeterDataSetCount(const ReplyBuffer& reply) {
    return readBigEndian16(reply.view(), InformationReply::SetCount);
}

QString EraseFactsText(const EraseFacts& facts) {
    auto sets = [](int n) {
        return n == 1 ? QStringLiteral("1 data set") : QStringLiteral("%1 data sets").arg(n);
    };
    // Comparing the optional with 0 is true only when the count was read and is 0.
    if (facts.meterSets == 0) {
        return QStringLiteral("The meter holds no data sets.");
    }
    QString text = facts.meterSets
                       ? QStringLiteral("The meter holds %1.").arg(sets(*facts.meterSets))
                       : QStringLiteral("How many data sets the meter holds could not be read.");
    const QString saved = facts.downloadSaved ? QStringLiteral("saved as a collection file")
                                              : QStringLiteral("not saved");
    const QString theyHave =
        facts.meterSets == 1 ? QStringLiteral("It has") : QStringLiteral("They have");
    // No download: either "They have not been downloaded…" or, when the meter count is unknown,
    // the plain "Nothing has been downloaded…".
    if (!facts.downloadedSets) {
        text += facts.meterSets ? QStringLiteral(" %1 not been downloaded since the program "
                                                 "started.")
                                      .arg(theyHave)
                                : QStringLiteral(" Nothing has been downloaded since the "
                                                 "program started.");
    } else if (facts.meterSets == facts.downloadedSets) {
        text += facts.downloadSaved
                    ? QStringLiteral(" %1 been downloaded and %2.").arg(theyHave, saved)
                    : QStringLiteral(" %1 been downloaded but %2.").arg(theyHave, saved);
    } else {
        // This branch covers differing counts and an unknown meter count, such as "…The last
        // download held 2 data sets and was not saved."
        text += QStringLiteral(" The last download held %1 and was %2.")
                    .arg(sets(*facts.downloadedSets), saved);
    }
    return text;
}

std::optional<int> EraseMemoryCommand(bool meterRecording, UserDialogs& dialogs,
                                      const std::function<int()>& erase,
                                      const std::function<QString()>& details) {
    // Nothing is asked and nothing is sent, so the caller gets no status.
    if (meterRecording) {
        dialogs.message(QString::fromUtf16(MsgMeterRecording));
        return std::nullopt;
    }
    // The erase cannot be undone: Enter must not answer Yes.
    Question question;
    question.text = QString::fromUtf16(MsgEraseQuestion);
    question.buttons = DialogButtons::YesNo;
    // The details function is called only when one is given; otherwise the question has no extra
    // text.
    question.details = details ? details() : QString();
    question.defaultAnswer = DialogAnswer::No;
    if (dialogs.askQuestion(question) != DialogAnswer::Yes) {
        return std::nullopt;
    }
    // The status is returned whether the erase succeeded or failed, so the caller can act on it
    // after the message.
    const int status = erase();
    dialogs.message(EraseMessage(status, EraseEntry::Menu));
    return status;
}

std::optional<bool> MeterRecordingNow(MeterDevice& device, LinkState& link) {
    // Either a failed poll or a reply that is not framed gives nothing, so a damaged reply is
    // never read as "not recording".
    if (!PollMeter(device, link.MainCommandPacket, link.MainReplyBuffer, link.PollSequence) ||
        !IsLiveReplyFramed(link.MainReplyBuffer)) {
        return std::nullopt;
    }
    return (link.MainReplyBuffer[LiveReply::Status] & LiveStatus::Recording) != 0;
}

QString MessageWithStatus(const QString& message, int status) {
    const QString code = QString::number(status);
    // A message that already ends with the code, such as "Error Code=707" with 707, is kept as it
    // is, so the code is not shown twice.
    if (message.endsWith(code)) {
        return message;
    }
    return message.trimmed() + QStringLiteral(" (status %1)").arg(status);
}

} // namespace kor57
