// Every step of every operation that needs the meter, failed in turn on the simulated meter,
// through the core entries the windows call: each ends with the status its failing step is
// given, the meter goes back to the live polling, and a failed download leaves the data sets and
// the temporary image file as they were. (tests/faults/ui runs the same cases through the
// windows, with their messages, the data set list and the files.)
#include "faults/fault_matrix.h"
#include "leq/leq_runner.h"
#include "link/command_exchange.h"
#include "logger/answering_dialogs.h"
#include "logger/image_files.h"
#include "logger/logger_setup.h"
#include "logger/memory_download.h"
#include "platform/date_time.h"
#include "session/meter_session.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kor57::faults {
namespace {

SimulatorOptions smallMemory() {
    SimulatorOptions options;
    options.demoSets = false;
    options.recordingInterval = 1;
    return options;
}

class OperationStatus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(paths.createFolders());
        session.startPolling();
        tick();
        ASSERT_TRUE(session.state().connection.MeterConnected);
        // A small memory: two data sets of 5 and 3 samples.
        recordSet(5);
        recordSet(3);
    }
    void TearDown() override { session.stopPolling(); }

    // One tick of the main timer, as its 500 ms come round.
    void tick() {
        session.MainTimerTimer();
        clock.advanceMs(MainTimerIntervalMs);
    }
    void recordSet(int samples) {
        ASSERT_TRUE(session.sendKey(static_cast<char>(MeterCommand::KeyRec)));
        clock.advanceMs(samples * 1000 - 500);
        ASSERT_TRUE(session.sendKey(static_cast<char>(MeterCommand::KeyRec)));
        clock.advanceMs(1000);
    }

    // The steps of one run of op without a fault.
    std::vector<Step> stepsOf(const std::function<void()>& op) { return StepsOf(recorder, op); }
    // Runs op with the fault at step i (counted from 0) of a run like the one noted.
    void withFault(std::size_t i, Fault fault, const std::function<void()>& op) {
        WithFault(recorder, i, fault, op);
    }
    // The live polling runs again, and its next tick reaches the meter.
    void expectPollingResumed() {
        EXPECT_FALSE(session.meterLeased());
        EXPECT_TRUE(session.MainTimer->isActive());
        tick();
        EXPECT_TRUE(session.state().connection.MeterConnected);
        EXPECT_EQ(session.state().connection.PollFailures, 0);
    }

    QTemporaryDir dir;
    ProgramPaths paths{dir.filePath("data"), dir.path()};
    ManualClock clock{toDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)))};
    SimulatedMeter meter{clock, smallMemory()};
    StepRecorder recorder{meter};
    MeterSession session{recorder, clock};
    test::AnsweringDialogs dialogs;
};

TEST_F(OperationStatus, DownloadFailingAtEachStep) {
    DataLoggerState state;
    // Load Data as the data logger window runs it.
    int status = -1;
    const auto load = [&] {
        MeterLease lease = session.takeMeter();
        const LoadOutcome outcome =
            LoadFromMeter(lease.device(), lease.link(), clock, paths, state);
        FinishLoad(outcome, dialogs, lease.device(), lease.link());
        status = outcome.result;
    };
    const std::vector<Step> run = stepsOf(load);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(state.DataSets.size(), 2);
    // The small memory: the header block and 60 bytes of records, in 10 blocks.
    ASSERT_EQ(run.size(), 2u + 2u * 10u + 1u);
    const DataSetStore before = state.DataSets;
    const QByteArray tempImage = FilesUnder(paths.tempFolder()).at("DataSetsTemp.tmp");
    const QByteArray digest = state.TempImageDigest;

    for (std::size_t i = 0; i < run.size(); ++i) {
        for (const Fault fault : {Fault::Fails, Fault::BadReply, Fault::Unplugged}) {
            const std::optional<int> expected = DownloadStatus(run, i, fault);
            if (!expected) {
                continue;
            }
            SCOPED_TRACE(Describe("download", run, i, fault));
            dialogs.texts.clear();
            withFault(i, fault, load);
            EXPECT_EQ(status, *expected);
            EXPECT_EQ(dialogs.texts,
                      QStringList{QStringLiteral("There was error,please try again!   "
                                                 "error code=%1")
                                      .arg(*expected)});
            EXPECT_TRUE(SameDataSets(state.DataSets, before));
            EXPECT_TRUE(state.TempImageCurrent);
            EXPECT_EQ(state.TempImageDigest, digest);
            EXPECT_EQ(FilesUnder(paths.tempFolder()).at("DataSetsTemp.tmp"), tempImage);
            expectPollingResumed();
        }
    }
}

TEST_F(OperationStatus, SetUpAndEraseFailingAtEachStep) {
    LinkState& link = session.state().link;
    int status = -1;
    // Each operation as the set-up window and the Data Logger menu run it: the clock, the
    // interval, the erase and the information hold the meter; the byte write and read run
    // between two polls.
    const auto holding = [&](const std::function<int(MeterDevice&)>& exchange) {
        return [&, exchange] {
            MeterLease lease = session.takeMeter();
            status = exchange(lease.device());
        };
    };
    const auto between = [&](const std::function<int(MeterDevice&)>& exchange) {
        return [&, exchange] { status = exchange(session.device()); };
    };
    QByteArray serial;
    quint8 value = 0;
    const struct {
        const char* name;
        const StepStatusTable& steps;
        std::function<void()> run;
    } operations[] = {
        {"clock set", ClockSetSteps, holding([&](MeterDevice& d) {
             return SetClockExchange(d, link.SetupCommandPacket, link.SetupReplyBuffer,
                                     clock.now());
         })},
        {"recording interval", RecordingIntervalSteps, holding([&](MeterDevice& d) {
             return SetRecordingIntervalExchange(d, link.SetupCommandPacket, link.SetupReplyBuffer,
                                                 5);
         })},
        {"meter information", InformationSteps, holding([&](MeterDevice& d) {
             return MeterInformationExchange(d, link.SetupReplyBuffer, serial);
         })},
        {"byte write", ByteWriteSteps, between([&](MeterDevice& d) {
             return WriteMemoryByteExchange(d, link.SetupCommandPacket, link.SetupReplyBuffer, 0x12,
                                            0x07);
         })},
        {"byte read", ByteReadSteps, between([&](MeterDevice& d) {
             return ReadMemoryByteExchange(d, link.SetupCommandPacket, link.SetupReplyBuffer, 0x12,
                                           value);
         })},
        {"erase (set-up window)", EraseSteps,
         holding([&](MeterDevice& d) { return EraseMemoryExchange(d, link.SetupReplyBuffer); })},
        {"erase (menu)", EraseSteps,
         [&] {
             dialogs.answers.push_back(DialogAnswer::Yes);
             status = EraseMemoryCommand(false, dialogs, [&] {
                          MeterLease lease = session.takeMeter();
                          return EraseMemoryExchange(lease.device(), link.MainReplyBuffer);
                      }).value_or(-1);
         }},
    };
    for (const auto& op : operations) {
        const std::vector<Step> run = stepsOf(op.run);
        ASSERT_EQ(status, 0) << op.name;
        ASSERT_TRUE(FollowsTable(run, op.steps)) << op.name;
        for (std::size_t i = 0; i < run.size(); ++i) {
            for (const Fault fault : {Fault::Fails, Fault::BadReply, Fault::Unplugged}) {
                const std::optional<int> expected = TableStatus(op.steps, i, fault);
                if (!expected) {
                    continue;
                }
                SCOPED_TRACE(Describe(op.name, run, i, fault));
                withFault(i, fault, op.run);
                EXPECT_EQ(status, *expected);
                expectPollingResumed();
            }
        }
    }
}

TEST_F(OperationStatus, LeqRunFailingAtEachStep) {
    const QString logPath = paths.tempFile(QStringLiteral("LEQ.txt"));
    LeqRunner runner(session, logPath);
    std::optional<bool> endedFailed;
    QObject::connect(&runner, &LeqRunner::runEnded, [&](bool failed) { endedFailed = failed; });
    // A 10 s run, the LEQ timer's ticks 40 ms apart. Every run starts 100 ms into a second of
    // the meter's clock, so that a run with a fault takes the steps of the run without one up
    // to the fault.
    const auto measure = [&] {
        endedFailed.reset();
        clock.advanceMs(1100 - clock.tickMs() % 1000);
        runner.start(LeqDurations[0].seconds);
        for (int ticks = 0; runner.LEQTimer->isActive() && ticks < 2000; ++ticks) {
            runner.LEQTimerTimer();
            clock.advanceMs(LeqTimerIntervalMs);
        }
    };
    const auto logLines = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("\r\n") : -1;
    };
    const auto goodReads = [](const std::vector<Step>& steps) {
        return std::count_if(steps.begin(), steps.end(), [](const Step& s) {
            return s.kind == StepKind::Read && s.result == 0;
        });
    };

    const std::vector<Step> run = stepsOf(measure);
    ASSERT_EQ(endedFailed, false);
    ASSERT_EQ(runner.table().rows().size(), 10u);
    ASSERT_GT(run.size(), 2u + 2u * 9u * 25u); // readings 40 ms apart for over 9 s

    for (std::size_t i = 0; i < run.size(); ++i) {
        for (const Fault fault : {Fault::Fails, Fault::BadReply, Fault::Unplugged}) {
            const std::optional<LeqOutcome> expected = LeqRunOutcome(run, i, fault);
            if (!expected) {
                continue;
            }
            SCOPED_TRACE(Describe("LEQ run", run, i, fault));
            recorder.startRecording();
            withFault(i, fault, measure);
            const std::vector<Step> steps = recorder.stopRecording();
            EXPECT_EQ(endedFailed, expected->failed);
            EXPECT_EQ(runner.measurement().run().failedReads, expected->failedReads);
            if (!expected->failed) {
                EXPECT_EQ(runner.table().rows().size(), 10u);
            }
            // The log holds every good reading of the run and was closed with it.
            EXPECT_FALSE(runner.measurement().logOpen());
            EXPECT_EQ(logLines(), goodReads(steps));
            expectPollingResumed();
        }
    }
}

} // namespace
} // namespace kor57::faults
