/*
 * Drives a timed LEQ run one meter reading per tick. start resets the log, the table and the run
 * state and opens the device. tick reads the meter, logs the reading and groups readings by the
 * meter clock's seconds byte. When that byte changes, completeSecond turns the second's sums into
 * a table row with its mean and the running LEQ, and once the remaining seconds reach zero the run
 * ends.
 */
#include "leq/leq_measurement.h"

#include "leq/running_leq.h"
#include "link/command_exchange.h"
#include "link/meter_protocol.h"
#include "platform/date_time.h"
#include "platform/text_formats.h"

#include <QDate>
#include <QDir>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace kor57 {

// Integer division splits the count without padding: 3725 gives 1 hour, 62 % 60 = 2 minutes and 5
// seconds, so "1:2:5".
QString LeqTimeLeftText(qint32 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60)
        .arg(seconds % 60);
}

// Any one of the six bytes failing its BCD decoding makes the whole clock unusable, and years
// count from 2000.
std::optional<DateTime> DecodeMeterClock(const ReplyBuffer& reply) {
    const auto second = fromBcd(reply[LiveReply::Second]);
    const auto minute = fromBcd(reply[LiveReply::Minute]);
    const auto hour = fromBcd(reply[LiveReply::Hour]);
    const auto month = fromBcd(reply[LiveReply::Month]);
    const auto day = fromBcd(reply[LiveReply::Day]);
    const auto year = fromBcd(reply[LiveReply::Year]);
    if (!second || !minute || !hour || !month || !day || !year) {
        return std::nullopt;
    }
    // QDate and QTime reject values that do not exist, such as day 31 of a 30-day month, so such a
    // reply gives nothing rather than a shifted date.
    const QDate date(2000 + *year, *month, *day);
    const QTime time(*hour, *minute, *second);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return combineDateTime(date, time);
}

namespace {

// A date-time to the whole second, as its date and time texts show it.
DateTime toWholeSecond(DateTime value) {
    const QDateTime dt = fromDateTime(value);
    // An invalid date-time comes back unchanged instead of being rebuilt from invalid parts.
    if (!dt.isValid()) {
        return value;
    }
    const QTime t = dt.time();
    // Milliseconds are dropped so that a row's time equals what its date and time texts show.
    return combineDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
}

} // namespace

QString LeqLogFailedMessage(const QString& path, const QString& reason) {
    return QStringLiteral("The LEQ measurement goes on, but its reading log %1 cannot be written "
                          "(%2).")
        .arg(QDir::toNativeSeparators(path), reason);
}

LeqMeasurement::LeqMeasurement(Clock& clock, LeqTableModel& table) : clock_(clock), table_(table) {}

void LeqMeasurement::start(qint32 seconds, MeterDevice& device, const QString& logPath) {
    log_.close();
    // With an empty path the log stays closed, and tick then skips the write because isOpen() is
    // false.
    if (!logPath.isEmpty()) {
        (void)log_.open(logPath); // without a log the measurement goes on all the same
    }
    run_.remainingSeconds = seconds;
    OpenForLeq(device);
    run_.rowNumber = 1;
    table_.clear();
    run_.samplesInSecond = 0;
    run_.failedReads = 0;
    // With started false, the next good reading opens a second instead of being added to one.
    run_.started = false;
    run_.completedSeconds = 0;
    active_ = true;
}

void LeqMeasurement::end() {
    active_ = false;
    log_.close();
}

LeqTick LeqMeasurement::tick(MeterDevice& device, LinkState& link) {
    LeqTick result;
    // A tick after end reads nothing and only reports that the run is over.
    if (!active_) {
        result.ended = true;
        return result;
    }
    const ReplyBuffer& reply = link.MainReplyBuffer;
    if (LeqReadingExchange(device, link.MainCommandPacket, link.MainReplyBuffer) != 0) {
        result.readFailed = true;
        // failedReads is never reset by a good reading, so failures count across the whole run:
        // with LeqMaxFailedReads at 50, the 51st failure ends the run as failed.
        if (++run_.failedReads > LeqMaxFailedReads) {
            end();
            result.ended = true;
            result.failed = true;
        }
        return result;
    }

    // The reading's date and time: the meter's clock, or the computer's when that does not
    // decode.
    const std::optional<DateTime> meterTime = DecodeMeterClock(reply);
    const DateTime readingTime = toWholeSecond(meterTime ? *meterTime : clock_.now());
    const QString dateText = shortDateText(readingTime);
    const QString timeText = longTimeText(readingTime);

    // The raw seconds byte is kept undecoded; only a change in it matters, so it also works when
    // the clock did not decode.
    const quint8 code = reply[LiveReply::Second];
    const int raw = readBigEndian16(reply.view(), LiveReply::Level);
    // The raw level is in tenths of a dB: 653 gives 65.3.
    const float level = static_cast<float>(raw * 0.1);
    // Every good reading is logged, including the one that opens a second. A failed write closes
    // the log, so later ticks skip it and the message comes only once.
    if (log_.isOpen() && !log_.write(timeText, level)) {
        result.logError = LeqLogFailedMessage(log_.path(), log_.errorString());
    }

    if (!run_.started) {
        // The first good reading only opens the first second.
        run_.started = true;
        run_.lastSecondCode = code;
        run_.lastTime = readingTime;
        run_.lastTimeText = timeText;
        run_.lastDateText = dateText;
        run_.samplesInSecond = 0;
        run_.rawSumInSecond = 0;
        run_.lastLeq = level;
        return result;
    }
    // While the seconds byte stays the same, readings only add to the current second's count and
    // sum.
    if (code == run_.lastSecondCode) {
        ++run_.samplesInSecond;
        run_.rawSumInSecond += raw;
        return result;
    }

    // A new second has begun: the current one is complete.
    completeSecond();
    result.secondCompleted = true;
    --run_.remainingSeconds;
    // For a 10-second run, ten changes of the seconds byte after the first good reading complete
    // ten rows and end the run.
    if (run_.remainingSeconds <= 0) {
        end();
        result.ended = true;
    }
    // The reading that opens the new second is not one of its readings: the second's sums
    // start with the next one.
    run_.lastSecondCode = code;
    run_.lastTime = readingTime;
    run_.lastTimeText = timeText;
    run_.lastDateText = dateText;
    // A run started with zero or fewer seconds shows "0:0:0" instead of a negative time.
    timeLeft_ = LeqTimeLeftText(std::max(run_.remainingSeconds, 0));
    return result;
}

void LeqMeasurement::completeSecond() {
    // Seconds without readings still count here, so they add to the weight n given to RunningLeq
    // for the next second that has readings.
    ++run_.completedSeconds;
    LeqRow row;
    row.number = run_.rowNumber;
    row.time = run_.lastTime;
    row.dateText = run_.lastDateText;
    row.timeText = run_.lastTimeText;
    if (run_.samplesInSecond > 0) {
        // The mean of raw tenths is converted to dB: readings 650, 652 and 654 give 1956 / (3 ×
        // 10) = 65.2.
        const auto spl = static_cast<float>(static_cast<double>(run_.rawSumInSecond) /
                                            (static_cast<double>(run_.samplesInSecond) * 10.0));
        // The first completed second takes its SPL as the LEQ. The second one weighs the previous
        // LEQ and the new SPL half each, the third one a third and two thirds.
        const float leq =
            run_.completedSeconds == 1 ? spl : RunningLeq(run_.lastLeq, spl, run_.completedSeconds);
        row.spl = spl;
        row.leq = leq;
        // The rate and LEQ texts change only for seconds with readings; an empty second leaves
        // them and lastLeq as they were.
        rate_ = QStringLiteral("%1/sec").arg(run_.samplesInSecond);
        leq_ = levelText(leq);
        run_.samplesInSecond = 0;
        run_.rawSumInSecond = 0;
        run_.lastLeq = leq;
    }
    table_.append(std::move(row));
    // Row numbers follow every completed second, including empty ones.
    ++run_.rowNumber;
}

} // namespace kor57
