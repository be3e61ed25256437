// A real-time recording end to end: the simulated meter, the main timer, Run, the set-up
// dialog, the samples, Stop, the questions and the saved file.
#include "app/ui/main_window.h"
#include "graph/ui/graph_window.h"
#include "realtime/ui/real_time_controller.h"
#include "realtime/ui/real_time_setup_answer.h"
#include "realtime/ui/setup_real_time_dialog.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_user_dialogs.h"
#include "support/window_part.h"

#include <QCoreApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedUserDialogs;

class RealTimeRecording : public ::testing::Test {
protected:
    RealTimeRecording() : meter(clock) {
        window = std::make_unique<TfrmMain>(meter, clock, dialogs, settings,
                                            resolveProgramPaths(dir.filePath("data"), dir.path()));
        window->resize(1400, 900);
        window->show();
        tick(); // the probe finds the meter
    }
    ~RealTimeRecording() override {
        // Leave without the close question of the real-time window.
        window->state().realTime.setRealTimeUnsaved(false);
    }

    void tick() {
        window->MainTimerTimer();
        clock.advanceMs(MainTimerIntervalMs);
    }
    TfrmGraph* graph() const { return window->realTimeController().window(); }

    // The next Run's set-up dialog answers Start with these inputs.
    void startWith(const QString& rate, const QString& count) {
        test::AnswerRealTimeSetup(dialogs, rate, count);
    }

    ManualClock clock{45000.5};
    SimulatedMeter meter;
    ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(RealTimeRecording, RecordsAtTheIntervalAndStopsWhenTheSlotsAreFull) {
    ASSERT_TRUE(graph());
    EXPECT_EQ(graph()->windowTitle(), "Real-Time Graph");
    EXPECT_TRUE(window->RealTimeGraph1->isChecked());
    EXPECT_TRUE(test::part<QToolButton>(graph(), "tbntClr")->isVisibleTo(graph()));
    ASSERT_TRUE(window->btnRun->isEnabled());

    startWith("1.0", "   60");
    window->Run1Click();
    EXPECT_TRUE(window->state().realTime.RealTimeRunning());
    EXPECT_FALSE(window->btnRun->isEnabled());
    EXPECT_TRUE(window->Stop1->isEnabled());
    EXPECT_FALSE(test::part<QToolButton>(graph(), "tbntClr")->isEnabled());
    EXPECT_EQ(test::part<QComboBox>(graph(), "txtSamplingRate")->currentText(), "1.0");
    EXPECT_FALSE(test::part<QLineEdit>(graph(), "txtStartTime")->text().isEmpty());

    // One slot a second from polls every half second: sixty slots take about 120 polls.
    for (int i = 0; i < 150 && window->state().realTime.RealTimeRunning(); ++i) {
        tick();
    }
    EXPECT_FALSE(window->state().realTime.RealTimeRunning());
    EXPECT_EQ(test::part<QLineEdit>(graph(), "txtDataNo")->text(), "60");
    EXPECT_EQ(graph()->chart().points(), 60);
    EXPECT_TRUE(window->btnRun->isEnabled());
    EXPECT_FALSE(window->btnStop->isEnabled());
    EXPECT_TRUE(test::part<QToolButton>(graph(), "tbntClr")->isEnabled());

    double sum = 0.0;
    for (float level : graph()->chart().subsetY(0)) {
        EXPECT_GE(level, 20.0f);
        EXPECT_LE(level, 140.0f);
        sum += level;
    }
    EXPECT_EQ(test::part<QLineEdit>(graph(), "txtAvgAll")->text(),
              QString::number(sum / 60.0, 'f', 1));
    const auto x = graph()->chart().subsetX(0);
    EXPECT_NEAR((x[59] - x[0]) * SecondsPerDay, 59.0, 0.6);
    // The cursors sit at a third and two thirds of the recording, with their statistics.
    EXPECT_EQ(test::part<Tslider2>(graph(), "Slider1")->Maximum(), 59);
    EXPECT_EQ(test::part<Tslider2>(graph(), "Slider1")->Value1(), 20);
    EXPECT_EQ(test::part<Tslider2>(graph(), "Slider1")->Value2(), 40);
    EXPECT_FALSE(test::part<QLineEdit>(graph(), "txtCursorA")->text().isEmpty());
    EXPECT_FALSE(test::part<QLineEdit>(graph(), "txtAvgAB")->text().isEmpty());
    EXPECT_TRUE(dialogs.scriptUsedUp());

    // A picture of the finished recording, for a look by eye.
    if (const QByteArray out = qgetenv("KOR57_SCREENSHOT_DIR"); !out.isEmpty()) {
        window->grab().save(QString::fromLocal8Bit(out) + "/real_time_recording.png");
    }
}

TEST_F(RealTimeRecording, RunKeepsTheRecordingUnlessItWasSavedOrGivenUp) {
    startWith("0.5", "    4");
    window->Run1Click();
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    ASSERT_EQ(graph()->chart().points(), 4);
    const std::vector<float> before(graph()->chart().subsetY(0).begin(),
                                    graph()->chart().subsetY(0).end());
    const QString question = "There are datas in Real_Time graph ,it have to reset the graph.\n"
                             "Do you want to save the Real-Time graph ?";

    struct Case {
        const char* name;
        DialogAnswer answer;
        QString savedAs; // for Yes: the name chosen in the file dialog, empty to cancel it
        bool messageShown;
    };
    const Case cases[] = {
        {"Cancel", DialogAnswer::Cancel, {}, false},
        {"Yes, file dialog cancelled", DialogAnswer::Yes, {}, false},
        {"Yes, file not written", DialogAnswer::Yes, dir.filePath("missing/run.ghf"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype shownBefore = dialogs.texts().size();
        dialogs.answerNext(c.answer);
        if (c.answer == DialogAnswer::Yes) {
            dialogs.saveNext(c.savedAs);
        }
        window->Run1Click();
        const QStringList shown = dialogs.texts().mid(shownBefore);
        ASSERT_GE(shown.size(), 1);
        EXPECT_EQ(shown.first(), question);
        EXPECT_EQ(shown.size(), c.messageShown ? 2 : 1); // the question, and the failure
        // Nothing was reset and no new recording was set up.
        EXPECT_FALSE(window->state().realTime.RealTimeRunning());
        EXPECT_EQ(std::vector<float>(graph()->chart().subsetY(0).begin(),
                                     graph()->chart().subsetY(0).end()),
                  before);
        EXPECT_TRUE(window->state().realTime.RealTimeUnsaved());
        EXPECT_TRUE(dialogs.scriptUsedUp());
    }

    // No gives the recording up: the set-up dialog follows and a new recording starts.
    dialogs.answerNext(DialogAnswer::No);
    startWith("0.5", "    8");
    window->Run1Click();
    EXPECT_TRUE(window->state().realTime.RealTimeRunning());
    EXPECT_EQ(graph()->chart().points(), 8);
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(RealTimeRecording, IntervalStaysWhileRecordingAndClearEmptiesTheChart) {
    startWith("2.0", "  100");
    window->Run1Click();
    test::part<QComboBox>(graph(), "txtSamplingRate")->setCurrentIndex(0);
    Q_EMIT test::part<QComboBox>(graph(), "txtSamplingRate")->activated(0);
    EXPECT_EQ(dialogs.texts().last(), "Can not change Sampling Rate while Real-Time is running.");
    EXPECT_EQ(test::part<QComboBox>(graph(), "txtSamplingRate")->currentText(), "2.0");
    EXPECT_FLOAT_EQ(window->state().realTime.RealTimeRate(), 2.0f);

    for (int i = 0; i < 8; ++i) {
        tick();
    }
    window->Stop1Click();
    ASSERT_GT(graph()->chart().points(), 0);

    // Idle: the list sets the interval that the next Run proposes.
    test::part<QComboBox>(graph(), "txtSamplingRate")->setCurrentIndex(4);
    Q_EMIT test::part<QComboBox>(graph(), "txtSamplingRate")->activated(4);
    EXPECT_FLOAT_EQ(window->state().realTime.RealTimeRate(), 10.0f);

    test::part<QToolButton>(graph(), "tbntClr")->click();
    EXPECT_EQ(graph()->chart().points(), 200);
    EXPECT_EQ(window->state().realTime.RealTimeSampleCount(), 0);
    EXPECT_EQ(window->state().marks.AnnotationCounter, 3);
    // Clear keeps the unsaved flag: the window still asks when it closes.
    EXPECT_TRUE(window->state().realTime.RealTimeUnsaved());
}

TEST_F(RealTimeRecording, ClosingAsksAndSavesTheRecordingAsText) {
    startWith("1.0", "    3");
    window->Run1Click();
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    ASSERT_EQ(graph()->chart().points(), 3);

    const QString path = dir.filePath("recording.txt");
    dialogs.answerNext(DialogAnswer::Yes);
    dialogs.saveNext(path);
    dialogs.execNext([](QDialog&) { return int(QDialog::Accepted); }); // all points
    graph()->subWindow()->close();
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialogs.texts().contains("Save Real-Time Graph ?"));
    EXPECT_FALSE(window->realTimeController().window());
    EXPECT_FALSE(window->RealTimeGraph1->isChecked());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith('\r'));
    EXPECT_TRUE(lines.last().isEmpty());
}

} // namespace
} // namespace kor57
