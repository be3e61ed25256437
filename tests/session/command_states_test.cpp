/*
 * Checks ComputeCommandStates, which turns the program's situation into the set of enabled
 * commands. The inputs are whether the meter is connected, whether real-time recording runs,
 * whether the meter is held by an operation or lost, and which windows are open. A parameterized
 * table covers combinations of the first four inputs with the real-time window open. A separate
 * test covers the commands that depend on windows.
 */
#include "session/command_states.h"

#include <gtest/gtest.h>

namespace kor57 {
namespace {

struct StatesCase {
    const char* what;
    CommandInputs in;
    CommandStates expected;
};

// The real-time window is always open here, so the Clear column depends only on the other inputs;
// leased and lost default to false.
CommandInputs inputs(bool connected, bool running, bool leased = false, bool lost = false) {
    CommandInputs in;
    in.meterConnected = connected;
    in.realTimeRunning = running;
    in.meterLeased = leased;
    in.meterLost = lost;
    in.realTimeWindowOpen = true;
    return in;
}

// Only these five fields are set; every other field of the expected value keeps CommandStates'
// default.
CommandStates states(bool run, bool stop, bool dataLogger, bool leq, bool clear) {
    CommandStates s;
    s.run = run;
    s.stop = stop;
    s.dataLogger = dataLogger;
    s.leq = leq;
    s.clear = clear;
    return s;
}

class CommandStatesTable : public ::testing::TestWithParam<StatesCase> {};

TEST_P(CommandStatesTable, FollowTheProgramState) {
    EXPECT_EQ(ComputeCommandStates(GetParam().in), GetParam().expected);
}

// In the rows, Clear goes off only while recording runs, Data Logger goes off when the meter is
// held or lost, and LEQ goes off only when the meter is held. The final lambda names each instance
// after its what field, so a failure names its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandStatesTable,
    ::testing::Values(
        // Before the meter first answers: Load Data is offered and says there is no meter.
        StatesCase{"StartUp", inputs(false, false), states(false, false, true, true, true)},
        StatesCase{"Connected", inputs(true, false), states(true, false, true, true, true)},
        StatesCase{"Recording", inputs(true, true), states(false, true, true, true, false)},
        // A stopped recording without the meter must not offer Run.
        StatesCase{"StoppedWhileDisconnected", inputs(false, false, false, true),
                   states(false, false, false, true, true)},
        StatesCase{"RecordingWhileDisconnected", inputs(false, true, false, true),
                   states(false, false, false, true, false)},
        StatesCase{"MeterHeldByAnOperation", inputs(true, false, true),
                   states(false, false, false, false, true)},
        StatesCase{"RecordingWhileMeterHeld", inputs(true, true, true),
                   states(false, true, false, false, false)}),
    [](const ::testing::TestParamInfo<StatesCase>& info) { return info.param.what; });

// With the real-time window closed, Clear is off even though the meter is idle. Output to Graph
// stays off until a table window is active.
TEST(CommandStates, ClearNeedsTheRealTimeWindowAndGraphingATableNeedsATable) {
    CommandInputs in = inputs(true, false);
    in.realTimeWindowOpen = false;
    EXPECT_FALSE(ComputeCommandStates(in).clear);
    EXPECT_FALSE(ComputeCommandStates(in).outputToGraph);
    in.tableWindowActive = true;
    EXPECT_TRUE(ComputeCommandStates(in).outputToGraph);
}

} // namespace
} // namespace kor57
