// The timed LEQ measurement, tick by tick, on a scripted meter and a manual clock.
#include "leq/leq_log.h"
#include "leq/leq_measurement.h"
#include "link/meter_protocol.h"
#include "platform/date_time.h"
#include "platform/text_formats.h"
#include "support/fifo.h"
#include "support/full_file_system.h"
#include "support/scripted_meter_device.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::FullDevice;
using test::ScriptedMeterDevice;

// The meter clock of a reading, as BCD bytes.
struct MeterClock {
    // The defaults decode, two decimal digits per byte, as 3/15/2024 10:20:00, which is the date
    // and time the rows expect; a test changes one byte to make a clock that does not decode.
    quint8 second = 0x00;
    quint8 minute = 0x20;
    quint8 hour = 0x10;
    quint8 month = 0x03;
    quint8 day = 0x15;
    quint8 year = 0x24;
};

std::vector<quint8> liveReply(int tenths, const MeterClock& clock) {
    std::vector<quint8> reply(BlockLength, 0);
    reply[LiveReply::Start] = LiveReply::FrameStart;
    // The level goes high byte first, in tenths of a decibel: 1234 is sent as 0x04, 0xD2 and is
    // logged as 123.4.
    reply[LiveReply::Level] = static_cast<quint8>(tenths >> 8);
    reply[LiveReply::Level + 1] = static_cast<quint8>(tenths);
    reply[LiveReply::Second] = clock.second;
    reply[LiveReply::Minute] = clock.minute;
    reply[LiveReply::Hour] = clock.hour;
    reply[LiveReply::Month] = clock.month;
    reply[LiveReply::Day] = clock.day;
    reply[LiveReply::Year] = clock.year;
    reply[LiveReply::End] = LiveReply::FrameEnd;
    return reply;
}

// The computer's clock, far from the meter's, so that a row can tell which one it shows.
const DateTime ComputerNow = combineDateTime(QDate(2031, 7, 4), QTime(22, 45, 30, 600));

// Each test gets a fresh table, log directory and scripted meter, and a manual clock set to
// ComputerNow that only moves when a tick moves it.
class LeqMeasurementTest : public ::testing::Test {
protected:
    LeqMeasurementTest() : clock(ComputerNow), measurement(clock, table) {}

    // The log sits in the test's own temporary directory, so no log is left over from another
    // test.
    QString logPath() const { return dir.filePath("temp/LEQ.txt"); }
    void start(qint32 seconds) { measurement.start(seconds, device, logPath()); }

    // One reading in meter second `second` (BCD byte as given) at `tenths`.
    LeqTick reading(quint8 second, int tenths, MeterClock meterClock = {}) {
        // Only the seconds byte is replaced, so a case can keep a broken minute, hour or date in
        // the rest of the clock.
        meterClock.second = second;
        // The reply is queued before the tick, so the tick's read returns this frame.
        device.queueReply(liveReply(tenths, meterClock));
        return tickOnce();
    }
    LeqTick failedRead() {
        // The next read returns 1, and the measurement counts that as a failed read.
        device.scriptResults("read", {1});
        return tickOnce();
    }
    LeqTick tickOnce() {
        const LeqTick tick = measurement.tick(device, link);
        // The clock moves one timer interval after every tick, as the real timer would.
        clock.advanceMs(LeqTimerIntervalMs);
        return tick;
    }
    QStringList row(int r) const {
        QStringList cells;
        // The columns are No, Date, Time, SPL and LEQ, in that order.
        for (int c = 0; c < LeqColumnCount; ++c) {
            cells << table.cellText(r, static_cast<LeqColumn>(c));
        }
        return cells;
    }
    QByteArray logText() const {
        QFile file(logPath());
        // A missing log reads as "<no log>" and not as empty text, so it cannot pass for an empty
        // log.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no log>");
    }

    QTemporaryDir dir;
    ScriptedMeterDevice device;
    ManualClock clock;
    LinkState link;
    LeqTableModel table;
    // It is declared after clock and table because its constructor takes both, and members are
    // built in declaration order.
    LeqMeasurement measurement;
};

TEST_F(LeqMeasurementTest, StartOpensTheMeterWithShortTimeOutsAndEachTickPollsIt) {
    // The poll command carries this byte as its sixth byte, as calls[3] shows below.
    link.MainCommandPacket.setDataByte(0x37); // left by the last live poll
    start(10);
    (void)reading(0x00, 600);
    const std::vector<test::DeviceCall>& calls = device.calls;
    // Start closes the device before it opens it. After that, each tick writes the poll, flushes
    // stale input and then reads.
    ASSERT_EQ(device.callNames(), (std::vector<std::string>{"close", "open", "setTimeouts",
                                                            "writeCommand", "flushInput", "read"}));
    EXPECT_EQ(calls[1].first, MeterVendorId);
    EXPECT_EQ(calls[1].second, MeterProductId);
    // Both time-outs are 100, the short ones that the test name refers to.
    EXPECT_EQ(calls[2].first, 100);
    EXPECT_EQ(calls[2].second, 100);
    // The live poll command with the poll's sequence number as it stood.
    EXPECT_EQ(calls[3].bytes, (std::vector<quint8>{0x02, 'A', 0x00, 0x00, 0x00, 0x37, 0x03}));
}

TEST_F(LeqMeasurementTest, TenSecondsEndAfterTheTenthCompletedSecond) {
    start(LeqDurations[0].seconds);
    EXPECT_EQ(QString::fromUtf16(LeqDurations[0].entry), "10 sec");
    (void)reading(0x00, 600); // opens the first second
    for (int s = 0; s < 10; ++s) {
        // toBcd turns 9 into 0x09 and 10 into 0x10, the way the meter sends seconds.
        const quint8 code = toBcd(s);
        EXPECT_FALSE(reading(code, 600 + s).ended);
        EXPECT_FALSE(reading(code, 600 + s).ended);
        // A reading whose seconds byte differs from the last one completes the second before it.
        const LeqTick next = reading(toBcd(s + 1), 700);
        EXPECT_TRUE(next.secondCompleted);
        // A 10-second run ends on the tenth completed second, not on the tenth seconds byte it
        // sees.
        EXPECT_EQ(next.ended, s == 9) << "second " << s;
        EXPECT_FALSE(next.failed);
        // The time left drops by one with each completed second, from 0:0:9 down to 0:0:0.
        EXPECT_EQ(measurement.timeLeftText(), LeqTimeLeftText(9 - s));
    }
    EXPECT_EQ(table.rowCount(), 10);
    EXPECT_EQ(measurement.timeLeftText(), "0:0:0");
    EXPECT_FALSE(measurement.active());
    EXPECT_FALSE(measurement.logOpen());
    // A tick after the end reads nothing.
    device.clearCalls();
    EXPECT_TRUE(tickOnce().ended);
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(LeqMeasurementTest, TheOpeningReadingOfASecondIsNotOneOfItsReadings) {
    start(60);
    // The seconds byte 0x41 decodes as second 41, which is the 10:20:41 shown in the row.
    EXPECT_FALSE(reading(0x41, 500).secondCompleted); // first reading: no row
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(measurement.run().started);
    (void)reading(0x41, 600);
    (void)reading(0x41, 610);
    (void)reading(0x41, 620);
    EXPECT_EQ(table.rowCount(), 0);
    // 0x42 closes second 41. Its SPL is (60.0 + 61.0 + 62.0) / 3 = 61.0, and with only one second
    // so far the LEQ equals that SPL.
    EXPECT_TRUE(reading(0x42, 900).secondCompleted); // s2 begins: s1 is complete
    ASSERT_EQ(table.rowCount(), 1);
    // The mean of the three readings after the opening one, which is also the first LEQ.
    EXPECT_EQ(row(0), (QStringList{"1", "3/15/2024", "10:20:41 AM", "61.0", "61.0"}));
    EXPECT_EQ(measurement.leqText(), "61.0");
    // The rate counts the three readings that belong to the second, not the opening one.
    EXPECT_EQ(measurement.rateText(), "3/sec");
    EXPECT_EQ(measurement.timeLeftText(), "0:0:59");
    // The reading that opened s2 (90.0 dB) does not count in s2.
    (void)reading(0x42, 600);
    (void)reading(0x43, 600);
    EXPECT_EQ(table.cellText(1, LeqColumn::Spl), "60.0");
    EXPECT_EQ(table.cellText(1, LeqColumn::Time), "10:20:42 AM");
}

TEST_F(LeqMeasurementTest, ASecondWithOnlyItsOpeningReadingStillCountsInLaterLeqs) {
    start(60);
    (void)reading(0x01, 600);
    (void)reading(0x01, 600);
    (void)reading(0x02, 700); // s1 complete: 60.0; s2 opened
    (void)reading(0x03, 700); // s2 complete without readings; s3 opened
    (void)reading(0x03, 700);
    (void)reading(0x04, 700); // s3 complete: 70.0
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(row(0), (QStringList{"1", "3/15/2024", "10:20:01 AM", "60.0", "60.0"}));
    EXPECT_EQ(row(1), (QStringList{"2", "3/15/2024", "10:20:02 AM", "", ""}));
    // n = 3: the empty second enters with the LEQ before it, 10 log10((1e7 + 2e6) / 3).
    EXPECT_EQ(row(2), (QStringList{"3", "3/15/2024", "10:20:03 AM", "70.0", "66.0"}));
    // The empty second still counts as a completed second, so it is part of n.
    EXPECT_EQ(measurement.run().completedSeconds, 3);
    // The run keeps the unrounded 66.0206, while the cell shows it as 66.0.
    EXPECT_NEAR(measurement.run().lastLeq, 66.0206, 1e-3);
}

TEST_F(LeqMeasurementTest, SixtyThenSeventyGiveTheLeqsSixtyAndSixtySevenPointFour) {
    start(60);
    (void)reading(0x10, 600);
    (void)reading(0x10, 600);
    (void)reading(0x11, 700);
    (void)reading(0x11, 700);
    (void)reading(0x12, 700);
    EXPECT_EQ(table.cellText(0, LeqColumn::Leq), "60.0");
    EXPECT_EQ(table.cellText(1, LeqColumn::Spl), "70.0");
    // 10 log10((1e6 + 1e7) / 2) = 10 log10(5.5e6) = 67.4.
    EXPECT_EQ(table.cellText(1, LeqColumn::Leq), "67.4");
    EXPECT_EQ(measurement.leqText(), "67.4");
}

TEST_F(LeqMeasurementTest, AMeterClockThatDoesNotDecodeGivesTheComputersDateAndTime) {
    struct Case {
        const char* name;
        MeterClock clock;
    } const cases[] = {
        {"0x1A in the minutes", {.minute = 0x1A}},
        {"0x1A in the year", {.year = 0x1A}},
        {"hour 24", {.hour = 0x24}},
        {"month 13", {.month = 0x13}},
        {"30 February", {.month = 0x02, .day = 0x30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ticks move the clock, so every case resets it. Starting again also clears the table,
        // which is why each case sees exactly two rows.
        clock.setNow(ComputerNow);
        start(60);
        (void)reading(0x05, 600);
        (void)reading(0x05, 600);
        (void)reading(0x06, 650, c.clock); // opens s6 with a clock that does not decode
        (void)reading(0x06, 650);
        (void)reading(0x07, 650);
        ASSERT_EQ(table.rowCount(), 2);
        // The row opened under a valid meter clock keeps the meter's time.
        EXPECT_EQ(table.cellText(0, LeqColumn::Time), "10:20:05 AM");
        // The row opened by that reading: the computer's clock, to the whole second.
        EXPECT_EQ(table.cellText(1, LeqColumn::Date), "7/4/2031");
        // The two earlier ticks move the clock to 22:45:30.680. The fraction is dropped, which
        // leaves 10:45:30 PM.
        EXPECT_EQ(table.cellText(1, LeqColumn::Time), "10:45:30 PM");
        EXPECT_EQ(table.rows()[1].time, combineDateTime(QDate(2031, 7, 4), QTime(22, 45, 30)));
        // Only the reading after the one with the broken clock counts, so the SPL is 65.0.
        EXPECT_EQ(table.cellText(1, LeqColumn::Spl), "65.0");
    }
}

TEST_F(LeqMeasurementTest, ASecondsByteThatDoesNotDecodeStillMarksASecond) {
    start(60);
    (void)reading(0x05, 600);
    (void)reading(0x05, 600);
    // 0x1A is no second, but it is another byte than 0x05: a new second begins with it.
    EXPECT_TRUE(reading(0x1A, 700).secondCompleted);
    (void)reading(0x1A, 700);
    EXPECT_TRUE(reading(0x06, 700).secondCompleted);
    ASSERT_EQ(table.rowCount(), 2);
    // The row opened by 0x1A cannot take a date from the meter, so it shows the computer's date.
    EXPECT_EQ(table.cellText(1, LeqColumn::Date), "7/4/2031");
    EXPECT_EQ(table.cellText(1, LeqColumn::Spl), "70.0");
}

TEST_F(LeqMeasurementTest, StartingAgainBeginsFromScratchWithAFreshLog) {
    start(60);
    (void)reading(0x01, 600);
    (void)reading(0x01, 600);
    (void)reading(0x02, 600);
    (void)failedRead();
    ASSERT_EQ(table.rowCount(), 1);
    // A log line is the reading's meter time, a tab, the level with one decimal, then CR LF.
    ASSERT_TRUE(logText().startsWith("10:20:01 AM\t60.0\r\n"));

    start(10);
    EXPECT_EQ(table.rowCount(), 0);
    // Start resets every counter of the run, including the failed read left over from the first
    // run.
    EXPECT_EQ(measurement.run().failedReads, 0);
    EXPECT_EQ(measurement.run().completedSeconds, 0);
    EXPECT_EQ(measurement.run().rowNumber, 1);
    EXPECT_EQ(measurement.run().remainingSeconds, 10);
    EXPECT_FALSE(measurement.run().started);
    (void)reading(0x30, 812);
    // The second start has emptied the log. The opening reading of a second is logged even though
    // that second does not count it.
    EXPECT_EQ(logText(), "10:20:30 AM\t81.2\r\n");
    (void)reading(0x30, 800);
    (void)reading(0x31, 800);
    EXPECT_EQ(table.cellText(0, LeqColumn::No), "1");
}

TEST_F(LeqMeasurementTest, TheLogHasEveryGoodReadingAndIsClosedAtTheEnd) {
    start(1);
    (void)reading(0x01, 605);
    (void)failedRead();
    (void)reading(0x01, 612);
    // The reading that completes the only second ends the run, and it is written to the log before
    // the log is closed.
    EXPECT_TRUE(reading(0x02, 1234).ended);
    EXPECT_FALSE(measurement.logOpen());
    EXPECT_EQ(logText(), "10:20:01 AM\t60.5\r\n10:20:01 AM\t61.2\r\n10:20:02 AM\t123.4\r\n");
}

TEST_F(LeqMeasurementTest, ALogThatCannotBeMadeLeavesTheRunWithoutOne) {
    // A folder stands where the log should be.
    ASSERT_TRUE(QDir(dir.path()).mkpath("temp/LEQ.txt"));
    start(60);
    EXPECT_FALSE(measurement.logOpen());
    (void)reading(0x01, 600);
    (void)reading(0x01, 600);
    // Without a log, the rows are still made as usual.
    EXPECT_TRUE(reading(0x02, 600).secondCompleted);
    EXPECT_EQ(table.rowCount(), 1);
}

TEST_F(LeqMeasurementTest, ALogThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn) {
    // The test is skipped where the environment offers no device for it to write to.
    FullDevice full;
    if (!full.usable()) {
        GTEST_SKIP() << full.skipReason();
    }
    measurement.start(60, device, full.path());
    ASSERT_TRUE(measurement.logOpen());
    // The first write fails and is reported on this tick. The log is then closed, so later writes
    // report nothing.
    const LeqTick first = reading(0x01, 600);
    EXPECT_EQ(first.logError, LeqLogFailedMessage(full.path(), test::NoSpaceText));
    EXPECT_EQ(first.logError, "The LEQ measurement goes on, but its reading log " + full.path() +
                                  " cannot be written (No space left on device).");
    EXPECT_TRUE(measurement.logFailed());
    EXPECT_FALSE(measurement.logOpen());
    EXPECT_EQ(reading(0x01, 600).logError, QString());
    const LeqTick next = reading(0x02, 600);
    EXPECT_TRUE(next.secondCompleted);
    EXPECT_FALSE(next.ended);
    EXPECT_EQ(table.rowCount(), 1);
    // The path is left as it was and is not replaced by a regular file.
    EXPECT_TRUE(full.stillDevice());
}

TEST(LeqLogFile, NeverWritesThroughALinkOrIntoAFifo) {
    QTemporaryDir dir;
    const QString other = dir.filePath("other.txt");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else's file");
    }
    // LEQ.txt is a symbolic link to another file, and opening the log must not follow it.
    ASSERT_TRUE(QFile::link(other, dir.filePath("LEQ.txt")));
    const test::Fifo fifo(dir.filePath("fifo.txt"));
    ASSERT_TRUE(fifo.made());
    for (const char* name : {"LEQ.txt", "fifo.txt"}) {
        LeqLog log;
        EXPECT_FALSE(log.open(dir.filePath(name))) << name;
    }
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file behind the link is left untouched.
    EXPECT_EQ(file.readAll(), "someone else's file");
    // A regular file is emptied and written afresh.
    LeqLog log;
    // Opening a regular file empties it, so only the new line remains.
    ASSERT_TRUE(log.open(other));
    log.write("10:00:00", 65.3f);
    log.close();
    file.seek(0);
    EXPECT_EQ(file.readAll(), "10:00:00\t65.3\r\n");
}

TEST_F(LeqMeasurementTest, TheFiftyFirstFailedReadSinceStartEndsTheRun) {
    start(60);
    // Every failed read counts toward the 51 that end the run.
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(failedRead().readFailed);
    }
    // Good readings in between do not forgive the failures.
    (void)reading(0x01, 600);
    (void)reading(0x01, 600);
    (void)reading(0x02, 600);
    for (int i = 0; i < 20; ++i) {
        // Failures 31 to 50 leave the run going, because the count is kept since start and not
        // since the last good reading.
        ASSERT_FALSE(failedRead().ended) << "failure " << 31 + i;
    }
    EXPECT_EQ(measurement.run().failedReads, 50);
    const LeqTick last = failedRead();
    // The 51st failure ends the run as failed.
    EXPECT_TRUE(last.ended);
    EXPECT_TRUE(last.failed);
    EXPECT_FALSE(measurement.active());
    EXPECT_EQ(table.rowCount(), 1); // the rows so far stay
    EXPECT_EQ(LeqFailMessage, "LEQ fail , try to start again !!");
}

TEST_F(LeqMeasurementTest, WithoutAMeterTheRunFailsAfterFiftyOneTicks) {
    // With open and setTimeouts failing, start still begins the run; it is the failed reads that
    // end it.
    device.scriptResults("open", {1});
    device.scriptResults("setTimeouts", {1});
    start(10);
    int ticks = 0;
    LeqTick tick;
    // The limit of 100 ticks stops the loop if the run never ends.
    while (!tick.ended && ticks < 100) {
        tick = tickOnce(); // nothing queued: every read fails
        ++ticks;
    }
    // Nothing is queued, so every tick fails, and the 51st tick ends the run.
    EXPECT_EQ(ticks, 51);
    EXPECT_TRUE(tick.failed);
    EXPECT_EQ(table.rowCount(), 0);
}

TEST(LeqTimeLeft, ShowsHoursMinutesAndSecondsWithoutLeadingZeros) {
    const std::pair<qint32, const char*> cases[] = {
        {3599, "0:59:59"}, {9, "0:0:9"},       {0, "0:0:0"},  {3600, "1:0:0"},
        {86400, "24:0:0"}, {28799, "7:59:59"}, {61, "0:1:1"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(LeqTimeLeftText(seconds), text) << seconds;
    }
}

TEST(LeqDurationTable, HasTheTenEntriesInOrder) {
    QStringList entries;
    QList<qint32> seconds;
    for (const LeqDuration& d : LeqDurations) {
        entries << QString::fromUtf16(d.entry);
        seconds << d.seconds;
    }
    EXPECT_EQ(entries, (QStringList{"10 sec", "1 minute", "5 minutes", "10 minutes", "15 minutes",
                                    "30 minutes", "1 hour", "8 hour", "24 hours", "Manual"}));
    // "Manual" runs for the same 86400 seconds as "24 hours".
    EXPECT_EQ(seconds, (QList<qint32>{10, 60, 300, 600, 900, 1800, 3600, 28800, 86400, 86400}));
}

} // namespace
} // namespace kor57
