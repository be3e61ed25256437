// The main timer drives the connection and the control panel.
#include "app/ui/main_window.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_meter_device.h"
#include "support/scripted_user_dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// A 32-byte reply with letters at bytes 23 to 25. Queued on the scripted device before a tick, it
// lets that tick connect.
std::vector<quint8> modelReply() {
    std::vector<quint8> reply(32, 0);
    reply[23] = 'V';
    reply[24] = 'K';
    reply[25] = 'T';
    return reply;
}

// Builds the main window over a given device with a manual clock, scripted dialogs, in-memory
// settings and a temporary data directory. It records each level reading the session emits.
class LiveMonitoring : public ::testing::Test {
protected:
    TfrmMain& create(MeterDevice& device) {
        // The data directory is the data subfolder of the temporary directory, and the program
        // directory is the temporary directory itself.
        window = std::make_unique<TfrmMain>(device, clock, dialogs, settings,
                                            resolveProgramPaths(dir.filePath("data"), dir.path()));
        // Each level reading, in tenths, is appended so that tests can count and check the polls
        // that produced one.
        QObject::connect(&window->session(), &MeterSession::levelReading,
                         [this](int tenths) { samples.push_back(tenths); });
        window->show();
        return *window;
    }
    // Calls the timer's handler directly instead of waiting for the QTimer, then moves the manual
    // clock by one interval so the next poll sees the time pass.
    void tick() {
        window->MainTimerTimer();
        clock.advanceMs(MainTimerIntervalMs);
    }

    ManualClock clock{45000.5};
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    std::vector<int> samples;
    // Declared last, so it is destroyed first, before the clock, dialogs, settings and directory
    // it was built over.
    std::unique_ptr<TfrmMain> window;
};

TEST_F(LiveMonitoring, SimulatedMeterConnectsAndFillsThePanel) {
    SimulatedMeter meter(clock);
    create(meter);
    TfrmPanel* panel = window->controlPanel();
    ASSERT_TRUE(panel);
    // Before any tick the window shows no connection.
    EXPECT_EQ(window->statusText(1), "Off Connection");

    // The first tick connects the simulated meter. Run and the data logger open up, while Stop
    // stays off because nothing is recording.
    tick();
    EXPECT_EQ(window->statusText(1), "On Connection");
    EXPECT_FALSE(panel->lblNoConnection->isVisible());
    EXPECT_TRUE(window->btnRun->isEnabled());
    EXPECT_TRUE(window->Run1->isEnabled());
    EXPECT_FALSE(window->btnStop->isEnabled());
    EXPECT_TRUE(window->btnDataLogger->isEnabled());

    // Each of the next four ticks gives one level reading, between 20.0 and 140.0 in tenths.
    for (int i = 0; i < 4; ++i) {
        tick();
    }
    ASSERT_EQ(samples.size(), 4u);
    for (int tenths : samples) {
        EXPECT_GT(tenths, 200);
        EXPECT_LT(tenths, 1400);
    }
    // The panel no longer shows 1888, the digits it starts on before any reading.
    EXPECT_NE(panel->shownState().mainDigits, (std::array<int, 4>{1, 8, 8, 8}));
    EXPECT_EQ(panel->shownState().levelTenths, samples.back());
    // The meter's clock reads 12:00:0x.
    EXPECT_EQ(panel->shownState().clockDigits[0], 1);
    EXPECT_EQ(panel->shownState().clockDigits[1], 2);
}

// A click on one of the panel's keys.
void click(QWidget* key) {
    // A press and a release at (2, 2) inside the key, sent straight to it, so neither an event
    // loop nor focus is needed.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(key, &press);
    QCoreApplication::sendEvent(key, &release);
}

TEST_F(LiveMonitoring, PanelKeysChangeWhatTheMeterShows) {
    SimulatedMeter meter(clock);
    create(meter);
    // The first tick connects and the second reads the meter's state: A weighting, FAST, range
    // 30-90.
    tick();
    tick();
    TfrmPanel* panel = window->controlPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->shownState().showdBA);
    EXPECT_TRUE(panel->shownState().showFAST);
    EXPECT_EQ(panel->shownState().rangeLow + "-" + panel->shownState().rangeHigh, "30-90");

    click(panel->btnAC);
    click(panel->btnFast);
    click(panel->btnLevel);
    click(panel->btnREC);
    click(panel->btnMaxMin);
    // Five keys are pressed between two ticks. The tick after them reads back C weighting, SLOW,
    // range 50-110, recording and max/min.
    tick();
    const PanelState& shown = panel->shownState();
    EXPECT_TRUE(shown.showdBC);
    EXPECT_TRUE(shown.showSLOW);
    EXPECT_EQ(shown.rangeLow + "-" + shown.rangeHigh, "50-110");
    EXPECT_TRUE(shown.MeterRecording);
    EXPECT_TRUE(shown.maxMinMode);
    // None of the keys raised a message.
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // A picture of the panel is saved only when the variable names a directory.
    if (const QByteArray out = qgetenv("KOR57_SCREENSHOT_DIR"); !out.isEmpty()) {
        panel->grab().save(QString::fromLocal8Bit(out) + "/panel_after_keys.png");
    }
}

TEST_F(LiveMonitoring, FiveFailedPollsLoseTheMeterAndTheProbeFindsItAgain) {
    test::ScriptedMeterDevice device;
    create(device);
    device.queueReply(modelReply());
    tick();
    ASSERT_EQ(window->statusText(1), "On Connection");

    // The next four reads return 1, a failure. Four failures in a row keep the connection.
    device.scriptResults("read", {1, 1, 1, 1});
    for (int i = 0; i < 4; ++i) {
        tick();
    }
    EXPECT_EQ(window->statusText(1), "On Connection");
    // The fifth failure in a row loses it: the panel says so and the meter commands close.
    device.scriptResults("read", {1});
    tick();
    EXPECT_EQ(window->statusText(1), "No Connection");
    EXPECT_TRUE(window->controlPanel()->lblNoConnection->isVisible());
    EXPECT_FALSE(window->btnRun->isEnabled());
    EXPECT_FALSE(window->Stop1->isEnabled());
    EXPECT_FALSE(window->btnDataLogger->isEnabled());
    // None of these ticks gave a level reading.
    EXPECT_TRUE(samples.empty());

    // A fresh model reply lets the next tick find the meter again.
    device.queueReply(modelReply());
    tick();
    EXPECT_EQ(window->statusText(1), "On Connection");
    EXPECT_TRUE(window->btnRun->isEnabled());
}

TEST_F(LiveMonitoring, ReconnectingDuringARecordingOffersStop) {
    test::ScriptedMeterDevice device;
    create(device);
    bool clearEnabled = true;
    // Follows the latest command states, so the Clear state after the connecting tick can be
    // checked.
    QObject::connect(&window->session(), &MeterSession::commandStatesChanged,
                     [&](const CommandStates& states) { clearEnabled = states.clear; });
    ChartModel chart;
    window->state().realTime.RealTimeWindowCreated(chart);
    // A recording started before the meter connects. When the tick connects, Stop is offered
    // instead of Run and Clear stays off.
    ASSERT_TRUE(window->state().realTime.Start(0.5f, 100));
    ASSERT_TRUE(window->state().realTime.RealTimeRunning());
    device.queueReply(modelReply());
    tick();
    EXPECT_FALSE(window->btnRun->isEnabled());
    EXPECT_TRUE(window->btnStop->isEnabled());
    EXPECT_TRUE(window->Stop1->isEnabled());
    EXPECT_FALSE(clearEnabled);
}

TEST_F(LiveMonitoring, PanelKeysGoToTheMeter) {
    test::ScriptedMeterDevice device;
    create(device);
    // Drops what the window wrote at creation, so only the key's command is counted.
    device.clearCalls();
    click(window->controlPanel()->btnLevel);
    const auto written = device.commandsWritten();
    ASSERT_EQ(written.size(), 1u);
    // The one command the key wrote has 'L' as its second byte.
    EXPECT_EQ(written[0][1], 'L');
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(LiveMonitoring, AMeterLeaseStopsPollingAndItsEndAlwaysResumesIt) {
    test::ScriptedMeterDevice device;
    create(device);
    device.queueReply(modelReply());
    tick();
    ASSERT_TRUE(window->MainTimer->isActive());
    ASSERT_TRUE(window->btnDataLogger->isEnabled());
    {
        // Taking the meter stops the main timer and closes the meter commands.
        MeterLease lease = window->session().takeMeter();
        EXPECT_FALSE(window->MainTimer->isActive());
        // While an operation holds the meter no other meter command can start.
        EXPECT_FALSE(window->btnDataLogger->isEnabled());
        EXPECT_FALSE(window->btnRun->isEnabled());
        { MeterLease inner = window->session().takeMeter(); }
        EXPECT_FALSE(window->MainTimer->isActive()) << "the outer lease still holds the meter";
    }
    // Only the end of the outer lease restarts polling and opens the commands again.
    EXPECT_TRUE(window->MainTimer->isActive());
    EXPECT_TRUE(window->btnDataLogger->isEnabled());
    EXPECT_TRUE(window->btnRun->isEnabled());

    // An operation that fails with an exception gives the meter back too.
    try {
        // The lease is given back by its destructor while the exception unwinds.
        MeterLease lease = window->session().takeMeter();
        throw std::runtime_error("the download failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(window->MainTimer->isActive());
}

TEST_F(LiveMonitoring, RecordingGoesOnWhileTheControlPanelIsClosed) {
    SimulatedMeter meter(clock);
    create(meter);
    tick(); // connects
    ASSERT_EQ(window->statusText(1), "On Connection");
    RealTimeRecorder& recorder = window->state().realTime;
    ASSERT_TRUE(recorder.hasWindow());
    // The rate of 0.5 seconds matches the 500 ms main timer, so each tick adds one sample.
    ASSERT_TRUE(recorder.Start(0.5f, 100));

    tick();
    tick();
    const int before = recorder.RealTimeSampleCount();
    EXPECT_GE(before, 1);
    // The panel's own close button.
    window->controlPanel()->frameWidget()->close();
    // The closed panel is deleted later; sending the DeferredDelete events now makes
    // controlPanel() read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window->controlPanel(), nullptr);
    for (int i = 0; i < 6; ++i) {
        tick();
    }
    const int whileClosed = recorder.RealTimeSampleCount();
    EXPECT_EQ(whileClosed, before + 6) << "every poll at 0.5 s gives a sample, panel or not";

    // Reopening the panel neither resets nor stops the recording: the next tick adds one more
    // sample.
    window->ControlPanel1Click();
    ASSERT_NE(window->controlPanel(), nullptr);
    tick();
    EXPECT_EQ(recorder.RealTimeSampleCount(), whileClosed + 1);
}

TEST_F(LiveMonitoring, AMinimizedControlPanelComesBackFromTheViewMenu) {
    test::ScriptedMeterDevice device;
    create(device);
    TfrmPanel* panel = window->controlPanel();
    // The panel sits in an MDI sub-window, which is what gets minimized.
    auto* sub = qobject_cast<QMdiSubWindow*>(panel->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QSize normal = sub->size();
    sub->showMinimized();
    QCoreApplication::processEvents();
    // The View menu item restores the minimized panel to at least its normal size and makes it the
    // active window.
    window->ControlPanel1Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_TRUE(sub->isVisible());
    EXPECT_GE(sub->width(), normal.width());
    EXPECT_GE(sub->height(), normal.height());
    EXPECT_EQ(window->MDIClient->activeSubWindow(), sub);
}

} // namespace
} // namespace kor57
