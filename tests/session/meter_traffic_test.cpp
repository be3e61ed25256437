/*
 * Tests the meter traffic log: a device wrapper that writes each call to the meter, with its time,
 * arguments, bytes and result, as a text line, and a replay device that answers from such a log.
 * The replay stops for good at the first call that differs from the log. runSession drives a
 * download and then an eight-reading live monitor through any device, so a recorded simulated
 * session and its replay can be compared result by result. The other tests pin the log's line
 * format, the replay's divergence rule and the errors for damaged, missing or unwritable log
 * files.
 */
#include "link/meter_traffic.h"

#include "cli/monitor_command.h"
#include "logger/memory_download.h"
#include "session/device_factory.h"
#include "simulator/simulated_meter.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// The flush pushes buffered stdio output into the file and the rewind returns to its start;
// without both, the read could come back short or empty.
QByteArray readAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, qsizetype(n));
    }
    return bytes;
}

// Two stores count as the same when each of these fields matches.
bool sameStore(const DataSetStore& a, const DataSetStore& b) {
    return a.SetStart == b.SetStart && a.SetInterval == b.SetInterval && a.SetCount == b.SetCount &&
           a.SetFlags == b.SetFlags && a.SetImageStart == b.SetImageStart &&
           a.SetImageEnd == b.SetImageEnd && a.SetMaxIndex == b.SetMaxIndex &&
           a.SetMinIndex == b.SetMinIndex && a.SetAverage == b.SetAverage &&
           a.SampleValue == b.SampleValue && a.SampleTime == b.SampleTime;
}

// What a session with the meter leaves: the download's outcome and data sets, and the lines
// of a live session after it.
struct SessionResult {
    LoadOutcome load;
    DataLoggerState logger;
    QByteArray monitorOut;
    QByteArray monitorErr;
};

// The close between the download and the monitor is itself a device call, so a recording logs it
// and a replay must meet it at the same point.
SessionResult runSession(MeterDevice& device, Clock& clock, const ProgramPaths& paths) {
    SessionResult result;
    LinkState link;
    result.load = LoadFromMeter(device, link, clock, paths, result.logger);
    device.close();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Eight readings, which the recorded run checks as eight output lines.
    cli::MonitorDevice(device, clock, 8, out, err);
    // Both files are read before fclose, because a tmpfile is removed when it is closed.
    result.monitorOut = readAll(out);
    result.monitorErr = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

// Each test gets a fresh temporary folder. pathsIn gives each named run its own program folders,
// so the recorded and the replayed run don't share files.
class MeterTraffic : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    ProgramPaths pathsIn(const QString& name) {
        ProgramPaths paths = resolveProgramPaths(dir.filePath(name), dir.path());
        EXPECT_TRUE(paths.createFolders());
        return paths;
    }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void write(const char* name, const QByteArray& bytes) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

// A download and a live session with the simulated meter, recorded; played back, they give
// the same data sets, the same temporary image and the same lines.
TEST_F(MeterTraffic, ARecordedSessionPlaysBackToTheSameStoreAndOutputs) {
    DeviceRequest request;
    request.choice = DeviceChoice::Simulated;
    // A fixed seed makes the simulated meter's data the same each time it is created.
    request.simulatorOptions = QStringLiteral("seed=11");
    request.recordTrafficFile = file("session.log");
    ManualClock recordClock;
    std::unique_ptr<MeterDevice> recorder = openMeterDevice(request, recordClock, nullptr);
    ASSERT_TRUE(recorder);
    const SessionResult recorded = runSession(*recorder, recordClock, pathsIn("recorded"));
    recorder.reset();
    ASSERT_TRUE(LoadSucceeded(recorded.load.result)) << recorded.load.result;
    ASSERT_FALSE(recorded.logger.DataSets.empty());
    ASSERT_EQ(recorded.monitorOut.count('\n'), 8);

    DeviceRequest replayRequest;
    // The replay is chosen through the same device text a user would give: "replay:" followed by
    // the log's path.
    ASSERT_TRUE(parseDeviceValue("replay:" + file("session.log"), replayRequest));
    QString error;
    ManualClock replayClock;
    std::unique_ptr<MeterDevice> replay = openMeterDevice(replayRequest, replayClock, &error);
    ASSERT_TRUE(replay) << error.toStdString();
    const SessionResult replayed = runSession(*replay, replayClock, pathsIn("replayed"));

    // Besides the outputs, the replay must end with no divergence and with every logged call used
    // up.
    EXPECT_EQ(replayed.load.result, recorded.load.result);
    EXPECT_EQ(replayed.load.storeReplaced, recorded.load.storeReplaced);
    EXPECT_TRUE(sameStore(replayed.logger.DataSets, recorded.logger.DataSets));
    EXPECT_EQ(replayed.logger.TempImageDigest, recorded.logger.TempImageDigest);
    EXPECT_EQ(replayed.monitorOut, recorded.monitorOut);
    EXPECT_EQ(replayed.monitorErr, recorded.monitorErr);
    // openMeterDevice returns the base type; the request named a replay, so the cast holds here.
    auto& player = static_cast<ReplayMeterDevice&>(*replay);
    EXPECT_EQ(player.divergence(), "");
    EXPECT_TRUE(player.finished());
}

TEST_F(MeterTraffic, TheLogHoldsEveryCallWithItsBytesResultAndTime) {
    ManualClock clock;
    // The recorder and the meter share one clock, so each line's leading number is that clock's
    // milliseconds.
    auto recorder = RecordingMeterDevice::create(
        createSimulatedMeter(QStringLiteral("serial=AB12"), clock), file("calls.log"), clock);
    ASSERT_TRUE(recorder);
    recorder->close();
    recorder->open(MeterVendorId, MeterProductId);
    // The first three lines keep time 0; every call after this advance shows 25.
    clock.advanceMs(25);
    char serial[16];
    recorder->getSerialNumber(1, serial);
    recorder->setTimeouts(1000, 500);
    // Any seven bytes serve; the log writes them back in hex.
    const quint8 probe[CommandLength] = {0x02, 0x4B, 0, 0, 0, 0x01, 0x03};
    recorder->writeCommand(probe);
    recorder->flushInput();
    quint8 reply[BlockLength];
    const int status = recorder->read(reply);
    recorder.reset();

    QFile log(file("calls.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Nine pieces: the header, seven calls and the empty piece after the final newline, which
    // shows that each entry ends with a newline.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "# KOR57 meter traffic 1");
    EXPECT_EQ(lines[1], "0 close 0");
    EXPECT_EQ(lines[2], "0 open 04d9 e000 0");
    // The serial line holds the index 1, the 16-byte buffer size, the result, then the bytes read
    // in hex.
    EXPECT_EQ(lines[3], "25 serial 1 16 0 41423132"); // "AB12"
    EXPECT_EQ(lines[4], "25 timeouts 1000 500 0");
    EXPECT_EQ(lines[5], "25 command 024b0000000103 0");
    EXPECT_EQ(lines[6], "25 flush 0");
    // Only the tail of the read line is fixed: the 32-byte size, the status the call returned and
    // the reply bytes in hex.
    EXPECT_TRUE(
        lines[7].endsWith(" read 32 " + QByteArray::number(status) + ' ' +
                          QByteArray(reinterpret_cast<const char*>(reply), BlockLength).toHex()));
    EXPECT_EQ(lines[8], "");
}

TEST_F(MeterTraffic, AReplayThatLeavesTheLogFailsFromThereOn) {
    // CRLF line ends, a comment line and a blank line are all accepted.
    const QByteArray log = "# KOR57 meter traffic 1\r\n"
                           "# a comment\r\n"
                           "0 open 04d9 e000 0\r\n"
                           "\r\n"
                           "3 command 02410000000103 0\r\n"
                           "4 read 4 7 01020304\r\n"
                           "5 close 0\r\n";
    const auto records = ParseTrafficLog(log);
    ASSERT_TRUE(records);
    ReplayMeterDevice replay(*records);
    EXPECT_EQ(replay.open(MeterVendorId, MeterProductId), 0);
    const quint8 other[CommandLength] = {0x02, 0x42, 0, 0, 0, 0x01, 0x03};
    // The second call's bytes differ from the log's, so it fails with -1. divergence numbers the
    // call and quotes both lines; the program's side carries time 0.
    EXPECT_EQ(replay.writeCommand(other), -1);
    EXPECT_EQ(replay.divergence(),
              "call 2: the program called \"0 command 02420000000103 0\" where the log has "
              "\"3 command 02410000000103 0\"");
    // Stopped: even the call the log has next fails now.
    const quint8 logged[CommandLength] = {0x02, 0x41, 0, 0, 0, 0x01, 0x03};
    EXPECT_EQ(replay.writeCommand(logged), -1);
    EXPECT_FALSE(replay.finished());

    // A fresh replay fed the logged calls in order gets the logged results back.
    ReplayMeterDevice faithful(*records);
    EXPECT_EQ(faithful.open(MeterVendorId, MeterProductId), 0);
    EXPECT_EQ(faithful.writeCommand(logged), 0);
    quint8 buffer[4] = {};
    EXPECT_EQ(faithful.read(buffer), 7); // the logged result, bytes and all
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(faithful.close(), 0);
    EXPECT_TRUE(faithful.finished());
    // Once every record is used, any further call fails.
    EXPECT_EQ(faithful.close(), -1); // past the end: the meter is gone
}

TEST_F(MeterTraffic, DamagedLogsAreRefusedWithTheirLine) {
    const QByteArray head = "# KOR57 meter traffic 1\n";
    struct Case {
        QByteArray log;
        const char* error;
    };
    const Case cases[] = {
        {"", "the traffic log is empty"},
        {"0 close 0\n", "line 1: this is not a KOR57 meter traffic log"},
        {head + "0 close 0\nx close 0\n", "line 3: the time is not a number of milliseconds"},
        {head + "-1 close 0\n", "line 2: the time is not a number of milliseconds"},
        {head + "0 reset 0\n", "line 2: unknown entry \"reset\""},
        {head + "0 close\n", "line 2: too few fields"},
        {head + "0 close 0 0\n", "line 2: close: wrong number of fields"},
        {head + "0 command 0241000000 0\n", "line 2: command: bad bytes"},
        {head + "0 command 02410000000g03 0\n", "line 2: command: bad bytes"},
        {head + "0 read 4 0 010203\n", "line 2: read: bad bytes"},
        {head + "0 read 999999 0 -\n", "line 2: read: bad size"},
        {head + "0 serial 0 4 0 41424344\n", "line 2: serial: bad bytes"},
        {head + "0 open 4d9 e000 0\n", "line 2: open: bad vendor or product id"},
        {head + "0 timeouts 1000 x 0\n", "line 2: timeouts: bad time-out"},
        {head + "0 flush 99999999999\n", "line 2: flush: bad status"},
        {head + "0  close 0\n", "line 2: unknown entry \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.toStdString());
        const auto records = ParseTrafficLog(c.log);
        ASSERT_FALSE(records);
        EXPECT_EQ(records.error().message, c.error);
    }
}

TEST_F(MeterTraffic, TheDeviceChoiceSaysWhatIsWrongWithItsFiles) {
    ManualClock clock;
    write("bad.log", "# KOR57 meter traffic 1\n0 close\n");
    struct Case {
        DeviceRequest request;
        QString error;
    };
    // In the third case a simulated meter is to be recorded into a folder that doesn't exist, so
    // the log can't be created.
    const Case cases[] = {
        {{DeviceChoice::Replay, {}, file("missing.log"), {}},
         "The traffic log " + file("missing.log") +
             " could not be read: No such file or directory"},
        {{DeviceChoice::Replay, {}, file("bad.log"), {}},
         "The traffic log " + file("bad.log") + " is damaged: line 2: too few fields"},
        {{DeviceChoice::Simulated, {}, {}, file("no/such/folder/t.log")},
         "The traffic log " + file("no/such/folder/t.log") +
             " could not be written: No such file or directory"},
    };
    // The message names the file and gives either the system's reason or the parser's line
    // message.
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(openMeterDevice(c.request, clock, &error));
        EXPECT_EQ(error, c.error);
    }
    DeviceRequest request;
    // "replay:" without a path and an unknown device name are both refused.
    EXPECT_FALSE(parseDeviceValue("replay:", request));
    EXPECT_FALSE(parseDeviceValue("usb", request));
}

} // namespace
} // namespace kor57
