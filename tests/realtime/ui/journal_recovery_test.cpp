// The recording's journal in the program: it lives in temp/ from Run until the recording is
// saved, cleared or given up; a failing journal is reported once; and at the next start a
// journal left behind is offered back as a recovered graph window.
#include "app/ui/main_window.h"
#include "graph/ui/graph_window.h"
#include "realtime/journal_bytes.h"
#include "realtime/memory_durable_file.h"
#include "realtime/recording_journal.h"
#include "realtime/ui/real_time_controller.h"
#include "realtime/ui/real_time_setup_answer.h"
#include "realtime/ui/setup_real_time_dialog.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_user_dialogs.h"
#include "support/window_part.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedUserDialogs;

// Times are in days, so one second is this fraction of a day; `someSamples` uses it to space its
// samples two seconds apart.
constexpr double kSecond = 1.0 / SecondsPerDay;
const QString kQuestion = QStringLiteral("Recover the interrupted recording?");

// Sample i sits (i+1)·2 s after start, and its level cycles through 48 to 77. For example, i=0 is
// start+2 s at 48, and i=31 is start+64 s at 49.
std::vector<JournalSample> someSamples(int count, DateTime start = 45000.5) {
    std::vector<JournalSample> samples;
    for (int i = 0; i < count; ++i) {
        samples.push_back({start + (i + 1) * 2.0 * kSecond, 48.0f + float(i % 30)});
    }
    return samples;
}

class JournalInTheProgram : public ::testing::Test {
protected:
    JournalInTheProgram() : meter(clock) {}
    // Clears the unsaved flag before the window is destroyed, so tearing down the fixture raises
    // no close question that the script has no answer for.
    ~JournalInTheProgram() override {
        if (window) {
            window->state().realTime.setRealTimeUnsaved(false);
        }
    }

    QString temp() const { return dir.filePath("data/temp"); }
    QStringList journals() const {
        // The journals and those set aside; not their locks.
        return QDir(temp()).entryList({"RealTime-*.journal", "RealTime-*.unreadable"}, QDir::Files,
                                      QDir::Name);
    }
    // A journal as a killed program leaves it: the file, no lock.
    QString leaveJournal(const QString& name, const QByteArray& bytes) const {
        // The folder may not exist before the program has first run, so it is made before a
        // journal is left in it.
        QDir().mkpath(temp());
        QFile file(QDir(temp()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Starts the program (the questions at start-up come once the frame is shown).
    void start() {
        // The program's data folder lies inside the temporary directory, so every journal the
        // tests look for is under `dir/data/temp`.
        window = std::make_unique<TfrmMain>(meter, clock, dialogs, settings,
                                            resolveProgramPaths(dir.filePath("data"), dir.path()));
        window->resize(1400, 900);
        window->show();
        // Lets the start-up questions run, since they come only once the frame is shown. Without
        // this the recovery question would not yet have been asked when a test checks the dialogs.
        QCoreApplication::processEvents();
        tick(); // the probe finds the meter
    }
    void tick() {
        // Each tick fires the main timer and then moves the manual clock on by one interval, so
        // the next tick sees time passed.
        window->MainTimerTimer();
        clock.advanceMs(MainTimerIntervalMs);
    }
    TfrmGraph* realTimeGraph() const { return window->realTimeController().window(); }
    QList<TfrmGraph*> recoveredGraphs() const {
        QList<TfrmGraph*> found;
        for (QMdiSubWindow* sub : window->MDIClient->subWindowList()) {
            auto* graph = qobject_cast<TfrmGraph*>(sub->widget());
            // Recovered windows are found by their title prefix. The real-time window, titled
            // "Real-Time Graph", never matches.
            if (graph != nullptr && graph->windowTitle().startsWith("Recovered Real-Time Graph")) {
                found << graph;
            }
        }
        return found;
    }
    void runWith(const QString& rate, const QString& count) {
        test::AnswerRealTimeSetup(dialogs, rate, count);
        window->Run1Click();
    }

    QTemporaryDir dir;
    ManualClock clock{45000.5};
    SimulatedMeter meter;
    ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(JournalInTheProgram, TheRecordingKeepsItsJournalUntilItIsSaved) {
    start();
    EXPECT_TRUE(journals().isEmpty());
    // The count is padded to five places, as the set-up dialog's field holds it.
    runWith("0.5", "  100");
    for (int i = 0; i < 9; ++i) {
        tick();
    }
    const QString path = window->state().realTime.journalPath();
    // Exactly one journal is in `temp/`, and it is the one the recording reports.
    ASSERT_EQ(journals(), QStringList{QFileInfo(path).fileName()});
    window->Stop1Click();
    ASSERT_EQ(realTimeGraph()->chart().points(), 9);
    // Stopped, the recording is in the window only: the journal stays, with every slot.
    ASSERT_TRUE(QFile::exists(path));
    const RecordingJournalContents journal = ReadRecordingJournal(path);
    ASSERT_EQ(journal.samples.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        // Journal slots and chart points are compared exactly: the journal holds the same times
        // and levels the graph shows, not rounded copies.
        EXPECT_EQ(journal.samples[size_t(i)].time, realTimeGraph()->chart().subsetX(0)[size_t(i)]);
        EXPECT_EQ(journal.samples[size_t(i)].level, realTimeGraph()->chart().subsetY(0)[size_t(i)]);
    }
    // File > Save writes the graph: the file keeps the recording now.
    dialogs.saveNext(dir.filePath("kept.ghf"));
    ASSERT_TRUE(window->SaveWindow(realTimeGraph()));
    // A successful save is what removes the journal.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(JournalInTheProgram, ClearAndClosingGiveTheJournalUp) {
    start();
    runWith("0.5", "  100");
    tick();
    tick();
    window->Stop1Click();
    // The path is taken before Clear, because the next Run opens a journal of its own at a new
    // path.
    const QString cleared = window->state().realTime.journalPath();
    ASSERT_TRUE(QFile::exists(cleared));
    test::part<QToolButton>(realTimeGraph(), "tbntClr")->click();
    EXPECT_FALSE(QFile::exists(cleared));

    runWith("0.5", "  100");
    tick();
    tick();
    const QString closed = window->state().realTime.journalPath();
    ASSERT_TRUE(QFile::exists(closed));
    // Closing while recording: Cancel keeps everything, No gives the recording up.
    dialogs.answerNext(DialogAnswer::Cancel);
    // Cancel on the close question leaves the window, the recording and the journal as they were.
    realTimeGraph()->subWindow()->close();
    EXPECT_TRUE(QFile::exists(closed));
    dialogs.answerNext(DialogAnswer::No);
    realTimeGraph()->subWindow()->close();
    // Lets the close and deletion that No set in motion finish before the controller's window is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->realTimeController().window());
    EXPECT_FALSE(QFile::exists(closed));
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(JournalInTheProgram, AFailingJournalIsReportedOnceWhileTheRecordingGoesOn) {
    start();
    test::MemoryFileLog log;
    log.failSyncAt = 2; // the header is written, the first samples are not
    // Routes the journal through memory files whose failures the log scripts, in the same temp
    // folder.
    window->state().realTime.setJournalFolder(temp(), test::memoryFiles(log));
    runWith("0.5", "  100");
    for (int i = 0; i < 12; ++i) {
        tick();
    }
    // `tick()` calls only `MainTimerTimer`, so the session's journal timer is fired by hand here.
    window->session().JournalTimerTimer();
    window->Stop1Click();
    EXPECT_EQ(realTimeGraph()->chart().points(), 12);
    int shown = 0;
    for (const QString& text : dialogs.texts()) {
        if (text.startsWith("The real-time recording goes on, but a crash or a power cut would "
                            "lose it: ")) {
            ++shown;
            // The notice carries the failure reason from the scripted file log.
            EXPECT_TRUE(text.contains("(No space left on device)"));
        }
    }
    // Twelve ticks with a failing journal still give a single report.
    EXPECT_EQ(shown, 1);
}

// A modal message box would hold up the tick that reported the failure, and with it the
// sampling, until someone clicked OK: the failure is a notice that lets the recording go on.
TEST_F(JournalInTheProgram, AJournalFailureDoesNotHoldTheRecordingUp) {
    start();
    test::MemoryFileLog log;
    // The third append to the journal fails.
    log.failAppendAt = 3;
    window->state().realTime.setJournalFolder(temp(), test::memoryFiles(log));
    runWith("0.5", "  100");
    for (int i = 0; i < 6; ++i) {
        tick();
    }
    std::vector<ScriptedUserDialogs::Kind> kinds;
    for (const ScriptedUserDialogs::Shown& shown : dialogs.shown()) {
        if (shown.text.startsWith("The real-time recording goes on")) {
            kinds.push_back(shown.kind);
        }
    }
    // The failure is shown once, and as a notice, not as a question that waits for an answer.
    EXPECT_EQ(kinds, std::vector<ScriptedUserDialogs::Kind>{ScriptedUserDialogs::Kind::Notice});
    // The samples that missed the journal stay in the graph.
    EXPECT_EQ(window->state().realTime.RealTimeSampleCount(), 6);
    window->Stop1Click();
}

TEST_F(JournalInTheProgram, TheCommandLineStartsARecordingWithoutTheDialog) {
    // No `start()` here: the recording is asked for before the window is shown, so no set-up
    // dialog is scripted.
    window = std::make_unique<TfrmMain>(meter, clock, dialogs, settings,
                                        resolveProgramPaths(dir.filePath("data"), dir.path()));
    window->setStartRecording(5, 0.5);
    window->show();
    // The recording waits for the meter, which answers only at the first tick.
    EXPECT_FALSE(window->state().realTime.RealTimeRunning());
    tick(); // the meter answers
    ASSERT_TRUE(window->state().realTime.RealTimeRunning());
    EXPECT_FLOAT_EQ(window->state().realTime.RealTimeRate(), 0.5f);
    EXPECT_EQ(test::part<QComboBox>(realTimeGraph(), "txtSamplingRate")->currentText(), "0.5");
    EXPECT_FALSE(test::part<QLineEdit>(realTimeGraph(), "txtStartTime")->text().isEmpty());
    // At most eight ticks; the loop ends as soon as the five-point recording stops by itself.
    for (int i = 0; i < 8 && window->state().realTime.RealTimeRunning(); ++i) {
        tick();
    }
    EXPECT_FALSE(window->state().realTime.RealTimeRunning());
    EXPECT_EQ(realTimeGraph()->chart().points(), 5);
    EXPECT_EQ(ReadRecordingJournal(window->state().realTime.journalPath()).samples.size(), 5u);
    // A start from the command line asks nothing and shows no set-up dialog.
    EXPECT_TRUE(dialogs.shown().empty()); // no dialog, no question
}

// --- at the next start ---------------------------------------------------------------------

TEST_F(JournalInTheProgram, YesRestoresTheRecordingUntilItIsSavedOrGivenUp) {
    const RecordingJournalHeader header{45000.25, 2.0f, 2000};
    const std::vector<JournalSample> samples = someSamples(40, header.startTime);
    const QString path =
        leaveJournal("RealTime-20230315-060000-000.journal", test::JournalBytes(header, samples));
    // The answer is queued before `start()`, since the recovery question is asked during start-up.
    dialogs.answerNext(DialogAnswer::Yes);
    start();
    EXPECT_EQ(dialogs.texts(), QStringList{kQuestion});
    const QList<TfrmGraph*> recovered = recoveredGraphs();
    ASSERT_EQ(recovered.size(), 1);
    TfrmGraph* graph = recovered.first();
    EXPECT_EQ(graph->windowTitle(), "Recovered Real-Time Graph, started 3/15/2023 6:00:00 AM");
    EXPECT_EQ(graph->role(), GraphRole::Other);
    ASSERT_EQ(graph->chart().points(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(graph->chart().subsetX(0)[size_t(i)], samples[size_t(i)].time);
        EXPECT_EQ(graph->chart().subsetY(0)[size_t(i)], samples[size_t(i)].level);
    }
    EXPECT_EQ(test::part<QLineEdit>(graph, "txtDataNo")->text(), "40");
    EXPECT_EQ(test::part<QComboBox>(graph, "txtSamplingRate")->currentText(), "2.0");
    EXPECT_FALSE(test::part<QLineEdit>(graph, "txtAvgAll")->text().isEmpty());
    // The recovered chart's x axis begins at the journal header's start time, not at the first
    // sample two seconds later.
    EXPECT_DOUBLE_EQ(graph->chart().manualMinX, header.startTime);
    // The real-time window is there as always, empty and ready.
    ASSERT_TRUE(realTimeGraph());
    // The recovered samples go to a window of their own; the real-time recording itself starts
    // empty.
    EXPECT_EQ(window->state().realTime.RealTimeSampleCount(), 0);

    // Until it is saved, the journal stays: another crash would still not take it.
    EXPECT_TRUE(QFile::exists(path));
    // Closing asks as the real-time window does; Cancel keeps all.
    dialogs.answerNext(DialogAnswer::Cancel);
    graph->subWindow()->close();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(recoveredGraphs().size(), 1);
    dialogs.answerNext(DialogAnswer::No);
    graph->subWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recoveredGraphs().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // Giving the recovered recording up removes the journal's lock file as well as the journal.
    EXPECT_FALSE(QFile::exists(path + ".lock"));
    EXPECT_EQ(dialogs.texts(),
              (QStringList{kQuestion, "Save Real-Time Graph ?", "Save Real-Time Graph ?"}));
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(JournalInTheProgram, SavingTheRecoveredGraphLetsTheJournalGo) {
    const std::vector<JournalSample> samples = someSamples(12);
    const QString path = leaveJournal("RealTime-20230315-120000-000.journal",
                                      test::JournalBytes({45000.5, 0.5f, 100}, samples));
    dialogs.answerNext(DialogAnswer::Yes);
    start();
    ASSERT_EQ(recoveredGraphs().size(), 1);
    dialogs.saveNext(dir.filePath("recovered.ghf"));
    // Saving the recovered window deletes its journal, as saving the live recording does.
    ASSERT_TRUE(window->SaveWindow(recoveredGraphs().first()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(dir.filePath("recovered.ghf")));
}

TEST_F(JournalInTheProgram, TheAnswerDecidesWhatBecomesOfEachJournal) {
    const QByteArray bytes = test::JournalBytes({45000.5, 0.5f, 100}, someSamples(6));
    struct Case {
        const char* name;
        DialogAnswer answer;
        bool journalKept;
        int windows;
    };
    const Case cases[] = {
        {"No gives the recording up", DialogAnswer::No, false, 0},
        {"closing the question leaves it for the next start", DialogAnswer::Cancel, true, 0},
        {"Yes restores it", DialogAnswer::Yes, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty temp folder, because No deletes the journal while Cancel
        // and Yes keep it.
        QDir(temp()).removeRecursively();
        const QString path = leaveJournal("RealTime-20230315-120000-000.journal", bytes);
        // Clears earlier answers and texts, so the checks below see only this start's dialogs.
        dialogs.clear();
        dialogs.answerNext(c.answer);
        start();
        EXPECT_EQ(dialogs.texts(), QStringList{kQuestion});
        EXPECT_EQ(QFile::exists(path), c.journalKept);
        EXPECT_EQ(recoveredGraphs().size(), c.windows);
        EXPECT_TRUE(dialogs.scriptUsedUp());
        // Destroys the program so the next case starts a fresh one over its own journal.
        window.reset();
    }
}

TEST_F(JournalInTheProgram, DamagedEmptyAndUnreadableJournals) {
    const std::vector<JournalSample> samples = someSamples(30);
    QByteArray damaged = test::JournalBytes({45000.5, 0.5f, 100}, samples);
    // Corrupts the first byte of slot 4 and tears off the end of the last slot. Of 30 samples, one
    // is damaged and one torn, which leaves the 28 the report expects; the torn slot is not
    // counted as damaged.
    damaged[JournalHeaderSize + 4 * JournalRecordSize] ^= 0x40; // slot 4
    damaged.chop(7);                                            // the last slot torn
    const QString damagedPath = leaveJournal("RealTime-20230315-010000-000.journal", damaged);
    // A header with no slots at all.
    const QString emptyPath = leaveJournal("RealTime-20230315-020000-000.journal",
                                           EncodeJournalHeader({45000.5, 0.5f, 100}));
    QByteArray foreign = test::JournalBytes({45000.5, 0.5f, 100}, samples);
    // A bit flipped at byte 13, which the expected message reports as a damaged header.
    foreign[13] ^= 0x01;
    const QString foreignPath = leaveJournal("RealTime-20230315-030000-000.journal", foreign);
    // A header followed by 48 zero bytes, in which the expected message finds no whole sample.
    const QString nonePath =
        leaveJournal("RealTime-20230315-040000-000.journal",
                     EncodeJournalHeader({45000.5, 0.5f, 100}) + QByteArray(48, '\0'));

    dialogs.answerNext(DialogAnswer::Yes);
    start();
    const QStringList texts = dialogs.texts();
    // One question covers all the journals, and a report follows for each that was damaged or set
    // aside. The expected order matches the order of the journals' names.
    ASSERT_EQ(texts.size(), 4) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[0], kQuestion);
    EXPECT_EQ(texts[1], "The journal of the interrupted recording was damaged: 28 samples were "
                        "recovered, 1 damaged samples were left out.");
    EXPECT_EQ(texts[2], "The journal of an interrupted recording, " + foreignPath +
                            ", cannot be recovered: its header is damaged. It was kept as " +
                            foreignPath + ".unreadable.");
    EXPECT_EQ(texts[3], "The journal of an interrupted recording, " + nonePath +
                            ", cannot be recovered: none of its samples is whole. It was kept "
                            "as " +
                            nonePath + ".unreadable.");
    ASSERT_EQ(recoveredGraphs().size(), 1);
    EXPECT_EQ(recoveredGraphs().first()->chart().points(), 28);
    // The recording with no slot on the disk had nothing to lose: gone without a question.
    EXPECT_FALSE(QFile::exists(emptyPath));
    EXPECT_TRUE(QFile::exists(damagedPath));
    // Unreadable journals are kept under a `.unreadable` suffix, while the damaged but recovered
    // one keeps its name until saved or given up.
    EXPECT_EQ(journals(), (QStringList{"RealTime-20230315-010000-000.journal",
                                       "RealTime-20230315-030000-000.journal.unreadable",
                                       "RealTime-20230315-040000-000.journal.unreadable"}));

    // The next start does not ask about the journals set aside again.
    window.reset();
    dialogs.clear();
    dialogs.answerNext(DialogAnswer::No);
    start();
    // Only the damaged journal is asked about again; the `.unreadable` files are not, and No then
    // deletes it.
    EXPECT_EQ(dialogs.texts(), QStringList{kQuestion});
    EXPECT_FALSE(QFile::exists(damagedPath));
}

} // namespace
} // namespace kor57
