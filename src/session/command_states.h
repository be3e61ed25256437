#pragma once

namespace kor57 {

// What the program's commands depend on, gathered in one place.
struct CommandInputs {
    bool meterConnected = false;     // the meter answered and the polls have not failed since
    bool meterLost = false;          // the meter went away and has not come back
    bool meterLeased = false;        // an operation holds the meter for itself
    bool realTimeRunning = false;    // a real-time recording takes samples
    bool realTimeWindowOpen = false; // the "Real-Time Graph" window exists
    bool tableWindowActive = false;  // the active window is a table read from a text file
};

// Whether each command can be used now. Menu items and tool buttons of one command share one
// action, so they never disagree.
struct CommandStates {
    bool run = false;           // Real Time > Run, btnRun
    bool stop = false;          // Real Time > Stop, btnStop
    bool dataLogger = false;    // the Data Logger menu and btnDataLogger (Load Data)
    bool leq = false;           // LEQ
    bool clear = false;         // Clear of the real-time window
    bool outputToGraph = false; // btnOutputToGraph

    friend bool operator==(const CommandStates&, const CommandStates&) = default;
};

// The one rule for every command's state:
// - Run needs the meter and no running recording; Stop needs the meter and a running one.
// - The Data Logger commands are offered from start-up (Load Data itself says when there is
//   no meter) until the meter goes away, and again once it is back.
// - Clear needs the real-time window without a running recording.
// - While an operation holds the meter (a download, an LEQ run, a set-up operation), no other
//   meter command can start.
// - Graphing a table needs a table window to be the active window.
CommandStates ComputeCommandStates(const CommandInputs& in);

} // namespace kor57
