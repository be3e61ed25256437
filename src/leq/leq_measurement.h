#pragma once

#include "leq/leq_log.h"
#include "leq/leq_table_model.h"
#include "link/command_packet.h"
#include "link/meter_device.h"
#include "platform/clock.h"

#include <QString>
#include <array>
#include <optional>

namespace kor57 {

// The durations a measurement can run, as the LEQ window offers them.
struct LeqDuration {
    const char16_t* entry;
    qint32 seconds;
};
inline constexpr std::array<LeqDuration, 10> LeqDurations{{
    {u"10 sec", 10},
    {u"1 minute", 60},
    {u"5 minutes", 300},
    {u"10 minutes", 600},
    {u"15 minutes", 900},
    {u"30 minutes", 1800},
    {u"1 hour", 3600},
    {u"8 hour", 28800},
    {u"24 hours", 86400},
    {u"Manual", 86400}, // until Stop, at most a day
}};

// The interval of the LEQ timer: the meter is read every 40 ms during a measurement.
constexpr int LeqTimerIntervalMs = 40;
// A measurement ends with a failure after this many failed reads since its start.
constexpr int LeqMaxFailedReads = 50;
inline const QString LeqFailMessage = QStringLiteral("LEQ fail , try to start again !!");

// The remaining time as hours, minutes and seconds without leading zeros: 3599 gives
// "0:59:59", 9 gives "0:0:9".
QString LeqTimeLeftText(qint32 seconds);

// The meter clock of a live reply (seconds, minutes, hours, month, day and year within the
// century, each two BCD digits) as a date-time; nothing when a byte does not decode or the
// date or time does not exist.
std::optional<DateTime> DecodeMeterClock(const ReplyBuffer& reply);

// The state of a measurement.
struct LeqRun {
    qint32 remainingSeconds = 0; // seconds still to measure
    qint32 rowNumber = 1;        // the row the next completed second fills
    qint32 samplesInSecond = 0;  // readings added to the current second
    // Raw levels (tenths of a dB) of those readings. 64 bits: a meter clock that stands still
    // keeps one second open for as long as the run lasts.
    qint64 rawSumInSecond = 0;
    qint32 completedSeconds = 0; // seconds completed since Start, with or without readings
    qint32 failedReads = 0;      // failed reads since Start
    bool started = false;        // a first good reading has opened the first second
    quint8 lastSecondCode = 0;   // the meter clock's seconds byte of the current second
    DateTime lastTime = 0.0;     // the reading that opened the current second
    QString lastDateText;
    QString lastTimeText;
    float lastLeq = 0.0f; // the LEQ after the last completed second
};

// What one tick did.
struct LeqTick {
    bool readFailed = false;
    bool secondCompleted = false;
    // The run is over: its time is up, or (failed) the reads failed too often.
    bool ended = false;
    bool failed = false;
    // The reading log could not be written just now (LeqLogFailedMessage): the run goes on
    // without it.
    QString logError;
};

// Shown when the reading log of a running measurement can no longer be written.
QString LeqLogFailedMessage(const QString& path, const QString& reason);

// The timed LEQ measurement on the live signal. The readings that fall into one second of the
// meter's own clock are averaged in dB; each completed second becomes a row of the table with
// that average and the running LEQ of all seconds so far; every good reading is logged.
//
// The caller holds the meter for the whole measurement and calls tick() every 40 ms until a
// tick says the run ended, or calls end() itself (Stop).
class LeqMeasurement {
public:
    LeqMeasurement(Clock& clock, LeqTableModel& table);

    // A new run of `seconds` seconds from scratch: the log made afresh at logPath (the run goes
    // on without it when it cannot be made; an empty path means no log), the device closed,
    // opened and given 100 ms time-outs (results not judged: a missing meter shows in the
    // reads), the table cut back to its headings.
    void start(qint32 seconds, MeterDevice& device, const QString& logPath);
    // One reading with the live poll command on the open device, and what it completes.
    LeqTick tick(MeterDevice& device, LinkState& link);
    // The end of a run: the log is closed. The table and the state stay until the next start.
    void end();

    bool active() const { return active_; }
    const LeqRun& run() const { return run_; }
    bool logOpen() const { return log_.isOpen(); }
    // A line of the reading log could not be written in this run.
    bool logFailed() const { return log_.failed(); }
    // Why the reading log could not be made or written.
    QString logErrorString() const { return log_.errorString(); }
    // The texts of the window's fields after the last completed second.
    QString timeLeftText() const { return timeLeft_; }
    QString leqText() const { return leq_; }
    QString rateText() const { return rate_; }

private:
    void completeSecond();

    Clock& clock_;
    LeqTableModel& table_;
    LeqLog log_;
    LeqRun run_;
    bool active_ = false;
    QString timeLeft_;
    QString leq_;
    QString rate_;
};

} // namespace kor57
