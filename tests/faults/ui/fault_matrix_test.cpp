// The fault matrix through the windows: on the simulated meter with a small memory, the download
// failing at every block, and every step of the set-up operations, the erase and an LEQ run
// failing in turn. Each case must end with its message, give the meter back to the live polling
// (and the next poll must reach the meter), and leave the data sets, the data set list, the
// temporary image file and every file written before exactly as they were.
#include "app/ui/main_window.h"
#include "faults/fault_matrix.h"
#include "files/ui/open_save_dialog.h"
#include "files/ui/scope_dialog.h"
#include "leq/ui/leq_controller.h"
#include "leq/ui/leq_window.h"
#include "logger/ui/data_logger_controller.h"
#include "logger/ui/logger_setup_controller.h"
#include "logger/ui/setup_window.h"
#include "platform/date_time.h"
#include "support/scripted_user_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kor57::faults {
namespace {

const QString LeqLogName = QStringLiteral("data/temp/LEQ.txt");

QString noResponse(int code) {
    return QStringLiteral("no response from device, error code=%1").arg(code);
}

// The message a failed set-up exchange shows: the open, the time-outs and the command write by
// their step, a reply that did not come or was wrong with its status.
QString stepMessage(int status, int open, int timeouts, std::initializer_list<int> writes) {
    if (status == open) {
        return QStringLiteral("fail to open device");
    }
    if (status == timeouts) {
        return QStringLiteral("fail to set timeout");
    }
    if (std::find(writes.begin(), writes.end(), status) != writes.end()) {
        return QStringLiteral("fail to write command to device");
    }
    return noResponse(status);
}

SimulatorOptions smallMemory() {
    SimulatorOptions options;
    options.demoSets = false;
    options.recordingInterval = 1;
    return options;
}

// What the matrix requires to stay as it was.
struct Kept {
    DataSetStore store;
    QStringList list; // every cell of the data set list
    int shownSet = -1;
    bool unsaved = false;
    bool tempImageCurrent = false;
    QByteArray tempImageDigest;
    std::map<QString, QByteArray> files; // everything under the test's folder
};

class FaultMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(paths().createFolders());
        frame = std::make_unique<TfrmMain>(recorder, clock, dialogs, settings, paths());
        frame->resize(1400, 900);
        frame->show();
        tick();
        ASSERT_TRUE(frame->state().connection.MeterConnected);
        // A small memory: two data sets of 5 and 3 samples.
        recordSet(5);
        recordSet(3);

        // What was there before: a download with its data set list and temporary image, the
        // collection saved from it, and the log of an LEQ run.
        frame->LoadData1Click();
        ASSERT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
        ASSERT_EQ(logger().listModel().rowCount(), 2);
        dialogs.execNext([](QDialog&) { return TfrmOpenSave::CollectionFileResult; });
        dialogs.saveNext(dir.filePath("sets.REC"));
        frame->MDIClient->setActiveSubWindow(logger().window()->subWindow());
        frame->Save1Click();
        ASSERT_TRUE(QFileInfo::exists(dir.filePath("sets.REC")));
        // Saved: as after the window's close question answered Yes, so that a failed load that
        // marked the data unsaved would show.
        frame->state().DataLoggerUnsaved = false;
        TfrmLEQ* leq = openLeq();
        ASSERT_NE(leq, nullptr);
        leq->cmbTimeSelect->setCurrentIndex(static_cast<int>(LeqDurations.size()) - 1);
        leq->btnLEQ->click();
        for (int i = 0; i < 60; ++i) {
            leq->runner().LEQTimerTimer();
            clock.advanceMs(LeqTimerIntervalMs);
        }
        leq->Button1->click();
        ASSERT_GT(FilesUnder(dir.path()).at(LeqLogName).size(), 0);
        ASSERT_TRUE(frame->MainTimer->isActive());
        ASSERT_TRUE(dialogs.scriptUsedUp());
        dialogs.clear();
    }
    void TearDown() override {
        if (frame) {
            frame->state().DataLoggerUnsaved = false; // no question at the end
            frame.reset();
        }
    }

    ProgramPaths paths() const { return resolveProgramPaths(dir.filePath("data"), dir.path()); }
    DataLoggerController& logger() { return frame->dataLoggerController(); }
    TfrmLEQ* openLeq() {
        frame->LEQ1Click();
        return frame->leqController().window();
    }
    TfrmSetup* openSetup() {
        frame->loggerSetup().Setup1Click();
        return frame->loggerSetup().setupWindow();
    }

    void tick() {
        frame->MainTimerTimer();
        clock.advanceMs(MainTimerIntervalMs);
    }
    void recordSet(int samples) {
        ASSERT_TRUE(frame->session().sendKey(static_cast<char>(MeterCommand::KeyRec)));
        clock.advanceMs(samples * 1000 - 500);
        ASSERT_TRUE(frame->session().sendKey(static_cast<char>(MeterCommand::KeyRec)));
        clock.advanceMs(1000);
    }

    std::vector<Step> stepsOf(const std::function<void()>& op) { return StepsOf(recorder, op); }
    void withFault(std::size_t i, Fault fault, const std::function<void()>& op) {
        WithFault(recorder, i, fault, op);
    }

    Kept kept() {
        Kept k;
        const ProgramState& state = frame->state();
        k.store = state.dataLogger.DataSets;
        const DataSetListModel& list = logger().listModel();
        for (int row = 0; row < list.rowCount(); ++row) {
            for (int column = 0; column < list.columnCount(); ++column) {
                k.list << list.index(row, column).data().toString();
            }
        }
        k.shownSet = logger().shownSet();
        k.unsaved = state.DataLoggerUnsaved;
        k.tempImageCurrent = state.dataLogger.TempImageCurrent;
        k.tempImageDigest = state.dataLogger.TempImageDigest;
        k.files = FilesUnder(dir.path());
        return k;
    }
    // The data sets, the list and the files are as they were; the LEQ log only when the case
    // did not run a measurement (which makes its log afresh).
    void expectKept(const Kept& before, bool leqLogRewritten = false) {
        const Kept now = kept();
        EXPECT_TRUE(SameDataSets(now.store, before.store)) << "the data sets changed";
        EXPECT_EQ(now.list.join(u'|'), before.list.join(u'|')) << "the list changed";
        EXPECT_EQ(now.shownSet, before.shownSet);
        EXPECT_EQ(now.unsaved, before.unsaved);
        EXPECT_EQ(now.tempImageCurrent, before.tempImageCurrent);
        EXPECT_EQ(now.tempImageDigest.toHex(), before.tempImageDigest.toHex());
        std::map<QString, QByteArray> files = now.files;
        std::map<QString, QByteArray> expected = before.files;
        if (leqLogRewritten) {
            files.erase(LeqLogName);
            expected.erase(LeqLogName);
        }
        for (const auto& [name, bytes] : expected) {
            const auto found = files.find(name);
            EXPECT_TRUE(found != files.end() && found->second == bytes)
                << name.toStdString() << (found == files.end() ? " is gone" : " changed");
        }
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(expected.count(name) == 1) << name.toStdString() << " appeared";
        }
    }
    // The meter is back with the live polling: the lease is gone, the main timer runs, the
    // commands that need the meter are enabled again, and the next tick reaches the meter.
    // Nothing of the operation is left: no progress window, no hourglass.
    void expectPollingResumed() {
        EXPECT_TRUE(frame->findChildren<TfrmScope*>().isEmpty()) << "a progress window is left";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is left";
        EXPECT_FALSE(frame->session().meterLeased());
        EXPECT_TRUE(frame->MainTimer->isActive());
        EXPECT_TRUE(frame->LoadData1->isEnabled());
        const qint64 before = meter.steps();
        tick();
        EXPECT_GT(meter.steps(), before);
        EXPECT_TRUE(frame->state().connection.MeterConnected);
        EXPECT_EQ(frame->state().connection.PollFailures, 0);
    }

    QTemporaryDir dir;
    ManualClock clock{toDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0)))};
    SimulatedMeter meter{clock, smallMemory()};
    StepRecorder recorder{meter};
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    std::unique_ptr<TfrmMain> frame;
};

TEST_F(FaultMatrix, DownloadFailingAtEveryBlockAndStep) {
    const std::vector<Step> run = stepsOf([this] { frame->LoadData1Click(); });
    ASSERT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    // The small memory: the header block and 52 bytes of records, in 10 blocks.
    ASSERT_EQ(run.size(), 2u + 2u * 10u + 1u);

    for (std::size_t i = 0; i < run.size(); ++i) {
        for (const Fault fault : {Fault::Fails, Fault::BadReply, Fault::Unplugged}) {
            const std::optional<int> status = DownloadStatus(run, i, fault);
            if (!status) {
                continue;
            }
            SCOPED_TRACE(Describe("download", run, i, fault));
            const Kept before = kept();
            dialogs.clear();
            withFault(i, fault, [this] { frame->LoadData1Click(); });
            EXPECT_EQ(dialogs.texts(),
                      QStringList{QStringLiteral("There was error,please try again!   "
                                                 "error code=%1")
                                      .arg(*status)});
            expectKept(before);
            expectPollingResumed();
        }
    }
}

TEST_F(FaultMatrix, SetUpAndEraseFailingAtEveryStep) {
    TfrmSetup* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    setup->txtWAddress->setText(QStringLiteral("0x12"));
    setup->txtWData->setText(QStringLiteral("7"));
    setup->txtRAddress->setText(QStringLiteral("0x12"));
    const QList<QLineEdit*> information = {
        setup->txtMeterTime, setup->txtInt, setup->txtMemoryAvailable,
        setup->txtDataSets,  setup->txtVer, setup->txtSN,
        setup->txt94dB,      setup->txt70dB};
    const auto allEmpty = [](const QList<QLineEdit*>& fields) {
        return std::all_of(fields.begin(), fields.end(),
                           [](const QLineEdit* f) { return f->text().isEmpty(); });
    };
    const auto eraseMessage = [](int status) { return stepMessage(status, 803, 804, {805}); };
    // The menu's erase question says how many data sets the meter holds: it reads the meter's
    // information first, then erases.
    StepStatusTable informationThenErase = InformationSteps;
    informationThenErase.insert(informationThenErase.end(), EraseSteps.begin(), EraseSteps.end());
    const QString eraseQuestion = QStringLiteral("Are you sure to erase memory ?");
    const QString powerCycle = QStringLiteral("Please power off and power on meter before "
                                              "recording data or loading again.");
    Fault currentFault = Fault::Fails;

    const struct {
        const char* name;
        const StepStatusTable& steps;
        std::function<void()> run;
        QStringList succeeded;                  // the messages of a run without a fault
        std::function<QStringList(int)> failed; // the messages of a failed run
        std::function<bool()> failureShown;     // what the window shows after a failure
    } operations[] = {
        {"clock set",
         ClockSetSteps,
         [&] { setup->Button1->click(); },
         {QStringLiteral("Meter time updated successfully \n")},
         [](int) { return QStringList{QStringLiteral("Meter time updated fail")}; },
         [] { return true; }},
        {"recording interval",
         RecordingIntervalSteps,
         [&] { setup->Button2->click(); },
         {QStringLiteral("Recording Interval Setup Successfully, turn off and turn on the "
                         "meter to effective ")},
         [](int status) {
             return QStringList{stepMessage(status, 703, 704, {705, 708})};
         },
         [] { return true; }},
        {"meter information",
         InformationSteps,
         [&] { setup->Button4->click(); },
         {QStringLiteral("read data successfully")},
         [](int status) { return QStringList{stepMessage(status, 903, 904, {905})}; },
         [&] { return allEmpty(information); }},
        {"byte write",
         ByteWriteSteps,
         [&] { setup->Button6->click(); },
         {},
         [](int status) { return QStringList{stepMessage(status, 703, 704, {708})}; },
         [] { return true; }},
        {"byte read",
         ByteReadSteps,
         [&] { setup->Button7->click(); },
         {},
         [](int status) { return QStringList{QStringLiteral("Error Code=%1").arg(status)}; },
         [&] { return setup->txtRData->text().isEmpty(); }},
        // The erases last: they empty the meter's memory.
        {"erase (set-up window)",
         EraseSteps,
         [&] { setup->Button3->click(); },
         {QStringLiteral("erase memory successfully")},
         [&](int status) { return QStringList{eraseMessage(status)}; },
         [] { return true; }},
        {"erase (menu)",
         informationThenErase,
         [&] {
             dialogs.answerNext(DialogAnswer::Yes);
             frame->EraseMemory1Click();
         },
         {eraseQuestion, powerCycle},
         [&](int status) {
             if (status / 100 == 9) {
                 // The information could not be read: the question comes without the count,
                 // and the erase goes on, unless the meter is gone.
                 return QStringList{eraseQuestion, currentFault == Fault::Unplugged
                                                       ? eraseMessage(803)
                                                       : powerCycle};
             }
             return QStringList{eraseQuestion, eraseMessage(status)};
         },
         [] { return true; }},
    };

    for (const auto& op : operations) {
        dialogs.clear();
        const std::vector<Step> run = stepsOf(op.run);
        ASSERT_EQ(dialogs.texts(), op.succeeded) << op.name;
        ASSERT_TRUE(FollowsTable(run, op.steps)) << op.name;
        for (std::size_t i = 0; i < run.size(); ++i) {
            for (const Fault fault : {Fault::Fails, Fault::BadReply, Fault::Unplugged}) {
                const std::optional<int> status = TableStatus(op.steps, i, fault);
                if (!status) {
                    continue;
                }
                SCOPED_TRACE(Describe(op.name, run, i, fault));
                const Kept before = kept();
                dialogs.clear();
                currentFault = fault;
                withFault(i, fault, op.run);
                EXPECT_EQ(dialogs.texts(), op.failed(*status)) << "status " << *status;
                EXPECT_TRUE(op.failureShown());
                EXPECT_TRUE(dialogs.scriptUsedUp());
                expectKept(before);
                expectPollingResumed();
            }
        }
    }
}

TEST_F(FaultMatrix, LeqRunFailingAtEveryStep) {
    TfrmLEQ* leq = openLeq();
    ASSERT_NE(leq, nullptr);
    LeqRunner& runner = leq->runner();
    // Start with "10 sec", then the LEQ timer's ticks 40 ms apart until the run ends. Every
    // run starts 100 ms into a second of the meter's clock, so that a run with a fault takes
    // the steps of the run without one up to the fault.
    const auto measure = [&] {
        clock.advanceMs(1100 - clock.tickMs() % 1000);
        leq->cmbTimeSelect->setCurrentIndex(0);
        leq->btnLEQ->click();
        for (int ticks = 0; runner.LEQTimer->isActive() && ticks < 2000; ++ticks) {
            runner.LEQTimerTimer();
            clock.advanceMs(LeqTimerIntervalMs);
        }
    };
    const auto goodReads = [](const std::vector<Step>& steps) {
        return std::count_if(steps.begin(), steps.end(), [](const Step& s) {
            return s.kind == StepKind::Read && s.result == 0;
        });
    };
    const std::vector<Step> run = stepsOf(measure);
    ASSERT_TRUE(dialogs.texts().isEmpty());
    ASSERT_EQ(runner.table().rows().size(), 10u);
    ASSERT_EQ(leq->edtTimeLeft->text(), "0:0:0");

    for (std::size_t i = 0; i < run.size(); ++i) {
        for (const Fault fault : {Fault::Fails, Fault::BadReply, Fault::Unplugged}) {
            const std::optional<LeqOutcome> outcome = LeqRunOutcome(run, i, fault);
            if (!outcome) {
                continue;
            }
            SCOPED_TRACE(Describe("LEQ run", run, i, fault));
            const Kept before = kept();
            dialogs.clear();
            recorder.startRecording();
            withFault(i, fault, measure);
            const std::vector<Step> steps = recorder.stopRecording();
            EXPECT_EQ(dialogs.texts(),
                      outcome->failed
                          ? QStringList{QStringLiteral("LEQ fail , try to start again !!")}
                          : QStringList{});
            EXPECT_FALSE(leq->runner().LEQTimer->isActive());
            // The run's log holds each of its good readings.
            const QByteArray log = FilesUnder(dir.path())[LeqLogName];
            EXPECT_EQ(log.count("\r\n"), goodReads(steps));
            expectKept(before, true);
            expectPollingResumed();
        }
    }
}

} // namespace
} // namespace kor57::faults
