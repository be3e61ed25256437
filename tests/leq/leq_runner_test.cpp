// An LEQ run holds the meter from Start to its end, however it ends.
#include "leq/leq_runner.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_meter_device.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kor57 {
namespace {

// Members are built in declaration order, so the clock comes before the meter and the session that
// take it. The runner is held by pointer so a test can destroy it in the middle of a run.
struct RunnerRig {
    explicit RunnerRig(SimulatorOptions options = {}) : meter(clock, options) {
        // Polling runs before the runner exists, so a test can see that a run stops polling and
        // that its end resumes it.
        session.startPolling();
        runner = std::make_unique<LeqRunner>(session, dir.filePath("temp/LEQ.txt"));
    }
    // Ticks of the LEQ timer, 40 ms apart, until the run ends or `limit` ticks have passed.
    int tickUntilEnd(int limit) {
        int ticks = 0;
        while (runner->running() && ticks < limit) {
            // The timer's slot is called directly, with one clock step per call.
            runner->LEQTimerTimer();
            clock.advanceMs(LeqTimerIntervalMs);
            ++ticks;
        }
        return ticks;
    }
    bool polling() const { return session.MainTimer->isActive(); }

    ManualClock clock{45000.5};
    SimulatedMeter meter;
    MeterSession session{meter, clock};
    QTemporaryDir dir;
    std::unique_ptr<LeqRunner> runner;
};

TEST(LeqRunner, HoldsTheMeterWhileARunGoesOn) {
    RunnerRig rig;
    ASSERT_TRUE(rig.polling());
    EXPECT_EQ(rig.runner->LEQTimer->objectName(), "LEQTimer");
    EXPECT_EQ(rig.runner->LEQTimer->interval(), 40);
    EXPECT_FALSE(rig.runner->LEQTimer->isActive());

    rig.runner->start(10);
    EXPECT_TRUE(rig.runner->LEQTimer->isActive());
    // While a run holds the meter, the session's polling is stopped and its LEQ command state is
    // off.
    EXPECT_TRUE(rig.session.meterLeased());
    EXPECT_FALSE(rig.polling());
    EXPECT_FALSE(rig.session.commandStates().leq);
    EXPECT_TRUE(rig.meter.isOpen());

    // A second Start during the run begins again, still holding the meter.
    rig.tickUntilEnd(60);
    ASSERT_GT(rig.runner->table().rowCount(), 0);
    // Starting again empties the table and keeps the lease, without giving the meter back in
    // between.
    rig.runner->start(10);
    EXPECT_EQ(rig.runner->table().rowCount(), 0);
    EXPECT_TRUE(rig.session.meterLeased());
    rig.runner->stop();
    EXPECT_FALSE(rig.session.meterLeased());
    EXPECT_TRUE(rig.polling());
}

TEST(LeqRunner, EveryEndOfARunGivesTheMeterBackAndClosesTheLog) {
    enum class End { Stop, TimeOver, Failures, RunnerGone };
    struct Case {
        const char* name;
        End end;
        SimulatorOptions options;
        bool failed;
    } const cases[] = {
        {"Stop", End::Stop, {}, false},
        {"time over", End::TimeOver, {}, false},
        {"51 failed reads", End::Failures, {.failEvery = 1}, true},
        {"no meter", End::Failures, {.unplugged = true}, true},
        {"the window closed", End::RunnerGone, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerRig rig(c.options);
        std::vector<bool> ended;
        QObject::connect(rig.runner.get(), &LeqRunner::runEnded,
                         [&ended](bool failed) { ended.push_back(failed); });
        rig.runner->start(10);
        ASSERT_TRUE(rig.session.meterLeased());
        switch (c.end) {
        case End::Stop:
            rig.tickUntilEnd(30);
            rig.runner->stop();
            break;
        case End::TimeOver:
            // Ten meter seconds and the opening one, with room to spare.
            EXPECT_LT(rig.tickUntilEnd(400), 400);
            EXPECT_EQ(rig.runner->table().rowCount(), 10);
            EXPECT_EQ(rig.runner->measurement().timeLeftText(), "0:0:0");
            break;
        case End::Failures:
            EXPECT_EQ(rig.tickUntilEnd(400), 51);
            break;
        case End::RunnerGone:
            rig.tickUntilEnd(30);
            // Destroying the runner in the middle of a run must give the meter back just as stop
            // does.
            rig.runner.reset();
            break;
        }
        EXPECT_FALSE(rig.session.meterLeased());
        EXPECT_TRUE(rig.polling());
        if (rig.runner) {
            EXPECT_FALSE(rig.runner->LEQTimer->isActive());
            EXPECT_FALSE(rig.runner->measurement().logOpen());
            // runEnded fires exactly once, and its flag tells whether the run failed.
            EXPECT_EQ(ended, std::vector<bool>{c.failed});
        }
        // The log is closed: it can be read whole, and holds a line per good reading.
        QFile log(rig.dir.filePath("temp/LEQ.txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The failing meters never give a good reading, so their log is empty, while every other
        // case logged at least one line.
        EXPECT_EQ(log.readAll().isEmpty(), c.failed);
    }
}

TEST(LeqRunner, AnExceptionInATickStillGivesTheMeterBack) {
    test::ScriptedMeterDevice device;
    ManualClock clock;
    MeterSession session(device, clock);
    session.startPolling();
    QTemporaryDir dir;
    LeqRunner runner(session, dir.filePath("temp/LEQ.txt"));
    runner.start(10);
    device.onRead = [] { throw std::runtime_error("the device library failed"); };
    // The exception leaves the tick uncaught, yet the run has already ended, the meter is given
    // back and polling resumes.
    EXPECT_THROW(runner.LEQTimerTimer(), std::runtime_error);
    EXPECT_FALSE(runner.running());
    EXPECT_FALSE(session.meterLeased());
    EXPECT_TRUE(session.MainTimer->isActive());
    EXPECT_FALSE(runner.LEQTimer->isActive());
}

} // namespace
} // namespace kor57
