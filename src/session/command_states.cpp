/*
 * Maps the command inputs to each command's enabled state; for example, a connected meter under a
 * lease disables Run, Data Logger and LEQ, but not Stop.
 */
#include "session/command_states.h"

namespace kor57 {

CommandStates ComputeCommandStates(const CommandInputs& in) {
    const bool meterFree = in.meterConnected && !in.meterLeased;
    CommandStates states;
    states.run = meterFree && !in.realTimeRunning;
    states.stop = in.meterConnected && in.realTimeRunning;
    states.dataLogger = !in.meterLost && !in.meterLeased;
    states.leq = !in.meterLeased;
    states.clear = in.realTimeWindowOpen && !in.realTimeRunning;
    states.outputToGraph = in.tableWindowActive;
    return states;
}

} // namespace kor57
